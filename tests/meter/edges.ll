; Register form: the figures move along the edges, so that the most frequent blocks add nothing,
; and every flush and commit still sees the per-block sums. In the loops below head charges 3,
; the join 3 (merged into head) and the arms 4 and 3.
; (The register form: chord counters and counted loops have tests of their own.)
; RUN: %meter -passes='kel-meter<register>' %s | FileCheck %s

declare void @work()

; Each arm adds its own figures and those of head and join: one add per pass instead of two.
; CHECK-LABEL: define i64 @diamond_in_loop(
; CHECK:       head:
; CHECK-NOT:   add i64 %kel
; CHECK:       br i1 %c, label %then, label %else
; CHECK:       then:
; CHECK-NEXT:  add i64 %kel.pending.fuel.0, 10
; CHECK-NEXT:  xor i64 %kel.pending.signature.0,
; CHECK:       else:
; CHECK-NEXT:  add i64 %kel.pending.fuel.0, 9
; CHECK-NEXT:  xor i64 %kel.pending.signature.0,
; CHECK:       join:
; CHECK-NEXT:  phi
; CHECK-NEXT:  phi
; CHECK-NEXT:  %j = add i64 %i, 1
; CHECK:       exit:
; CHECK-NEXT:  tail call void @__commit_tls(i64 %kel.pending.fuel.1, i64 %kel.pending.signature.1)
define i64 @diamond_in_loop(i64 %n, i64* %p) {
entry:
  br label %head
head:
  %i = phi i64 [ 0, %entry ], [ %j, %join ]
  %v = load i64, i64* %p
  %c = icmp eq i64 %v, %i
  br i1 %c, label %then, label %else
then:
  %t1 = add i64 %v, 1
  %t2 = mul i64 %t1, 3
  store i64 %t2, i64* %p
  br label %join
else:
  %e1 = add i64 %v, 2
  store i64 %e1, i64* %p
  br label %join
join:
  %j = add i64 %i, 1
  %d = icmp ult i64 %j, %n
  br i1 %d, label %head, label %exit
exit:
  ret i64 %j
}

; The path that skips the arm is an arm of charge 0: its edge is split to carry head's 6.
; CHECK-LABEL: define i64 @if_then_in_loop(
; CHECK:       head:
; CHECK-NOT:   add i64 %kel
; CHECK:       br i1 %c, label %then, label %head.join_crit_edge
; CHECK:       head.join_crit_edge:
; CHECK-NEXT:  add i64 %kel.pending.fuel.0, 6
; CHECK-NEXT:  xor i64 %kel.pending.signature.0,
; CHECK-NEXT:  br label %join
; CHECK:       then:
; CHECK-NEXT:  add i64 %kel.pending.fuel.0, 9
; CHECK:       join:
; CHECK-NEXT:  phi
; CHECK-NEXT:  phi
; CHECK-NEXT:  %j = add i64 %i, 1
define i64 @if_then_in_loop(i64 %n, i64* %p) {
entry:
  br label %head
head:
  %i = phi i64 [ 0, %entry ], [ %j, %join ]
  %v = load i64, i64* %p
  %c = icmp eq i64 %v, %i
  br i1 %c, label %then, label %join
then:
  %t1 = add i64 %v, 1
  store i64 %t1, i64* %p
  br label %join
join:
  %j = add i64 %i, 1
  %d = icmp ult i64 %j, %n
  br i1 %d, label %head, label %exit
exit:
  ret i64 %j
}

; A call in an arm observes the pending values: the arm's flush must add exactly head 3 and
; then 4 on the first pass (entry starts at -3, the arm adds 10), and join 3, head 3 and then 4
; after a previous flush (0 + 10). The return adds back the 3 lent at entry, so the commit sees
; the per-block sum on every path.
; CHECK-LABEL: define i64 @call_in_arm(
; CHECK:       head:
; CHECK-NEXT:  phi i64 [ {{-?[0-9]+}}, %entry ], [ %kel.pending.signature.1, %join ]
; CHECK-NEXT:  phi i64 [ -3, %entry ], [ %kel.pending.fuel.1, %join ]
; CHECK:       then:
; CHECK-NEXT:  [[F:%.*]] = add i64 %kel.pending.fuel.0, 10
; CHECK:       load i64, i64* @__thread_local_fuel_used
; CHECK-NEXT:  add i64 %{{.*}}, [[F]]
; CHECK:       call void @work()
; CHECK:       else:
; CHECK-NEXT:  add i64 %kel.pending.fuel.0, 9
; CHECK:       join:
; CHECK-NEXT:  phi i64 [ 0, %then ],
; CHECK-NEXT:  phi i64 [ 0, %then ],
; CHECK:       exit:
; CHECK-NEXT:  [[F:%.*]] = add i64 %kel.pending.fuel.1, 3
; CHECK:       tail call void @__commit_tls(i64 [[F]], i64
define i64 @call_in_arm(i64 %n, i64* %p) {
entry:
  br label %head
head:
  %i = phi i64 [ 0, %entry ], [ %j, %join ]
  %v = load i64, i64* %p
  %c = icmp eq i64 %v, %i
  br i1 %c, label %then, label %else
then:
  %t1 = add i64 %v, 1
  store i64 %t1, i64* %p
  call void @work()
  br label %join
else:
  %e1 = add i64 %v, 2
  store i64 %e1, i64* %p
  br label %join
join:
  %j = add i64 %i, 1
  %d = icmp ult i64 %j, %n
  br i1 %d, label %head, label %exit
exit:
  ret i64 %j
}

; A loop with an early exit: body 4, found 3, latch 3. The edge body -> latch is split to carry
; body and latch (7), found carries all three (10), and the exit edge out of found, taken at
; most once, pays the latch's 3 back: every path adds its per-block sum.
; CHECK-LABEL: define i64 @count_until(
; CHECK:       body:
; CHECK-NOT:   add i64 %kel
; CHECK:       br i1 %hit, label %found, label %body.latch_crit_edge
; CHECK:       body.latch_crit_edge:
; CHECK-NEXT:  add i64 %kel.pending.fuel.0, 7
; CHECK-NEXT:  xor i64
; CHECK-NEXT:  br label %latch
; CHECK:       found:
; CHECK-NEXT:  add i64 %kel.pending.fuel.0, 10
; CHECK:       br i1 %big, label %found.done_crit_edge, label %latch
; CHECK:       found.done_crit_edge:
; CHECK-NEXT:  add i64 %{{.*}}, -3
; CHECK-NEXT:  xor i64
; CHECK-NEXT:  br label %done
; CHECK:       latch:
; CHECK-NEXT:  phi
; CHECK-NEXT:  phi
; CHECK-NEXT:  %j = add i64 %i, 1
define i64 @count_until(i64* %a, i64 %n) {
entry:
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %j, %latch ]
  %q = getelementptr i64, i64* %a, i64 %i
  %v = load i64, i64* %q
  %hit = icmp eq i64 %v, 0
  br i1 %hit, label %found, label %latch
found:
  %k = add i64 %i, 7
  %big = icmp ugt i64 %k, %n
  br i1 %big, label %done, label %latch
latch:
  %j = add i64 %i, 1
  %more = icmp ult i64 %j, %n
  br i1 %more, label %body, label %exit
exit:
  br label %done
done:
  %r = phi i64 [ %i, %found ], [ %n, %exit ]
  ret i64 %r
}
