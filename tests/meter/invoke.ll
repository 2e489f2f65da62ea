; Invokes count as calls; the landing pad charges after its landingpad instruction; `resume`
; leaves by unwinding: its charges go into the counters (register form) but it never commits.
; RUN: %meter -passes=kel-meter %s | FileCheck %s --check-prefixes=CHECK,REG
; RUN: %meter -passes='kel-meter<rmw>' %s | FileCheck %s --check-prefixes=CHECK,RMW

declare void @may_throw()
declare void @cleanup()
declare i32 @__gxx_personality_v0(...)

; CHECK-LABEL: define void @guarded(
; CHECK:       entry:
; RMW-NEXT:    load i64, i64* @__thread_local_fuel_used
; RMW-NEXT:    add i64 %{{.*}}, 2
; RMW:         store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:  %x = alloca i8
; REG-NEXT:    [[F:%.*]] = load i64, i64* @__thread_local_fuel_used
; REG-NEXT:    add i64 [[F]], 2
; REG:         store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:  invoke void @may_throw()
; CHECK:       done:
; CHECK-NOT:   @__thread_local
; CHECK:       tail call void @__commit_tls(i64 0, i64 0)
; CHECK-NEXT:  ret void
; CHECK:       pad:
; CHECK-NEXT:  %lp = landingpad { i8*, i32 }
; CHECK-NEXT:  cleanup
; RMW-NEXT:    load i64, i64* @__thread_local_fuel_used
; RMW-NEXT:    add i64 %{{.*}}, 3
; RMW:         store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; REG-NEXT:    load i64, i64* @__thread_local_fuel_used
; REG-NEXT:    add i64 %{{.*}}, 3
; REG:         store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:  call void @cleanup()
; CHECK-NOT:   @__thread_local
; CHECK-NOT:   __commit_tls
; CHECK:       resume { i8*, i32 } %lp

; After the cleanup call something is charged again: it goes in before the resume.
; CHECK-LABEL: define void @charge_then_resume(
; CHECK:       pad:
; CHECK:       call void @cleanup()
; REG-NEXT:    br label %out
; CHECK:       out:
; RMW-NEXT:    load i64, i64* @__thread_local_fuel_used
; RMW-NEXT:    add i64 %{{.*}}, 2
; RMW:         store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:  %x = extractvalue { i8*, i32 } %lp, 0
; REG-NEXT:    load i64, i64* @__thread_local_fuel_used
; REG-NEXT:    add i64 %{{.*}}, 2
; REG:         store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NOT:   __commit_tls
; CHECK-NEXT:  resume { i8*, i32 } %lp

define void @guarded() personality i32 (...)* @__gxx_personality_v0 {
entry:
  %x = alloca i8
  invoke void @may_throw() to label %done unwind label %pad

done:
  ret void

pad:
  %lp = landingpad { i8*, i32 } cleanup
  call void @cleanup()
  resume { i8*, i32 } %lp
}

define void @charge_then_resume() personality i32 (...)* @__gxx_personality_v0 {
entry:
  invoke void @may_throw() to label %done unwind label %pad

done:
  ret void

pad:
  %lp = landingpad { i8*, i32 } cleanup
  call void @cleanup()
  br label %out

out:
  %x = extractvalue { i8*, i32 } %lp, 0
  resume { i8*, i32 } %lp
}

; A block that holds only its invoke carries no charge: the invoke is its terminator.
; CHECK-LABEL: define void @bare_invoke(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    invoke void @may_throw()
define void @bare_invoke() personality i32 (...)* @__gxx_personality_v0 {
entry:
  invoke void @may_throw() to label %done unwind label %pad
done:
  ret void
pad:
  %lp = landingpad { i8*, i32 } cleanup
  resume { i8*, i32 } %lp
}
