; Blocks that hold only their terminator carry no charge and no constant: such a function
; touches no counter and only commits, once at each return.
; RUN: %meter -passes=kel-meter %s | FileCheck %s
; RUN: %meter -passes='kel-meter<rmw>' %s | FileCheck %s

; CHECK-LABEL: define i32 @constant(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    br i1 %c, label %one, label %two
; CHECK:       one:
; CHECK-NEXT:    tail call void @__commit_tls(i64 0, i64 0)
; CHECK-NEXT:    ret i32 1
; CHECK:       two:
; CHECK-NEXT:    tail call void @__commit_tls(i64 0, i64 0)
; CHECK-NEXT:    ret i32 2
; CHECK-NEXT:  }
; CHECK-NOT:   @__thread_local_{{.*}} = {{.*}}global
define i32 @constant(i1 %c) {
entry:
  br i1 %c, label %one, label %two
one:
  ret i32 1
two:
  ret i32 2
}
