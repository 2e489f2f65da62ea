; A module with nothing to meter, only declarations, data, a body emitted elsewhere, a runtime
; routine and a function metered already, comes out of every form exactly as it went in: no
; counters declared, no commit, no tables.
; RUN: opt -S %s -o %t.in
; RUN: %meter -passes=kel-meter %s -o %t.chord
; RUN: diff %t.in %t.chord
; RUN: %meter -passes='kel-meter<register>' %s -o %t.register
; RUN: diff %t.in %t.register
; RUN: %meter -passes='kel-meter<rmw>' %s -o %t.rmw
; RUN: diff %t.in %t.rmw
; RUN: %meter -passes='kel-meter<count>' %s -o %t.count
; RUN: diff %t.in %t.count

@table = global [2 x i64] [i64 1, i64 2]

declare void @elsewhere(i64)

define available_externally i64 @inline_copy(i64 %a) {
entry:
  %b = add i64 %a, 1
  ret i64 %b
}

define void @__check_fuel(i64 %amount) {
entry:
  %x = add i64 %amount, 2
  ret void
}

define i64 @metered(i64 %a) "kel-metered"="chord" {
entry:
  %b = mul i64 %a, 3
  ret i64 %b
}
