; The counting build (make profile): every block adds one to its own entry of the function's
; table of runs, by position, and every counted edge (a conditional edge into a block with other
; predecessors) is split to add one to an entry after the blocks'. The unit lists its functions'
; tables (name, fingerprint, counts, edge keys: position << 32 | successor) in the section
; kel_meter_runs. Nothing is charged and nothing commits.
; RUN: %meter -passes='kel-meter<count>' %s | FileCheck %s

; Four blocks, then the four edges into body and exit (the last key pads the array).
; CHECK: @kel.runs = private global [8 x i64] zeroinitializer, align 8
; CHECK: @kel.edge.keys = private constant [5 x i64] [i64 0, i64 1, i64 4294967296, i64 4294967297, i64 0], align 8
; CHECK: @kel.name = private unnamed_addr constant [5 x i8] c"walk\00"
; CHECK: @kel.functions = private constant {{.*}} @kel.name, {{.*}}, i64 {{-?[0-9]+}}, i64 4, i64 4,
; CHECK: @kel.unit.entry = private constant {{.*}} @kel.unit.runs, section "kel_meter_runs", align 8
; CHECK: @llvm.used = appending global {{.*}} @kel.unit.entry
; CHECK-NOT: __thread_local

; CHECK-LABEL: define i64 @walk(
; CHECK-SAME:    #[[COUNTED:[0-9]+]]
; CHECK:       entry:
; CHECK-NEXT:    [[R0:%.*]] = load i64, i64* getelementptr inbounds ([8 x i64], [8 x i64]* @kel.runs, i64 0, i64 0)
; CHECK-NEXT:    [[R1:%.*]] = add i64 [[R0]], 1
; CHECK-NEXT:    store i64 [[R1]], i64* getelementptr inbounds ([8 x i64], [8 x i64]* @kel.runs, i64 0, i64 0)
; CHECK:       entry.body_crit_edge:
; CHECK-NEXT:    load i64, i64* getelementptr inbounds ([8 x i64], [8 x i64]* @kel.runs, i64 0, i64 5)
; CHECK:       body:
; CHECK:         getelementptr inbounds ([8 x i64], [8 x i64]* @kel.runs, i64 0, i64 1)
; CHECK:         br i1 %end, label %body.exit_crit_edge, label %body.body_crit_edge
; CHECK:       body.body_crit_edge:
; CHECK-NEXT:    load i64, i64* getelementptr inbounds ([8 x i64], [8 x i64]* @kel.runs, i64 0, i64 7)
; A block no path reaches counts too (it never runs).
; CHECK:       unreached:
; CHECK-NEXT:    load i64, i64* getelementptr inbounds ([8 x i64], [8 x i64]* @kel.runs, i64 0, i64 2)
; CHECK:       exit:
; The exit holds only its return: it counts too.
; CHECK:         getelementptr inbounds ([8 x i64], [8 x i64]* @kel.runs, i64 0, i64 3)
; CHECK-NOT:     __commit_tls
; CHECK:         ret i64
; CHECK: attributes #[[COUNTED]] = { "kel-metered"="count" }
define i64 @walk(i64* %p, i64 %n) {
entry:
  %first = icmp eq i64 %n, 0
  br i1 %first, label %exit, label %body

body:
  %i = phi i64 [ 0, %entry ], [ %j, %body ]
  %j = add i64 %i, 1
  %end = icmp eq i64 %j, %n
  br i1 %end, label %exit, label %body

unreached:
  br label %exit

exit:
  %r = phi i64 [ 0, %entry ], [ %j, %body ], [ 1, %unreached ]
  ret i64 %r
}
