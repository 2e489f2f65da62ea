; A musttail call must be followed by its return: there is no room for the commit, so the pass
; rejects the function instead of emitting invalid IR.
; RUN: not %meter -passes=kel-meter %s -o /dev/null 2>&1 | FileCheck %s
; RUN: not %meter -passes='kel-meter<rmw>' %s -o /dev/null 2>&1 | FileCheck %s

; CHECK: error: {{.*}}forward{{.*}}kel-meter: a musttail call leaves no room for the commit after it

declare i32 @target(i32)

define i32 @forward(i32 %x) {
entry:
  %y = add i32 %x, 1
  %r = musttail call i32 @target(i32 %y)
  ret i32 %r
}
