; A block's charge counts its instructions, terminator included, and not PHI nodes, debug or
; lifetime intrinsics. Its constant is the same in every build (here: "straight", block 0 and 1).
; RUN: %meter -passes=kel-meter %s | FileCheck %s --check-prefixes=CHECK,REG
; RUN: %meter -passes='kel-meter<rmw>' %s | FileCheck %s --check-prefixes=CHECK,RMW
; RUN: %meter -passes='kel-meter<register>' %s | FileCheck %s --check-prefixes=CHECK,REG

; CHECK: @__thread_local_fuel_used = external hidden thread_local(initialexec) global i64
; CHECK: @__thread_local_runtime_signature = external hidden thread_local(initialexec) global i64

; CHECK-LABEL: define i32 @straight(
; CHECK-NEXT: entry:
; RMW-NEXT:   [[F:%.*]] = load i64, i64* @__thread_local_fuel_used, align 8
; RMW-NEXT:   [[F1:%.*]] = add i64 [[F]], 6
; RMW-NEXT:   store i64 [[F1]], i64* @__thread_local_fuel_used, align 8
; RMW-NEXT:   [[S:%.*]] = load i64, i64* @__thread_local_runtime_signature, align 8
; RMW-NEXT:   [[S1:%.*]] = xor i64 [[S]], -3710434979058634244
; RMW-NEXT:   store i64 [[S1]], i64* @__thread_local_runtime_signature, align 8
; CHECK-NEXT:   %p = alloca i32
; REG-NOT:    @__thread_local
; CHECK:      %m = mul i32 %s, %s
; CHECK-NEXT: call void @llvm.lifetime.end
; CHECK-NEXT: br label %next
; CHECK:      next:
; RMW-NEXT:   [[F:%.*]] = load i64, i64* @__thread_local_fuel_used, align 8
; RMW-NEXT:   [[F1:%.*]] = add i64 [[F]], 2
; RMW-NEXT:   store i64 [[F1]], i64* @__thread_local_fuel_used, align 8
; RMW-NEXT:   [[S:%.*]] = load i64, i64* @__thread_local_runtime_signature, align 8
; RMW-NEXT:   [[S1:%.*]] = xor i64 [[S]], 3760939632765261448
; RMW-NEXT:   store i64 [[S1]], i64* @__thread_local_runtime_signature, align 8
; CHECK-NEXT: %r = add i32 %m, 1
; The register form hands both blocks' figures, folded into constants, to the commit.
; REG-NEXT:   tail call void @__commit_tls(i64 8, i64 -526805016599599244)
; RMW-NEXT:   tail call void @__commit_tls(i64 0, i64 0)
; CHECK-NEXT: ret i32 %r

; CHECK: declare hidden void @__commit_tls(i64, i64) [[ATTR:#[0-9]+]]
; CHECK: attributes [[ATTR]] = { nounwind }

define i32 @straight(i32 %a, i32 %b) !dbg !5 {
entry:
  %p = alloca i32
  %p8 = bitcast i32* %p to i8*
  call void @llvm.lifetime.start.p0i8(i64 4, i8* %p8)
  call void @llvm.dbg.value(metadata i32 %a, metadata !9, metadata !DIExpression()), !dbg !10
  %s = add i32 %a, %b
  store i32 %s, i32* %p
  %m = mul i32 %s, %s
  call void @llvm.lifetime.end.p0i8(i64 4, i8* %p8)
  br label %next

next:
  %r = add i32 %m, 1
  ret i32 %r
}

declare void @llvm.lifetime.start.p0i8(i64, i8*)
declare void @llvm.lifetime.end.p0i8(i64, i8*)
declare void @llvm.dbg.value(metadata, metadata, metadata)

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3, !4}
!0 = distinct !DICompileUnit(language: DW_LANG_C_plus_plus_14, file: !1, producer: "test", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "straight.cpp", directory: "/")
!2 = !{}
!3 = !{i32 7, !"Dwarf Version", i32 5}
!4 = !{i32 2, !"Debug Info Version", i32 3}
!5 = distinct !DISubprogram(name: "straight", scope: !1, file: !1, line: 1, type: !6, scopeLine: 1, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !2)
!6 = !DISubroutineType(types: !7)
!7 = !{!8, !8, !8}
!8 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!9 = !DILocalVariable(name: "a", arg: 1, scope: !5, file: !1, line: 1, type: !8)
!10 = !DILocation(line: 1, column: 1, scope: !5)
