; A loop that calls nothing: the rmw form charges the counters on every pass; the register form
; carries the pending figures around the loop in PHIs and hands them to the commit, once, at the
; return. (Counted loops, with -kel-meter-counted-loops, have a test of their own.)
; RUN: %meter -passes='kel-meter<rmw>' %s | FileCheck %s --check-prefixes=CHECK,RMW
; RUN: %meter -passes=kel-meter -kel-meter-counted-loops=0 -kel-meter-parity-bits=0 %s \
; RUN:   | FileCheck %s --check-prefixes=CHECK,REG

; CHECK-LABEL: define i64 @sum(
; CHECK:       entry:
; CHECK-NOT:   @__thread_local
; CHECK:       br label %body
; CHECK:       body:
; REG-NEXT:    [[SIG:%.*]] = phi i64 [ 0, %entry ], [ [[SIG1:%.*]], %body ]
; REG-NEXT:    [[FUEL:%.*]] = phi i64 [ 0, %entry ], [ [[FUEL1:%.*]], %body ]
; CHECK-NEXT:  %i = phi i64
; CHECK-NEXT:  %acc = phi i64
; REG-NEXT:    [[FUEL1]] = add i64 [[FUEL]], 4
; REG-NEXT:    [[SIG1]] = xor i64 [[SIG]], {{-?[0-9]+}}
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
