// clang runs the pass at the end of every optimisation pipeline, -O0 included (where every
// function is optnone); with -fplugin as well, its options can be given through -mllvm.
// RUN: %cxx -O0 -fpass-plugin=%plugin -S -emit-llvm %s -o - | FileCheck %s --check-prefix=O0
// RUN: %cxx -O2 -fpass-plugin=%plugin -S -emit-llvm %s -o - | FileCheck %s --check-prefix=O2
// RUN: rm -rf %t && mkdir %t
// RUN: %cxx -O2 -fplugin=%plugin -fpass-plugin=%plugin -mllvm -kel-meter-form=rmw \
// RUN:   -mllvm -kel-meter-listing=%t -S -emit-llvm %s -o - | FileCheck %s --check-prefix=RMW
// RUN: cat %t/*.meter | FileCheck %s --check-prefix=LIST

// O0-LABEL: define {{.*}} @_Z6squarei(
// O0-SAME:    #[[ATTR:[0-9]+]]
// O0:         call void @__commit_tls(i64 {{[0-9]+}}, i64 {{-?[0-9]+}})
// O0-NEXT:    ret i32
// O0:         attributes #[[ATTR]] = { {{.*}}"kel-metered"="chord"

// O2-LABEL: define {{.*}} @_Z6squarei(
// O2-NEXT:    [[MUL:%.*]] = mul nsw i32
// O2-NEXT:    tail call void @__commit_tls(i64 2, i64 {{-?[0-9]+}})
// O2-NEXT:    ret i32 [[MUL]]

// RMW-LABEL: define {{.*}} @_Z6squarei(
// RMW-NEXT:    load i64, i64* @__thread_local_fuel_used
// RMW-NEXT:    add i64 %{{.*}}, 2
// RMW:         mul nsw i32
// RMW-NEXT:    tail call void @__commit_tls(i64 0, i64 0)

// LIST: _Z6squarei blocks=1 charged=1 charge=2 form=rmw
int square(int x) {
  return x * x;
}
