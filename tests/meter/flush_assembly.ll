; On x86-64 ELF the register form writes a flush as assembly: the counter's offset is loaded
; from the GOT right where the flush adds to it, so that the code generator cannot hoist the
; load onto paths that do not flush. A charge known at the flush is an immediate. Elsewhere
; (calls.ll, without a triple) a flush is plain IR.
; RUN: %meter -passes=kel-meter %s | FileCheck %s
; RUN: %meter -passes=kel-meter %s | llc -O2 -o - | FileCheck %s --check-prefix=ASM

target triple = "x86_64-unknown-linux-gnu"

declare void @work()

; CHECK-LABEL: define void @rare(
; CHECK:       call:
; CHECK-NEXT:    [[F:%.*]] = add i64 %kel.pending.fuel.0, 10
; CHECK-NEXT:    [[S:%.*]] = xor i64 %kel.pending.signature.0,
; CHECK:         call i64 asm sideeffect "movq __thread_local_fuel_used@GOTTPOFF(%rip), $0\0A\09addq $1, %fs:($0)", "=&r,r,~{flags}"(i64 [[F]])
; CHECK-NEXT:    call i64 asm sideeffect "movq __thread_local_runtime_signature@GOTTPOFF(%rip), $0\0A\09xorq $1, %fs:($0)", "=&r,r,~{flags}"(i64 [[S]])
; CHECK-NEXT:    call void @work()
; CHECK-NOT:     @__thread_local
; CHECK:       }

; In the machine code the offsets' loads stay in the block that flushes, off the loop's path.
; ASM-LABEL: rare:
; ASM-NOT:     GOTTPOFF
; ASM:         # %call
; ASM:         movq __thread_local_fuel_used@GOTTPOFF(%rip), %[[R:[a-z0-9]+]]
; ASM-NEXT:    addq %{{[a-z0-9]+}}, %fs:(%[[R]])
; ASM:         movq __thread_local_runtime_signature@GOTTPOFF(%rip), %[[R:[a-z0-9]+]]
; ASM-NEXT:    xorq %{{[a-z0-9]+}}, %fs:(%[[R]])
; ASM:         callq work
; ASM-NOT:     GOTTPOFF
; ASM:       .Lfunc_end0:
define void @rare(i64 %n, i64* %p) {
entry:
  br label %body

body:
  %i = phi i64 [ 0, %entry ], [ %j, %latch ]
  %v = load i64, i64* %p
  %hit = icmp eq i64 %v, %i
  br i1 %hit, label %call, label %latch

call:
  %w = add i64 %v, 1
  store i64 %w, i64* %p
  call void @work()
  br label %latch

latch:
  %j = add i64 %i, 1
  %c = icmp ult i64 %j, %n
  br i1 %c, label %body, label %exit

exit:
  ret void
}

; CHECK-LABEL: define void @straight(
; CHECK:         call i64 asm sideeffect "movq __thread_local_fuel_used@GOTTPOFF(%rip), $0\0A\09addq $1, %fs:($0)", "=&r,e,~{flags}"(i64 4)
; ASM-LABEL: straight:
; ASM:         addq $4, %fs:(%{{[a-z0-9]+}})
define void @straight(i64* %p) {
entry:
  store i64 1, i64* %p
  %q = getelementptr i64, i64* %p, i64 1
  call void @work()
  ret void
}
