// Flushes and commits: the code that adds the figures, and the code that hands them on where
// they are read. The rmw form adds every point's figures into the thread-local counters where
// it is. The register forms keep the function's pending fuel and signature in two locals (in
// registers, or with chord counters in stack slots); each flush point folds the tallies that may
// hold a count there and adds the pending values into the thread-local counters, and each
// return folds them and hands the pending values to __commit_tls.
#pragma once

#include "meter/Counters.h"

#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"

namespace kel::meter {

// What the instrumentation calls and updates.
struct Runtime {
  llvm::GlobalVariable* fuel;      // the thread's pending charge
  llvm::GlobalVariable* signature; // the thread's pending signature
  llvm::FunctionCallee commit;     // __commit_tls(fuel, signature)
};

void instrument_in_place(llvm::ArrayRef<ChargePoint> points, const Sites& sites,
                         const Runtime& runtime);

// `in_slots`: the pending values stay in stack slots (functions with chord counters).
void instrument_pending(llvm::Function& f, llvm::ArrayRef<ChargePoint> points,
                        llvm::ArrayRef<Tally> tallies, bool in_slots, const Sites& sites,
                        FunctionAnalyses& analyses, const Runtime& runtime);

} // namespace kel::meter
