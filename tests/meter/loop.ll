; A loop that calls nothing: the rmw form charges the counters on every pass; the register form
; carries the pending figures around the loop in PHIs and hands them to the commit, once, at the
; return. The register form makes a loop prologue's 64-bit constant once, before the outermost
; loop, as an opaque value (an empty asm), so that the code generator does not move it into a
; register on every pass; with -kel-meter-hoisted-constants=0 the xor takes the immediate.
; (Counted loops, with -kel-meter-counted-loops, have a test of their own.)
; RUN: %meter -passes='kel-meter<rmw>' %s | FileCheck %s --check-prefixes=CHECK,RMW
; RUN: %meter -passes=kel-meter -kel-meter-counted-loops=0 -kel-meter-parity-bits=0 %s \
; RUN:   | FileCheck %s --check-prefixes=CHECK,REG,HOISTED
; RUN: %meter -passes=kel-meter -kel-meter-counted-loops=0 -kel-meter-parity-bits=0 \
; RUN:   -kel-meter-hoisted-constants=0 %s | FileCheck %s --check-prefixes=CHECK,REG,IMMEDIATE

; CHECK-LABEL: define i64 @sum(
; CHECK:       entry:
; CHECK-NOT:   @__thread_local
; HOISTED-NEXT: [[K:%kel.constant[0-9]*]] = call i64 asm "", "=r,0"(i64 {{-?[0-9]+}}), !kel.meter
; IMMEDIATE-NOT: asm
; CHECK:       br label %body
; CHECK:       body:
; REG-NEXT:    [[SIG:%.*]] = phi i64 [ 0, %entry ], [ [[SIG1:%.*]], %body ]
; REG-NEXT:    [[FUEL:%.*]] = phi i64 [ 0, %entry ], [ [[FUEL1:%.*]], %body ]
; CHECK-NEXT:  %i = phi i64
; CHECK-NEXT:  %acc = phi i64
; REG-NEXT:    [[FUEL1]] = add i64 [[FUEL]], 4
; HOISTED-NEXT: [[SIG1]] = xor i64 [[SIG]], [[K]]
; IMMEDIATE-NEXT: [[SIG1]] = xor i64 [[SIG]], {{-?[0-9]+}}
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
; inner loop's preheader; the exit, outside every loop, keeps its immediates.
; CHECK-LABEL: define i64 @nested(
; HOISTED:     entry:
; HOISTED-NEXT: [[A:%kel.constant[0-9]*]] = call i64 asm "", "=r,0"
; HOISTED-NEXT: [[B:%kel.constant[0-9]*]] = call i64 asm "", "=r,0"
; HOISTED-NEXT: br label %outer
; HOISTED:     outer:
; HOISTED-NOT: asm
; HOISTED:     inner:
; HOISTED-NOT: asm
; HOISTED:     xor i64 %{{.*}}, [[A]]
; HOISTED:     latch:
; HOISTED:     xor i64 %{{.*}}, [[B]]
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
