; Calls: the register form adds the pending figures into the counters before every call that
; may run code (the callee's return commits them), never before LLVM intrinsics such as memcpy,
; and not again before a call that follows with nothing charged in between. A return hands its
; pending figures to the commit as arguments (the rmw form has none left: zeros).
; RUN: %meter -passes=kel-meter %s | FileCheck %s --check-prefixes=CHECK,REG
; RUN: %meter -passes='kel-meter<rmw>' %s | FileCheck %s --check-prefixes=CHECK,RMW

declare void @work(i8*)
declare void @llvm.memcpy.p0i8.p0i8.i64(i8*, i8*, i64, i1)

; CHECK-LABEL: define void @caller(
; CHECK:       entry:
; RMW-NEXT:    load i64, i64* @__thread_local_fuel_used
; RMW-NEXT:    add i64 %{{.*}}, 4
; RMW-NEXT:    store i64
; RMW-NEXT:    load i64, i64* @__thread_local_runtime_signature
; RMW-NEXT:    xor i64
; RMW-NEXT:    store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NOT:   @__thread_local
; CHECK:       call void @llvm.memcpy
; REG-NEXT:    [[F:%.*]] = load i64, i64* @__thread_local_fuel_used
; REG-NEXT:    [[F1:%.*]] = add i64 [[F]], 4
; REG-NEXT:    store i64 [[F1]], i64* @__thread_local_fuel_used
; REG-NEXT:    [[S:%.*]] = load i64, i64* @__thread_local_runtime_signature
; REG-NEXT:    [[S1:%.*]] = xor i64 [[S]], {{-?[0-9]+}}
; REG-NEXT:    store i64 [[S1]], i64* @__thread_local_runtime_signature
; CHECK-NEXT:  call void @work(i8* %a)
; CHECK-NEXT:  call void @work(i8* %b)
; CHECK-NEXT:  br label %tail
; CHECK:       tail:
; RMW-NEXT:    load i64, i64* @__thread_local_fuel_used
; RMW-NEXT:    add i64 %{{.*}}, 2
; RMW-NEXT:    store i64
; RMW-NEXT:    load i64, i64* @__thread_local_runtime_signature
; RMW-NEXT:    xor i64
; RMW-NEXT:    store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:  %v = load i8, i8* %a
; REG-NEXT:    tail call void @__commit_tls(i64 2, i64 {{-?[0-9]+}})
; RMW-NEXT:    tail call void @__commit_tls(i64 0, i64 0)
; CHECK-NEXT:  ret void
; CHECK-NOT:   @__thread_local
; CHECK:       }

define void @caller(i8* %a, i8* %b) {
entry:
  call void @llvm.memcpy.p0i8.p0i8.i64(i8* %a, i8* %b, i64 16, i1 false)
  call void @work(i8* %a)
  call void @work(i8* %b)
  br label %tail

tail:
  %v = load i8, i8* %a
  ret void
}

; An indirect call runs code too.
; CHECK-LABEL: define i32 @indirect(
; REG:         store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; REG-NEXT:    %r = call i32 %f(i32 1)
; CHECK:       tail call void @__commit_tls(i64 0, i64 0)
; CHECK-NEXT:  ret i32 %r
define i32 @indirect(i32 (i32)* %f) {
entry:
  %r = call i32 %f(i32 1)
  ret i32 %r
}
