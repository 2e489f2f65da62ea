// -O0 input: every function is optnone and keeps its locals in memory, and the pass meters it
// all the same. This program, built at -O0 in the chord form with every charge point a counter
// and every countable loop counted, and in the rmw form, commits the same fuel and signature
// through loops, calls in loops and an exception; the default chord form's static estimates
// give its loops counters too.
// RUN: %cxx -std=c++20 -O0 -fplugin=%plugin -fpass-plugin=%plugin -mllvm -kel-meter-every-counter \
// RUN:   -I%kel_root -c %s -o %t.every.o
// RUN: %cxx -std=c++20 -O0 -fplugin=%plugin -fpass-plugin=%plugin -mllvm -kel-meter-form=rmw \
// RUN:   -I%kel_root -c %s -o %t.rmw.o
// RUN: %cxx -std=c++20 -O2 -I%kel_root -c %kel_root/runtime/commit.cpp -o %t.commit.o
// RUN: %cxx -std=c++20 -O2 -I%kel_root -c %kel_root/runtime/counters.cpp -o %t.counters.o
// RUN: %cxx %t.every.o %t.commit.o %t.counters.o -o %t.every
// RUN: %cxx %t.rmw.o %t.commit.o %t.counters.o -o %t.rmw
// RUN: %t.every > %t.every.out
// RUN: %t.rmw > %t.rmw.out
// RUN: diff %t.every.out %t.rmw.out
// RUN: FileCheck %s --check-prefix=OUT < %t.every.out
// RUN: %cxx -std=c++20 -O0 -fpass-plugin=%plugin -I%kel_root -S -emit-llvm %s -o - \
// RUN:   | FileCheck %s --check-prefix=IR
#include "runtime/include/kel/runtime/counters.h"

#include <cstdio>

// OUT: result {{[0-9]+}} fuel {{[1-9][0-9]*}} signature {{[0-9]+}}

// IR-LABEL: define {{.*}} @_Z3summ(
// IR:         add i64 %{{[0-9]+}}, 1, !kel.meter
// IR:         mul i64 %{{[0-9]+}}, 15, !kel.meter
// IR:         tail call void @__commit_tls(
__attribute__((noinline)) unsigned long sum(unsigned long n) {
  unsigned long total = 0;
  for (unsigned long i = 0; i < n; ++i)
    total += i * i;
  return total;
}

__attribute__((noinline)) unsigned long may_throw(unsigned long x) {
  if (x % 7 == 3) throw x;
  return x + 1;
}

__attribute__((noinline)) unsigned long calls(unsigned long n) {
  unsigned long caught = 0;
  for (unsigned long i = 0; i < n; ++i) {
    try {
      caught += may_throw(i) + sum(i % 5);
    } catch (unsigned long thrown) {
      caught ^= thrown;
    }
  }
  return caught;
}

int main() {
  __fuel_remaining = std::int64_t{1} << 40;
  const unsigned long result = calls(40) + sum(100);
  std::printf("result %lu fuel %lld signature %llu\n", result,
              static_cast<long long>((std::int64_t{1} << 40) - __fuel_remaining),
              static_cast<unsigned long long>(__runtime_signature));
  return 0;
}
