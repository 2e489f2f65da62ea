; The runtime routines and bodies emitted elsewhere are left alone; declarations have no body.
; RUN: %meter -passes=kel-meter %s | FileCheck %s

; CHECK-LABEL: define void @__commit_tls(i64 %fuel, i64 %signature)
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %x = add i64 1, 2
; CHECK-NEXT:    ret void
define void @__commit_tls(i64 %fuel, i64 %signature) {
entry:
  %x = add i64 1, 2
  ret void
}

; CHECK-LABEL: define void @__check_fuel(i64 %amount)
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %x = add i64 %amount, 2
; CHECK-NEXT:    ret void
define void @__check_fuel(i64 %amount) {
entry:
  %x = add i64 %amount, 2
  ret void
}

; CHECK-LABEL: define available_externally i64 @elsewhere(i64 %a)
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %x = add i64 %a, 2
; CHECK-NEXT:    ret i64 %x
define available_externally i64 @elsewhere(i64 %a) {
entry:
  %x = add i64 %a, 2
  ret i64 %x
}

; A defined __commit_tls is called directly, as it is.
; CHECK-LABEL: define void @user(
; CHECK:         call void @__commit_tls(i64 2, i64 {{-?[0-9]+}})
; CHECK-NEXT:    ret void
define void @user() {
entry:
  %x = add i64 1, 2
  ret void
}
