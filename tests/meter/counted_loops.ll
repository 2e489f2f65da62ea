; An innermost loop without flush points whose induction variable advances by a constant step is
; charged by counting its passes, where the profile's runs say that pays. Each entering edge
; subtracts the variable's start from the loop's count (a stack slot), each exit adds its value
; after the last pass, and the next flush or return adds count / step times the charge of the
; blocks that run on every pass, and their constants when that is odd. The passes themselves add
; nothing. (Without a profile no loop is counted; Inputs/counted_loops.profile has every loop
; here run many passes per entry, and leaves wrapping and calls out: they get no counters.)
; RUN: %meter -passes=kel-meter -kel-meter-profile=%S/Inputs/counted_loops.profile %s \
; RUN:   | FileCheck %s

declare void @work()

; body charges 4 on every pass: the return adds count * 4, and the constant when count is odd.
; A start of 0 needs no subtraction.
; CHECK-LABEL: define i64 @sum(
; CHECK:       entry:
; CHECK-NEXT:    %kel.count = alloca i64
; CHECK-NEXT:    store i64 0, i64* %kel.count
; CHECK-NEXT:    br label %body
; CHECK:       body:
; CHECK-NOT:     %kel
; CHECK-NOT:     @__thread_local
; CHECK:         br i1 %c, label %body, label %exit
; CHECK:       exit:
; CHECK-NEXT:    [[OLD:%.*]] = load i64, i64* %kel.count
; CHECK-NEXT:    [[J:%.*]] = freeze i64 %j
; CHECK-NEXT:    [[NEW:%.*]] = add i64 [[OLD]], [[J]]
; CHECK-NEXT:    store i64 [[NEW]], i64* %kel.count
; CHECK-NEXT:    [[PASSES:%.*]] = load i64, i64* %kel.count
; CHECK-NEXT:    [[FUEL:%.*]] = mul i64 [[PASSES]], 4
; CHECK-NEXT:    [[C:%.*]] = load i64, i64* getelementptr
; CHECK-NEXT:    [[ODD:%.*]] = and i64 [[PASSES]], 1
; CHECK-NEXT:    [[MASK:%.*]] = sub i64 0, [[ODD]]
; CHECK-NEXT:    [[SIG:%.*]] = and i64 [[MASK]], [[C]]
; CHECK-NEXT:    tail call void @__commit_tls(i64 [[FUEL]], i64 [[SIG]])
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

; A pointer that steps 4 bytes: the count is in bytes and divided by 4. body (3) and latch (3)
; run on every pass but the last one that leaves from body: that exit adds p + 4 and takes the
; latch's 3 back (found charges 2 and entry's 2 moves there: 2 + 2 - 3 = 1). The edge into the
; loop is critical and gets a block of its own for the subtraction.
; CHECK-LABEL: define i64 @find(
; CHECK:       entry.body_crit_edge:
; CHECK-NEXT:    [[OLD:%.*]] = load i64, i64* %kel.count
; CHECK-NEXT:    [[A:%.*]] = ptrtoint i32* %a to i64
; CHECK-NEXT:    [[FA:%.*]] = freeze i64 [[A]]
; CHECK-NEXT:    [[NEW:%.*]] = sub i64 [[OLD]], [[FA]]
; CHECK-NEXT:    store i64 [[NEW]], i64* %kel.count
; CHECK:       body:
; CHECK-NOT:     %kel
; CHECK:       latch:
; CHECK-NOT:     %kel
; CHECK:         br i1 %more, label %body, label %latch.missing_crit_edge
; CHECK:       latch.missing_crit_edge:
; CHECK:         ptrtoint i32* %q to i64
; CHECK:       found:
; CHECK:         [[P:%.*]] = ptrtoint i32* %p to i64
; CHECK-NEXT:    [[P4:%.*]] = add i64 [[P]], 4
; CHECK-NEXT:    freeze i64 [[P4]]
; CHECK:         [[COUNT:%.*]] = load i64, i64* %kel.count
; CHECK-NEXT:    [[PASSES:%.*]] = sdiv exact i64 [[COUNT]], 4
; CHECK-NEXT:    [[TIMES:%.*]] = mul i64 [[PASSES]], 6
; CHECK-NEXT:    [[FUEL:%.*]] = add i64 1, [[TIMES]]
; CHECK:         tail call void @__commit_tls(i64 [[FUEL]],
; CHECK:       missing:
; CHECK:         mul i64 %{{.*}}, 6
; CHECK-NEXT:    add i64 2,
define i64 @find(i32* %a, i32* %end) {
entry:
  %none = icmp eq i32* %a, %end
  br i1 %none, label %missing, label %body

body:
  %p = phi i32* [ %a, %entry ], [ %q, %latch ]
  %v = load i32, i32* %p
  %hit = icmp eq i32 %v, 0
  br i1 %hit, label %found, label %latch

latch:
  %q = getelementptr inbounds i32, i32* %p, i64 1
  %more = icmp ne i32* %q, %end
  br i1 %more, label %body, label %missing

found:
  %at = ptrtoint i32* %p to i64
  ret i64 %at

missing:
  ret i64 0
}

; A 32-bit variable that may wrap cannot count exactly: the passes are charged one by one.
; CHECK-LABEL: define i32 @wrapping(
; CHECK-NOT:     %kel.count
; CHECK:       body:
; CHECK:         add i64 %kel.pending.fuel.0, 4
; CHECK:       exit:
define i32 @wrapping(i32 %n) {
entry:
  br label %body

body:
  %i = phi i32 [ 0, %entry ], [ %j, %body ]
  %acc = phi i32 [ 0, %entry ], [ %acc1, %body ]
  %acc1 = xor i32 %acc, %i
  %j = add i32 %i, 1
  %c = icmp ne i32 %j, %n
  br i1 %c, label %body, label %exit

exit:
  ret i32 %acc1
}

; One that does not wrap (nuw) counts, widened with zero bits.
; CHECK-LABEL: define i32 @narrow(
; CHECK:       body:
; CHECK-NOT:     %kel
; CHECK:       exit:
; CHECK:         zext i32 %j to i64
; CHECK:         mul i64 %{{.*}}, 4
define i32 @narrow(i32 %n) {
entry:
  br label %body

body:
  %i = phi i32 [ 0, %entry ], [ %j, %body ]
  %acc = phi i32 [ 0, %entry ], [ %acc1, %body ]
  %acc1 = xor i32 %acc, %i
  %j = add nuw i32 %i, 1
  %c = icmp ult i32 %j, %n
  br i1 %c, label %body, label %exit

exit:
  ret i32 %acc1
}

; A loop that calls flushes on every pass anyway: not counted.
; CHECK-LABEL: define void @calls(
; CHECK-NOT:     %kel.count
; CHECK:       body:
; CHECK:         add i64 %{{.*}}, 4
; CHECK:         call void @work()
define void @calls(i64 %n) {
entry:
  br label %body

body:
  %i = phi i64 [ 0, %entry ], [ %j, %body ]
  call void @work()
  %j = add i64 %i, 1
  %c = icmp ult i64 %j, %n
  br i1 %c, label %body, label %exit

exit:
  ret void
}

; Nested loops, a counter together with a counted loop: the inner loop is counted, its count
; waiting through the outer loop for the return; the outer loop's passes (outer and next, 6) are
; a chord counter's. The return folds both.
; CHECK-LABEL: define i64 @nested(
; CHECK:       inner:
; CHECK-NOT:     %kel
; CHECK:         br i1 %more, label %inner, label %next
; CHECK:       next:
; CHECK-NEXT:    [[RUNS:%.*]] = load i64, i64* %kel.counter
; CHECK-NEXT:    [[RUNS1:%.*]] = add i64 [[RUNS]], 1
; CHECK-NEXT:    store i64 [[RUNS1]], i64* %kel.counter
; CHECK-NEXT:    load i64, i64* %kel.count
; CHECK-NOT:     @__thread_local
; CHECK:       done:
; CHECK-NEXT:    [[PASSES:%.*]] = load i64, i64* %kel.count
; CHECK-NEXT:    [[INNER:%.*]] = mul i64 [[PASSES]], 4
; CHECK:         [[RUNS:%.*]] = load i64, i64* %kel.counter
; CHECK-NEXT:    [[OUTER:%.*]] = mul i64 [[RUNS]], 6
; CHECK-NEXT:    [[FUEL:%.*]] = add i64 [[INNER]], [[OUTER]]
; CHECK:         tail call void @__commit_tls(i64 [[FUEL]],
define i64 @nested(i64 %n, i64 %m) {
entry:
  br label %outer

outer:
  %i = phi i64 [ 0, %entry ], [ %i1, %next ]
  %acc = phi i64 [ 0, %entry ], [ %acc2, %next ]
  %base = mul i64 %i, 3
  br label %inner

inner:
  %k = phi i64 [ 0, %outer ], [ %k1, %inner ]
  %acc1 = phi i64 [ %acc, %outer ], [ %sum, %inner ]
  %sum = add i64 %acc1, %k
  %k1 = add i64 %k, 1
  %more = icmp ult i64 %k1, %m
  br i1 %more, label %inner, label %next

next:
  %acc2 = add i64 %sum, %base
  %i1 = add i64 %i, 1
  %again = icmp ult i64 %i1, %n
  br i1 %again, label %outer, label %done

done:
  ret i64 %acc2
}
