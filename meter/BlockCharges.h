// Block charges and constants: what each block of a function adds to the pending values, where
// the pending values are read, and the fingerprint by which a profile recognises the function.
#pragma once

#include "meter/Metering.h"

namespace kel::meter {

// Functions the pass leaves alone: declarations, bodies emitted elsewhere, the runtime's
// routines, naked functions, and functions metered already.
bool should_meter(const llvm::Function& f);

// Calls after which another commit may run.
bool may_run_code(const llvm::CallBase& call);

struct FunctionFigures {
  unsigned blocks = 0;
  unsigned charged_blocks = 0;
  std::uint64_t total_charge = 0;
};

// A function as it stands before the pass changes it.
struct MeasuredFunction {
  // The blocks in function order: a block's position is its index here, the number its
  // signature constant and the profile know it by.
  llvm::SmallVector<llvm::BasicBlock*, 64> blocks;
  // One point per charged block, before its first real instruction (frequency 0).
  llvm::SmallVector<ChargePoint, 32> points;
  Sites sites;
  // Changes with the instruction count of any block and with any edge.
  std::uint64_t fingerprint = 0;
  FunctionFigures figures;
};

MeasuredFunction measure(llvm::Function& f);

// Whether the edge to successor `successor` of `from` is one that the count of runs splits
// and counts: a conditional edge into a block with other predecessors. The runs of every other
// edge follow from the runs of the blocks.
bool is_counted_edge(const llvm::BasicBlock* from, unsigned successor);

} // namespace kel::meter
