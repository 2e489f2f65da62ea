; The pass marks what it inserts: !kel.meter on every instruction of its own and the attribute
; "kel-metered" (the form) on every function it metered. A second run leaves a metered function
; alone, so running the pass twice gives what running it once gives, in every form: here with
; chord counters and counted loops wherever they can go.
; RUN: %meter -passes=kel-meter -kel-meter-every-counter %s -o %t.once
; RUN: opt -S %t.once -o %t.read
; RUN: %meter -passes=kel-meter -kel-meter-every-counter %t.once -o %t.twice
; RUN: diff %t.read %t.twice
; RUN: %meter -passes='kel-meter<register>' %s -o %t.register.once
; RUN: opt -S %t.register.once -o %t.register.read
; RUN: %meter -passes='kel-meter<register>' %t.register.once -o %t.register.twice
; RUN: diff %t.register.read %t.register.twice
; RUN: %meter -passes='kel-meter<rmw>' %s -o %t.rmw.once
; RUN: opt -S %t.rmw.once -o %t.rmw.read
; RUN: %meter -passes='kel-meter<rmw>' %t.rmw.once -o %t.rmw.twice
; RUN: diff %t.rmw.read %t.rmw.twice
; RUN: %meter -passes='kel-meter<count>' %s -o %t.count.once
; RUN: opt -S %t.count.once -o %t.count.read
; RUN: %meter -passes='kel-meter<count>' %t.count.once -o %t.count.twice
; RUN: diff %t.count.read %t.count.twice
; RUN: %meter -passes='kel-meter,kel-meter' -kel-meter-every-counter %s | FileCheck %s

declare void @work()

; CHECK-LABEL: define i64 @loop(
; CHECK-SAME:    #[[METERED:[0-9]+]]
; CHECK:       entry:
; CHECK-NEXT:    %kel.counter = alloca i64, align 8, !kel.meter ![[MARK:[0-9]+]]
; CHECK-NEXT:    store i64 0, i64* %kel.counter, align 4, !kel.meter ![[MARK]]
; CHECK-NEXT:    %kel.count = alloca i64, align 8, !kel.meter ![[MARK]]
; CHECK-NEXT:    store i64 0, i64* %kel.count, align 4, !kel.meter ![[MARK]]
; CHECK:       body:
; CHECK-NEXT:    %i = phi i64
; CHECK-NEXT:    %acc = phi i64
; CHECK-NEXT:    %acc1 = add i64 %acc, %i{{$}}
; CHECK:       exit:
; CHECK-NEXT:    load i64, i64* %kel.counter, align 4, !kel.meter ![[MARK]]
; CHECK:         call void @work(){{$}}
; CHECK:         tail call void @__commit_tls({{.*}}), !kel.meter ![[MARK]]
; CHECK-NEXT:    ret i64 %acc1{{$}}
define i64 @loop(i64 %n) {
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
  call void @work()
  ret i64 %acc1
}

; Metering that came in with inlining is not charged again: of the block's five instructions
; only the add and the return count.
; CHECK-LABEL: define i64 @inlined(
; CHECK-SAME:    #[[METERED]]
; CHECK:         mul i64 %{{.*}}, 2, !kel.meter
; CHECK:         tail call void @__commit_tls(
define i64 @inlined(i64 %a) {
entry:
  %f = load i64, i64* @__thread_local_fuel_used, align 8, !kel.meter !0
  %f1 = add i64 %f, 7, !kel.meter !0
  store i64 %f1, i64* @__thread_local_fuel_used, align 8, !kel.meter !0
  %r = add i64 %a, 1
  ret i64 %r
}

@__thread_local_fuel_used = external hidden thread_local(initialexec) global i64

; CHECK: attributes #[[METERED]] = { "kel-metered"="chord" }
; CHECK: ![[MARK]] = !{}
!0 = !{}
