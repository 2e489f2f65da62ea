// What the stages of the pass hand to each other: the charge points of a function, the sites
// where its pending values are read, and the analyses and frequencies they share.
//
// Every block with a body of its own has a charge (its instruction count) and a signature
// constant. The register forms keep the running function's pending charge and signature apart
// from the thread-local counters and add them in only where another commit could read them: at
// the flush points (before every call that may run module code, before `resume` and before a
// cleanup return to the caller) and at the returns, whose commit takes them as arguments.
// Between two such sites nothing reads the thread-local counters, so the figures may move
// between the blocks of a stretch without sites (into a dominator, along edges, into a count
// of runs) as long as every site sees the same sums as the per-block prologues would give.
#pragma once

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <cstdint>

namespace kel::meter {

// What the pass inserts carries this metadata (an empty node), and every function that it has
// metered this attribute (its value: the form). Charges count the program's own instructions
// only, also where metered code was inlined into code that is metered later, and a function
// metered once is left alone: running the pass again changes nothing.
inline constexpr const char* kInsertedMetadata = "kel.meter";
inline constexpr const char* kMeteredAttribute = "kel-metered";

// A place that adds `charge` to the pending fuel and xors `constant` into the pending signature,
// before the instruction `before`, about `frequency` times (relative to the function's other
// points; measured or estimated). Charges are taken modulo 2^64: a moved amount may be
// "negative", and only the sums at the sites need to be the true ones.
struct ChargePoint {
  llvm::Instruction* before;
  std::uint64_t charge;
  std::uint64_t constant;
  std::uint64_t frequency = 0;
};

// Where the pending values are read: flush points and returns.
struct Sites {
  llvm::SmallVector<llvm::Instruction*, 32> flushes;
  llvm::SmallVector<llvm::Instruction*, 8> returns;

  // The blocks that hold a site.
  llvm::DenseSet<const llvm::BasicBlock*> blocks() const;
};

// Measured or estimated runs of the blocks and edges of one function.
class Frequencies {
public:
  std::uint64_t block(const llvm::BasicBlock* block) const { return blocks_.lookup(block); }
  std::uint64_t edge(const llvm::BasicBlock* from, unsigned successor) const {
    return edges_.lookup({from, successor});
  }
  void set_block(const llvm::BasicBlock* block, std::uint64_t runs) { blocks_[block] = runs; }
  void set_edge(const llvm::BasicBlock* from, unsigned successor, std::uint64_t runs) {
    edges_[{from, successor}] = runs;
  }

private:
  llvm::DenseMap<const llvm::BasicBlock*, std::uint64_t> blocks_;
  llvm::DenseMap<std::pair<const llvm::BasicBlock*, unsigned>, std::uint64_t> edges_;
};

// The dominator tree and loops of a function, built once and kept current through every edge
// the stages split, with the frequencies of the blocks that the splits make.
class FunctionAnalyses {
public:
  explicit FunctionAnalyses(llvm::Function& f) : dominators_(f), loops_(dominators_) {}

  llvm::DominatorTree& dominators() { return dominators_; }
  llvm::LoopInfo& loops() { return loops_; }
  Frequencies& frequencies() { return frequencies_; }

  // Splits the edge from `terminator` to its successor number `successor` into a block of its
  // own, which runs as often as the edge did.
  llvm::BasicBlock* split_edge(llvm::Instruction* terminator, unsigned successor);

private:
  llvm::DominatorTree dominators_;
  llvm::LoopInfo loops_;
  Frequencies frequencies_;
};

} // namespace kel::meter
