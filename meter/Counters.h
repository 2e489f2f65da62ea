// Counters and counted loops: charge points that count their runs in the frame instead of adding
// their figures, and what every site folds of those counts into the pending values.
//
// A chord counter is a 64-bit stack slot of its own that a hot charge point increments (one
// instruction, no register). A counted loop charges the blocks that run on every pass from its
// induction variable: the edges into and out of the loop update a count, and its passes add
// nothing. Either is a tally: at a site, count / step passes add passes x charge to the pending
// fuel and, when odd, the constant to the pending signature, and the count starts again from 0.
// Every site that a tally may reach with a count other than 0 folds it, so every site sees the
// sums of the per-block prologues; the others, where it is 0, do not.
#pragma once

#include "meter/Metering.h"

#include "llvm/ADT/BitVector.h"

namespace kel::meter {

struct Tally {
  llvm::AllocaInst* slot;
  std::int64_t step; // 1 for a chord counter
  std::uint64_t charge;
  std::uint64_t constant;
  // The instructions that change the count (its stores), in no order.
  llvm::SmallVector<llvm::Instruction*, 4> updates;
};

// Which charge points count their runs, and which loops their passes.
enum class CounterChoice {
  None,      // none: the pending values stay in registers
  Measured,  // where the measured runs say they pay (counters and counted loops)
  Estimated, // counters where the static estimates say they pay; no counted loops
  Every,     // every charge point a counter and every loop that can be counted counted: the folds
             // everywhere, for the tests
};

// For each site, the marks that may be in effect there: a mark takes effect just before its
// instruction and lasts until the next site (return or flush) on the way.
class SiteReach {
public:
  // marks[i]: the instructions of mark i.
  SiteReach(llvm::Function& f, llvm::ArrayRef<llvm::SmallVector<llvm::Instruction*, 4>> marks,
            const Sites& sites);
  const llvm::BitVector& at(const llvm::Instruction* site) const { return at_.find(site)->second; }

private:
  llvm::DenseMap<const llvm::Instruction*, llvm::BitVector> at_;
};

// Counts the passes of the chosen loops: the figures of the blocks that run on every pass leave
// `points`, and the exits get points of their own for the blocks the last pass leaves out.
void count_loop_passes(llvm::Function& f, CounterChoice choice,
                       llvm::SmallVectorImpl<ChargePoint>& points, const Sites& sites,
                       FunctionAnalyses& analyses, llvm::SmallVectorImpl<Tally>& tallies);

// Turns the chosen points into chord counters (they leave `points`); returns whether any was.
bool place_chord_counters(llvm::Function& f, CounterChoice choice,
                          llvm::SmallVectorImpl<ChargePoint>& points, const Sites& sites,
                          FunctionAnalyses& analyses, llvm::SmallVectorImpl<Tally>& tallies);

} // namespace kel::meter
