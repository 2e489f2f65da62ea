#include "meter/Frequencies.h"

#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/BranchProbabilityInfo.h"
#include "llvm/IR/CFG.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

using namespace llvm;

namespace kel::meter {

// SplitCriticalEdge given the loops would also split other edges, to keep loops' exits
// dedicated: the stages place their amounts by edge, so only the one edge is split here, and the
// new block joins the innermost loop that holds both ends.
BasicBlock* FunctionAnalyses::split_edge(Instruction* terminator, unsigned successor) {
  BasicBlock* from = terminator->getParent();
  BasicBlock* to = terminator->getSuccessor(successor);
  const std::uint64_t runs = frequencies_.edge(from, successor);
  BasicBlock* middle =
      SplitCriticalEdge(terminator, successor, CriticalEdgeSplittingOptions(&dominators_));
  if (middle == nullptr) report_fatal_error("kel-meter: cannot split an edge");
  Loop* loop = loops_.getLoopFor(from);
  while (loop != nullptr && !loop->contains(to))
    loop = loop->getParentLoop();
  if (loop != nullptr) loop->addBasicBlockToLoop(middle, loops_);
  frequencies_.set_block(middle, runs);
  frequencies_.set_edge(middle, 0, runs);
  return middle;
}

void estimate_frequencies(Function& f, FunctionAnalyses& analyses) {
  BranchProbabilityInfo probabilities(f, analyses.loops());
  BlockFrequencyInfo estimates(f, probabilities, analyses.loops());
  Frequencies& frequencies = analyses.frequencies();
  for (BasicBlock& block : f) {
    const BlockFrequency runs = estimates.getBlockFreq(&block);
    frequencies.set_block(&block, runs.getFrequency());
    const Instruction* end = block.getTerminator();
    for (unsigned s = 0; s < end->getNumSuccessors(); ++s)
      frequencies.set_edge(&block, s,
                           (runs * probabilities.getEdgeProbability(&block, s)).getFrequency());
  }
}

void measured_frequencies(const MeasuredFunction& measured, const FunctionProfile& profile,
                          Frequencies& frequencies) {
  for (unsigned i = 0; i < measured.blocks.size(); ++i) {
    const BasicBlock* block = measured.blocks[i];
    auto runs = profile.blocks.find(i);
    frequencies.set_block(block, runs == profile.blocks.end() ? 0 : runs->second);
  }
  for (unsigned i = 0; i < measured.blocks.size(); ++i) {
    const BasicBlock* from = measured.blocks[i];
    const Instruction* end = from->getTerminator();
    const unsigned successors = end->getNumSuccessors();
    for (unsigned s = 0; s < successors; ++s) {
      const BasicBlock* to = end->getSuccessor(s);
      std::uint64_t runs = 0;
      if (is_counted_edge(from, s)) {
        auto counted = profile.edges.find({i, s});
        runs = counted == profile.edges.end() ? 0 : counted->second;
      } else if (successors == 1 || isa<InvokeInst>(end)) {
        // An invoke's normal edge: unwinding is rare next to it.
        runs = isa<InvokeInst>(end) && s == 1 ? 0 : frequencies.block(from);
      } else {
        // The only way into `to`, perhaps along several edges of a switch.
        unsigned ways = 0;
        for (unsigned t = 0; t < successors; ++t)
          ways += end->getSuccessor(t) == to;
        runs = frequencies.block(to) / ways;
      }
      frequencies.set_edge(from, s, runs);
    }
  }
}

} // namespace kel::meter
