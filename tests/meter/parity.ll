; Register form: a 64-bit constant costs a move before its xor, so the hottest prologues toggle a
; bit each of a third pending value, the parity, whose set bits the flushes and returns turn
; into their constants through __fold_parity and a table of the function's own. Where flushes
; are about as frequent as the prologues, the folds would cost more than the toggles save.
; (Off by default: -kel-meter-parity-bits sets how many bits a function may use. Hoisted
; constants, on by default, are the other way to save the move; they are off here.)
; RUN: %meter -passes=kel-meter -kel-meter-hoisted-constants=0 -kel-meter-parity-bits=32 %s \
; RUN:   | FileCheck %s
; RUN: %meter -passes=kel-meter -kel-meter-hoisted-constants=0 -kel-meter-parity-bits=2 %s \
; RUN:   | FileCheck %s --check-prefix=TWO

; CHECK: @kel.parity.walk = private unnamed_addr constant [32 x i64] [i64 [[C0:-?[0-9]+]], i64 [[C1:-?[0-9]+]], i64 0,

%node = type { %node*, i64 }
declare void @work()

; The two arms of the diamond in the loop carry the loop's figures: each adds its charge and
; toggles its bit, and the return folds the bits into the signature it hands to the commit.
; CHECK-LABEL: define i64 @walk(
; CHECK:       body.latch_crit_edge:
; CHECK-NEXT:    add i64 %kel.pending.fuel.0, 9
; CHECK-NEXT:    xor i64 %kel.pending.parity.0, 2
; CHECK:       then:
; CHECK-NEXT:    add i64 %kel.pending.fuel.0, 12
; CHECK-NEXT:    xor i64 %kel.pending.parity.0, 1
; CHECK:       exit:
; CHECK-NEXT:    [[SIG:%.*]] = call i64 @__fold_parity(i64 %kel.pending.parity.1, i64* getelementptr inbounds ([32 x i64], [32 x i64]* @kel.parity.walk, i64 0, i64 0))
; CHECK-NEXT:    tail call void @__commit_tls(i64 %kel.pending.fuel.1, i64 [[SIG]])
define i64 @walk(%node* %head) {
entry:
  br label %body

body:
  %p = phi %node* [ %head, %entry ], [ %next, %latch ]
  %acc = phi i64 [ 0, %entry ], [ %acc2, %latch ]
  %vp = getelementptr %node, %node* %p, i64 0, i32 1
  %v = load i64, i64* %vp
  %odd = trunc i64 %v to i1
  br i1 %odd, label %then, label %latch

then:
  %t = mul i64 %v, 3
  %t1 = add i64 %t, 1
  br label %latch

latch:
  %add = phi i64 [ %t1, %then ], [ %v, %body ]
  %acc2 = add i64 %acc, %add
  %np = getelementptr %node, %node* %p, i64 0, i32 0
  %next = load %node*, %node** %np
  %end = icmp eq %node* %next, null
  br i1 %end, label %exit, label %body

exit:
  ret i64 %acc2
}

; A call on every pass: the constants stay.
; CHECK-LABEL: define void @calls(
; CHECK-NOT:     __fold_parity
; CHECK:         xor i64 %{{.*}}, {{-?[0-9]+}}
; CHECK-NEXT:    store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:    call void @work()
; CHECK-NOT:     __fold_parity
; CHECK:       }
define void @calls(%node* %head) {
entry:
  br label %body

body:
  %p = phi %node* [ %head, %entry ], [ %next, %body ]
  call void @work()
  %np = getelementptr %node, %node* %p, i64 0, i32 0
  %next = load %node*, %node** %np
  %end = icmp eq %node* %next, null
  br i1 %end, label %exit, label %body

exit:
  ret void
}

; With fewer bits than prologues in the loop, the ones without a bit xor their constants into
; the thread-local signature at once, so that no pending signature is carried around the loop.
; TWO-LABEL: define i64 @two_tests(
; TWO:       body:
; TWO-NOT:     %kel.pending.signature
; TWO:       then:
; TWO:         xor i64 %kel.pending.parity.0, 1
; TWO:       mid.latch_crit_edge:
; TWO:         load i64, i64* @__thread_local_runtime_signature
; TWO-NEXT:    xor i64 %{{.*}}, {{-?[0-9]+}}
; TWO-NEXT:    store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; TWO:       shrink:
; TWO:         xor i64 %kel.pending.parity.1, 2
; TWO:       exit:
; TWO-NEXT:    [[SIG:%.*]] = call i64 @__fold_parity(i64 %kel.pending.parity.2,
; TWO-NEXT:    tail call void @__commit_tls(i64 %kel.pending.fuel.2, i64 [[SIG]])
define i64 @two_tests(%node* %head) {
entry:
  br label %body

body:
  %p = phi %node* [ %head, %entry ], [ %next, %latch ]
  %acc = phi i64 [ 0, %entry ], [ %acc3, %latch ]
  %vp = getelementptr %node, %node* %p, i64 0, i32 1
  %v = load i64, i64* %vp
  %odd = trunc i64 %v to i1
  br i1 %odd, label %then, label %mid

then:
  %t = mul i64 %v, 3
  br label %mid

mid:
  %a = phi i64 [ %t, %then ], [ %v, %body ]
  %big = icmp ugt i64 %a, 1000
  br i1 %big, label %shrink, label %latch

shrink:
  %s = lshr i64 %a, 3
  br label %latch

latch:
  %b = phi i64 [ %s, %shrink ], [ %a, %mid ]
  %acc3 = add i64 %acc, %b
  %np = getelementptr %node, %node* %p, i64 0, i32 0
  %next = load %node*, %node** %np
  %end = icmp eq %node* %next, null
  br i1 %end, label %exit, label %body

exit:
  ret i64 %acc3
}

; CHECK: declare hidden i64 @__fold_parity(i64, i64*) [[ATTR:#[0-9]+]]
; CHECK: attributes [[ATTR]] = { nounwind readonly willreturn }
