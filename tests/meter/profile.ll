; With a profile the measured runs choose: in @hot the arm that ran 999 times in 1000 counts its
; runs, the arm that ran once adds its figures to the pending values (in stack slots, as the
; counter's function keeps them); @cold, which the profile's unit does not list, ran too rarely
; for counters and keeps its pending values in registers. A profile that does not know the
; unit leaves the static estimates to choose, as no profile does: both arms and @cold's loop
; then count. (Inputs/profile.profile holds the runs; the listing names what chose.)
; RUN: rm -rf %t && mkdir %t
; RUN: %meter -passes=kel-meter -kel-meter-profile=%S/Inputs/profile.profile \
; RUN:   -kel-meter-listing=%t %s | FileCheck %s --check-prefix=PROFILE
; RUN: %meter -passes=kel-meter -kel-meter-profile=%S/Inputs/counted_loops.profile %s \
; RUN:   | FileCheck %s --check-prefix=STATIC
; RUN: %meter -passes=kel-meter %s | FileCheck %s --check-prefix=STATIC
; RUN: cat %t/*profile.ll.meter | FileCheck %s --check-prefix=LIST

%node = type { %node*, i64 }

; PROFILE-LABEL: define void @hot(
; PROFILE:       entry:
; PROFILE-NEXT:    %kel.pending.fuel = alloca i64
; PROFILE:         %kel.counter = alloca i64
; PROFILE-NOT:     %kel.counter1
; PROFILE:       rare:
; PROFILE-NEXT:    [[F:%.*]] = load i64, i64* %kel.pending.fuel
; PROFILE-NEXT:    [[F1:%.*]] = add i64 [[F]], 11
; PROFILE-NEXT:    store i64 [[F1]], i64* %kel.pending.fuel
; PROFILE:       often:
; PROFILE-NEXT:    [[N:%.*]] = load i64, i64* %kel.counter
; PROFILE-NEXT:    [[N1:%.*]] = add i64 [[N]], 1
; PROFILE-NEXT:    store i64 [[N1]], i64* %kel.counter
; PROFILE:       exit:
; PROFILE-NEXT:    load i64, i64* %kel.pending.fuel
; PROFILE-NEXT:    load i64, i64* %kel.pending.signature
; PROFILE-NEXT:    load i64, i64* %kel.counter
; PROFILE:         tail call void @__commit_tls(

; STATIC-LABEL: define void @hot(
; STATIC:       rare:
; STATIC-NEXT:    load i64, i64* %kel.counter
; STATIC:       often:
; STATIC-NEXT:    load i64, i64* %kel.counter
define void @hot(%node* %head, i64* %out) {
entry:
  br label %body

body:
  %p = phi %node* [ %head, %entry ], [ %next, %latch ]
  %vp = getelementptr %node, %node* %p, i64 0, i32 1
  %v = load i64, i64* %vp
  %odd = trunc i64 %v to i1
  br i1 %odd, label %rare, label %often

rare:
  %r = mul i64 %v, 3
  store i64 %r, i64* %out
  br label %latch

often:
  %o = add i64 %v, 1
  store i64 %o, i64* %out
  br label %latch

latch:
  %np = getelementptr %node, %node* %p, i64 0, i32 0
  %next = load %node*, %node** %np
  %end = icmp eq %node* %next, null
  br i1 %end, label %exit, label %body

exit:
  ret void
}

; PROFILE-LABEL: define void @cold(
; PROFILE-NOT:     %kel.counter1
; PROFILE:         add i64 %kel.pending.fuel.0, 4
; PROFILE:       }
; STATIC-LABEL: define void @cold(
; STATIC:         %kel.counter = alloca i64
define void @cold(%node* %head) {
entry:
  br label %body

body:
  %p = phi %node* [ %head, %entry ], [ %next, %body ]
  %np = getelementptr %node, %node* %p, i64 0, i32 0
  %next = load %node*, %node** %np
  %end = icmp eq %node* %next, null
  br i1 %end, label %exit, label %body

exit:
  ret void
}

; LIST: hot {{.*}} counters=1 counted_loops=0 chosen=measured
; LIST: cold {{.*}} counters=0 counted_loops=0 chosen=none
