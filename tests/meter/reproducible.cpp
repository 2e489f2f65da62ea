// The same source and profile give the same object, byte for byte: the pass takes nothing from
// the order of addresses. The search's step, the unit with the most counters, compiled twice as
// the module compiles it.
// RUN: %cxx -std=c++20 -O3 -DNDEBUG -fPIC -I%kel_root -fvisibility=hidden \
// RUN:   -fvisibility-inlines-hidden -fno-threadsafe-statics -fno-plt -fplugin=%plugin \
// RUN:   -fpass-plugin=%plugin -mllvm -kel-meter-profile=%kel_root/meter/profile/velunder.profile \
// RUN:   -c %kel_root/kel-algorithms/src/satisfiability/velunder/step.cpp -o %t.first.o
// RUN: %cxx -std=c++20 -O3 -DNDEBUG -fPIC -I%kel_root -fvisibility=hidden \
// RUN:   -fvisibility-inlines-hidden -fno-threadsafe-statics -fno-plt -fplugin=%plugin \
// RUN:   -fpass-plugin=%plugin -mllvm -kel-meter-profile=%kel_root/meter/profile/velunder.profile \
// RUN:   -c %kel_root/kel-algorithms/src/satisfiability/velunder/step.cpp -o %t.second.o
// RUN: cmp %t.first.o %t.second.o
