; Chord counters are folded wherever another commit could read the thread's pending values and
; the counter may hold a count: before a call that may run code, before an invoke, before
; `resume` and at the return. A fold adds count x charge into the pending fuel and the constant
; when the count is odd, and stores 0 back (at a return the frame ends with the count). A site
; that no count reaches since the last fold folds nothing. Every charge point is a counter here
; (the loops walk lists: no induction variable to count their passes by).
; RUN: %meter -passes=kel-meter -kel-meter-every-counter %s | FileCheck %s

declare void @work()
declare void @may_throw()
declare i32 @__gxx_personality_v0(...)

%node = type { %node* }

; The loop's counter (body: 4) and the block after it (after: 3) are folded before the first
; call; the second call follows with nothing counted in between, and so does the return.
; CHECK-LABEL: define void @at_call(
; CHECK:       after:
; CHECK-NEXT:    [[A:%.*]] = load i64, i64* [[AFTER:%kel.counter[0-9]*]]
; CHECK-NEXT:    [[A1:%.*]] = add i64 [[A]], 1
; CHECK-NEXT:    store i64 [[A1]], i64* [[AFTER]]
; CHECK-NEXT:    [[B:%.*]] = load i64, i64* [[BODY:%kel.counter[0-9]*]]
; CHECK-NEXT:    [[BF:%.*]] = mul i64 [[B]], 4
; CHECK:         store i64 0, i64* [[BODY]]
; CHECK-NEXT:    [[C:%.*]] = load i64, i64* [[AFTER]]
; CHECK-NEXT:    [[CF:%.*]] = mul i64 [[C]], 3
; CHECK-NEXT:    [[FUEL:%.*]] = add i64 [[BF]], [[CF]]
; CHECK:         [[SIG:%.*]] = select i1
; CHECK-NEXT:    store i64 0, i64* [[AFTER]]
; CHECK-NEXT:    [[T:%.*]] = load i64, i64* @__thread_local_fuel_used
; CHECK-NEXT:    [[T1:%.*]] = add i64 [[T]], [[FUEL]]
; CHECK-NEXT:    store i64 [[T1]], i64* @__thread_local_fuel_used
; CHECK-NEXT:    [[S:%.*]] = load i64, i64* @__thread_local_runtime_signature
; CHECK-NEXT:    [[S1:%.*]] = xor i64 [[S]], [[SIG]]
; CHECK-NEXT:    store i64 [[S1]], i64* @__thread_local_runtime_signature
; CHECK-NEXT:    call void @work()
; CHECK-NEXT:    call void @work()
; CHECK-NEXT:    tail call void @__commit_tls(i64 0, i64 0)
; CHECK-NEXT:    ret void
define void @at_call(%node* %head) {
entry:
  br label %body

body:
  %p = phi %node* [ %head, %entry ], [ %next, %body ]
  %np = getelementptr %node, %node* %p, i64 0, i32 0
  %next = load %node*, %node** %np
  %end = icmp eq %node* %next, null
  br i1 %end, label %after, label %body

after:
  call void @work()
  call void @work()
  ret void
}

; Before the invoke, the loop's count; in the landing pad, its own count before `resume`.
; CHECK-LABEL: define void @at_invoke_and_resume(
; CHECK:       after:
; CHECK:         mul i64 %{{.*}}, 4
; CHECK:         store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:    invoke void @may_throw()
; CHECK:       done:
; CHECK-NEXT:    tail call void @__commit_tls(i64 0, i64 0)
; CHECK:       pad:
; CHECK-NEXT:    %lp = landingpad
; CHECK-NEXT:    cleanup
; CHECK-NEXT:    [[P:%.*]] = load i64, i64* [[PAD:%kel.counter[0-9]*]]
; CHECK-NEXT:    [[P1:%.*]] = add i64 [[P]], 1
; CHECK-NEXT:    store i64 [[P1]], i64* [[PAD]]
; CHECK-NEXT:    %x = extractvalue
; CHECK-NEXT:    [[R:%.*]] = load i64, i64* [[PAD]]
; CHECK-NEXT:    mul i64 [[R]], 3
; CHECK:         store i64 0, i64* [[PAD]]
; CHECK:         store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:    resume
define void @at_invoke_and_resume(%node* %head) personality i32 (...)* @__gxx_personality_v0 {
entry:
  br label %body

body:
  %p = phi %node* [ %head, %entry ], [ %next, %body ]
  %np = getelementptr %node, %node* %p, i64 0, i32 0
  %next = load %node*, %node** %np
  %end = icmp eq %node* %next, null
  br i1 %end, label %after, label %body

after:
  invoke void @may_throw() to label %done unwind label %pad

done:
  ret void

pad:
  %lp = landingpad { i8*, i32 } cleanup
  %x = extractvalue { i8*, i32 } %lp, 0
  resume { i8*, i32 } %lp
}

; At the return the count goes to the commit, and nothing stores 0 back.
; CHECK-LABEL: define %node* @at_return(
; CHECK:       exit:
; CHECK-NEXT:    [[N:%.*]] = load i64, i64* %kel.counter
; CHECK-NEXT:    [[FUEL:%.*]] = mul i64 [[N]], 4
; CHECK-NEXT:    [[K:%.*]] = load i64, i64* getelementptr inbounds ([1 x i64], [1 x i64]* @kel.constants.{{[0-9]+}}, i64 0, i64 0)
; CHECK-NEXT:    [[ODD:%.*]] = and i64 [[N]], 1
; CHECK-NEXT:    [[MASK:%.*]] = sub i64 0, [[ODD]]
; CHECK-NEXT:    [[SIG:%.*]] = and i64 [[MASK]], [[K]]
; CHECK-NEXT:    tail call void @__commit_tls(i64 [[FUEL]], i64 [[SIG]])
; CHECK-NEXT:    ret %node* %next
define %node* @at_return(%node* %head) {
entry:
  br label %body

body:
  %p = phi %node* [ %head, %entry ], [ %next, %body ]
  %np = getelementptr %node, %node* %p, i64 0, i32 0
  %next = load %node*, %node** %np
  %end = icmp eq %node* %next, null
  br i1 %end, label %exit, label %body

exit:
  ret %node* %next
}
