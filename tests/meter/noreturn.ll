; A call that never returns, then `unreachable`: the charges go into the counters before the
; call (register form) and nothing commits: the function has no normal return.
; RUN: %meter -passes=kel-meter %s | FileCheck %s --check-prefixes=CHECK
; RUN: %meter -passes='kel-meter<rmw>' %s | FileCheck %s --check-prefixes=CHECK

declare void @abort_now() noreturn

; CHECK-LABEL: define void @check(
; CHECK:       entry:
; CHECK:       br i1 %bad, label %fail, label %ok
; CHECK:       ok:
; CHECK:       tail call void @__commit_tls(
; CHECK-NEXT:  ret void
; CHECK:       fail:
; CHECK-NEXT:  load i64, i64* @__thread_local_fuel_used
; CHECK-NEXT:  add i64 %{{.*}}, 2
; CHECK:       store i64 %{{.*}}, i64* @__thread_local_runtime_signature
; CHECK-NEXT:  call void @abort_now()
; CHECK-NEXT:  unreachable
; CHECK-NOT:   __commit_tls
; CHECK:       }

; A function that never returns has no commit at all.
; CHECK-LABEL: define void @never(
; CHECK-NOT:   __commit_tls
; CHECK:       unreachable
; CHECK-NEXT:  }

define void @check(i1 %bad) {
entry:
  br i1 %bad, label %fail, label %ok

ok:
  ret void

fail:
  call void @abort_now()
  unreachable
}

define void @never() {
entry:
  call void @abort_now()
  unreachable
}
