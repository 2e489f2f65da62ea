; Register form: a block that runs exactly once each time its dominator runs, with no flush point
; in between, has its figures added at the dominator's start (one add for both). The rmw form
; charges every block where it is.
; RUN: %meter -passes=kel-meter %s | FileCheck %s --check-prefix=REG
; RUN: %meter -passes='kel-meter<rmw>' %s | FileCheck %s --check-prefix=RMW

declare void @work()

; The join's 2 go into the head's 3; the arms keep theirs.
; REG-LABEL: define i64 @diamond(
; REG:       head:
; REG-NOT:   @__thread_local
; REG:       br i1 %c, label %then, label %else
; REG:       then:
; REG-NEXT:  br label %join
; REG:       else:
; REG-NEXT:  %b = mul i64 %a, 3
; REG-NEXT:  br label %join
; REG:       join:
; REG-NEXT:  phi i64
; REG-NEXT:  [[FUEL:%.*]] = phi i64 [ 5, %then ], [ 7, %else ]
; REG-NOT:   = add i64 [[FUEL]]
; REG:       tail call void @__commit_tls(i64 [[FUEL]], i64

; RMW-LABEL: define i64 @diamond(
; RMW:       head:
; RMW:       add i64 %{{.*}}, 3
; RMW:       else:
; RMW:       add i64 %{{.*}}, 2
; RMW:       join:
; RMW:       add i64 %{{.*}}, 2
define i64 @diamond(i64 %a, i1 %c) {
head:
  %a1 = add i64 %a, 1
  %a2 = add i64 %a1, 1
  br i1 %c, label %then, label %else
then:
  br label %join
else:
  %b = mul i64 %a, 3
  br label %join
join:
  %r = phi i64 [ %a2, %then ], [ %b, %else ]
  %r1 = add i64 %r, 1
  ret i64 %r1
}

; A call on one arm flushes: the join must not be counted before it.
; REG-LABEL: define i64 @diamond_with_call(
; REG:       else:
; REG-NEXT:  %b = mul i64 %a, 3
; REG-NEXT:  load i64, i64* @__thread_local_fuel_used
; REG-NEXT:  add i64 %{{.*}}, 6
; REG:       call void @work()
; REG:       join:
; REG-NEXT:  phi i64
; REG-NEXT:  [[FUEL:%.*]] = phi i64 [ 3, %{{head|head.join_crit_edge}} ], [ 0, %else ]
; REG-NEXT:  add i64 [[FUEL]], 2
define i64 @diamond_with_call(i64 %a, i1 %c) {
head:
  %a1 = add i64 %a, 1
  %a2 = add i64 %a1, 1
  br i1 %c, label %join, label %else
else:
  %b = mul i64 %a, 3
  call void @work()
  br label %join
join:
  %r1 = add i64 %a, 1
  ret i64 %r1
}
