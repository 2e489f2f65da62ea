// A stale profile, one that names a function its unit no longer defines or one whose blocks
// changed since the profile was written, is a warning of the pass (-Wbackend-plugin, so -Werror
// makes it an error, as CI builds), and the changed function takes the static estimates: its
// loop counts its passes all the same.
// RUN: rm -rf %t && mkdir %t
// RUN: %cxx -O2 -fplugin=%plugin -fpass-plugin=%plugin \
// RUN:   -mllvm -kel-meter-profile=%S/Inputs/stale.profile -mllvm -kel-meter-listing=%t \
// RUN:   -c %s -o %t/stale.o 2>&1 | FileCheck %s --check-prefix=WARN
// RUN: cat %t/*.meter | FileCheck %s --check-prefix=LIST
// RUN: not %cxx -O2 -Werror -fplugin=%plugin -fpass-plugin=%plugin \
// RUN:   -mllvm -kel-meter-profile=%S/Inputs/stale.profile -c %s -o %t/stale.o 2>&1 \
// RUN:   | FileCheck %s --check-prefix=ERROR

// clang-format off
// WARN-DAG: warning: kel-meter: the profile {{.*}}stale.profile is stale: {{.*}}stale_profile.cpp no longer defines _Z4gonev (make profile) [-Wbackend-plugin]
// WARN-DAG: warning: kel-meter: the profile {{.*}}stale.profile is stale: _Z7changedPm has changed since it was written (make profile) [-Wbackend-plugin]
// LIST: _Z7changedPm {{.*}} counters=1 {{.*}} chosen=estimated
// ERROR: error: kel-meter: the profile {{.*}} is stale: {{.*}} [-Werror,-Wbackend-plugin]
// clang-format on

unsigned long changed(unsigned long* list) {
  unsigned long n = 0;
  for (unsigned long* p = list; p != nullptr; p = reinterpret_cast<unsigned long*>(*p))
    ++n;
  return n;
}
