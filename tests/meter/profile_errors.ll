; A profile that cannot be read, or is not one, is an error naming the file and the line.
; RUN: not %meter -passes=kel-meter -kel-meter-profile=%t.missing %s -o /dev/null 2>&1 \
; RUN:   | FileCheck %s --check-prefix=MISSING
; RUN: not %meter -passes=kel-meter -kel-meter-profile=%S/Inputs/malformed.profile %s \
; RUN:   -o /dev/null 2>&1 | FileCheck %s --check-prefix=MALFORMED
; RUN: not %meter -passes=kel-meter -kel-meter-profile=%s %s -o /dev/null 2>&1 \
; RUN:   | FileCheck %s --check-prefix=NOT-A-PROFILE
; The forms that choose no counters read no profile.
; RUN: %meter -passes='kel-meter<rmw>' -kel-meter-profile=%t.missing %s -o /dev/null

; MISSING: error: kel-meter: cannot read the profile {{.*}}.missing: {{[Nn]}}o such file or directory
; MALFORMED: error: kel-meter: {{.*}}malformed.profile:4: a bad block record
; NOT-A-PROFILE: error: kel-meter: {{.*}}profile_errors.ll:1: its first record is not "kel-meter-profile 1"

define i64 @f(i64 %a) {
entry:
  %b = add i64 %a, 1
  ret i64 %b
}
