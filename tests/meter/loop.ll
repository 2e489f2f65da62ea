; A loop that calls nothing: the rmw form charges the counters on every pass; the register form
; carries the pending figures around the loop in PHIs and hands them to the commit, once, at the
; return. The register form makes a loop prologue's 64-bit constant once, before the outermost
; loop, as an opaque value (an empty asm), so that the code generator does not move it into a
; register on every pass. The chord form (the default) counts the passes instead: the loop's
; charge point increments a counter of its own in the frame, and the return adds count x charge
; to what it commits and, when the count is odd, the constant from the function's table.
; (Counted loops, chosen by a profile, have a test of their own.)
; RUN: %meter -passes='kel-meter<rmw>' %s | FileCheck %s --check-prefixes=CHECK,RMW
; RUN: %meter -passes='kel-meter<register>' %s | FileCheck %s --check-prefixes=CHECK,REG
; RUN: %meter -passes=kel-meter %s | FileCheck %s --check-prefixes=CHECK,CHORD

; CHORD: @kel.constants = private unnamed_addr constant [1 x i64] [i64 [[K:-?[0-9]+]]]
; CHORD: @kel.constants.1 = private unnamed_addr constant [2 x i64]

; CHECK-LABEL: define i64 @sum(
; CHECK:       entry:
; CHECK-NOT:   @__thread_local
; REG-NEXT:    [[K:%kel.constant[0-9]*]] = call i64 asm "", "=r,0"(i64 {{-?[0-9]+}}), !kel.meter
; CHORD-NEXT:  %kel.counter = alloca i64
; CHORD-NEXT:  store i64 0, i64* %kel.counter
; CHECK:       br label %body
; CHECK:       body:
; REG-NEXT:    [[SIG:%.*]] = phi i64 [ 0, %entry ], [ [[SIG1:%.*]], %body ]
; REG-NEXT:    [[FUEL:%.*]] = phi i64 [ 0, %entry ], [ [[FUEL1:%.*]], %body ]
; CHECK-NEXT:  %i = phi i64
; CHECK-NEXT:  %acc = phi i64
; REG-NEXT:    [[FUEL1]] = add i64 [[FUEL]], 4
; REG-NEXT:    [[SIG1]] = xor i64 [[SIG]], [[K]]
; CHORD-NEXT:  [[N:%.*]] = load i64, i64* %kel.counter
; CHORD-NEXT:  [[N1:%.*]] = add i64 [[N]], 1
; CHORD-NEXT:  store i64 [[N1]], i64* %kel.counter
; CHORD-NOT:   @__thread_local
; RMW-NEXT:    load i64, i64* @__thread_local_fuel_used
; RMW-NEXT:    add i64 %{{.*}}, 4
; RMW-NEXT:    store i64 %{{.*}}, i64* @__thread_local_fuel_used
; RMW-NEXT:    load i64, i64* @__thread_local_runtime_signature
; RMW-NEXT:    xor i64 %{{.*}}, {{-?[0-9]+}}
; RMW-NEXT:    store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:  %acc1 = add i64 %acc, %i
; CHECK:       br i1 %c, label %body, label %exit
; CHECK:       exit:
; REG-NEXT:    tail call void @__commit_tls(i64 [[FUEL1]], i64 [[SIG1]])
; CHORD-NEXT:  [[RUNS:%.*]] = load i64, i64* %kel.counter
; CHORD-NEXT:  [[FUEL:%.*]] = mul i64 [[RUNS]], 4
; CHORD-NEXT:  [[C:%.*]] = load i64, i64* getelementptr inbounds ([1 x i64], [1 x i64]* @kel.constants, i64 0, i64 0)
; CHORD-NEXT:  [[ODD:%.*]] = and i64 [[RUNS]], 1
; CHORD-NEXT:  [[MASK:%.*]] = sub i64 0, [[ODD]]
; CHORD-NEXT:  [[SIG:%.*]] = and i64 [[MASK]], [[C]]
; CHORD-NEXT:  tail call void @__commit_tls(i64 [[FUEL]], i64 [[SIG]])
; RMW-NEXT:    tail call void @__commit_tls(i64 0, i64 0)
; CHECK-NEXT:  ret i64 %acc1

define i64 @sum(i64 %n) {
entry:
  br label %body

body:
  %i = phi i64 [ 0, %entry ], [ %j, %body ]
  %acc = phi i64 [ 0, %entry ], [ %acc1, %body ]
  %acc1 = add i64 %acc, %i
  %j = add i64 %i, 1
  %c = icmp ult i64 %j, %n
  br i1 %c, label %body, label %exit

exit:
  ret i64 %acc1
}

; Nested loops: both loops' constants are made in the entry, before the outer loop, none in the
; inner loop's preheader; the exit, outside every loop, keeps its immediates. In the chord form
; each loop has a counter, and the return folds both: the second count's constant toggles the
; signature through a select.
; CHECK-LABEL: define i64 @nested(
; REG:         entry:
; REG-NEXT:    [[A:%kel.constant[0-9]*]] = call i64 asm "", "=r,0"
; REG-NEXT:    [[B:%kel.constant[0-9]*]] = call i64 asm "", "=r,0"
; REG-NEXT:    br label %outer
; REG:         outer:
; REG-NOT:     asm
; REG:         inner:
; REG-NOT:     asm
; REG:         xor i64 %{{.*}}, [[A]]
; REG:         latch:
; REG:         xor i64 %{{.*}}, [[B]]
; CHORD:       inner:
; CHORD:         add i64 %{{.*}}, 1
; CHORD:       latch:
; CHORD:         add i64 %{{.*}}, 1
; CHORD:       exit:
; CHORD:         [[INNER:%.*]] = mul i64 %{{.*}}, 4
; CHORD:         [[OUTER:%.*]] = mul i64 %{{.*}}, 4
; CHORD-NEXT:    [[FUEL:%.*]] = add i64 [[INNER]], [[OUTER]]
; CHORD:         [[TOGGLED:%.*]] = xor i64 [[FIRST:%.*]], %{{.*}}
; CHORD-NEXT:    [[ODD:%.*]] = trunc i64 %{{.*}} to i1
; CHORD-NEXT:    [[SIG:%.*]] = select i1 [[ODD]], i64 [[TOGGLED]], i64 [[FIRST]]
; CHORD-NEXT:    tail call void @__commit_tls(i64 [[FUEL]], i64 [[SIG]])
; CHECK:       ret i64

define i64 @nested(i64 %n, i64 %m) {
entry:
  br label %outer

outer:
  %i = phi i64 [ 0, %entry ], [ %i1, %latch ]
  %acc = phi i64 [ 0, %entry ], [ %acc2, %latch ]
  br label %inner

inner:
  %j = phi i64 [ 0, %outer ], [ %j1, %inner ]
  %acc1 = phi i64 [ %acc, %outer ], [ %acc3, %inner ]
  %acc3 = add i64 %acc1, %j
  %j1 = add i64 %j, 1
  %c = icmp ult i64 %j1, %m
  br i1 %c, label %inner, label %latch

latch:
  %acc2 = mul i64 %acc3, 3
  %i1 = add i64 %i, 1
  %d = icmp ult i64 %i1, %n
  br i1 %d, label %outer, label %exit

exit:
  ret i64 %acc2
}
