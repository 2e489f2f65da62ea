// The counting build: instead of charging, every block and every counted edge of a function adds
// one to its entry in a table of the unit's, which the profile's trainer reads after its
// workloads (`make profile`). Nothing commits: the counting build uses no fuel.
#pragma once

#include "meter/BlockCharges.h"

#include "llvm/IR/Module.h"

namespace kel::meter {

class RunTables {
public:
  explicit RunTables(llvm::Module& m) : m_(m) {}

  // Counts the runs of `measured`'s blocks and counted edges.
  void count_runs(llvm::Function& f, const MeasuredFunction& measured);
  // The unit's table of functions, listed in its section.
  void finish();

private:
  llvm::Module& m_;
  llvm::SmallVector<llvm::Constant*, 64> functions_;
};

} // namespace kel::meter
