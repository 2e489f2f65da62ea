#include "meter/Counters.h"

#include "meter/ChargePlacement.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/Analysis/CFG.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Operator.h"

#include <algorithm>
#include <optional>

using namespace llvm;

namespace kel::meter {

SiteReach::SiteReach(Function& f, ArrayRef<SmallVector<Instruction*, 4>> marks,
                     const Sites& sites) {
  const unsigned n = marks.size();
  DenseMap<const Instruction*, SmallVector<unsigned, 2>> marks_at;
  for (unsigned i = 0; i < n; ++i)
    for (const Instruction* inst : marks[i])
      marks_at[inst].push_back(i);
  DenseSet<const Instruction*> is_site(sites.flushes.begin(), sites.flushes.end());
  is_site.insert(sites.returns.begin(), sites.returns.end());

  // What leaves a block, from what enters it; `record` keeps the state at each site.
  auto transfer = [&](const BasicBlock& block, BitVector state, bool record) {
    for (const Instruction& inst : block) {
      if (auto it = marks_at.find(&inst); it != marks_at.end())
        for (unsigned i : it->second)
          state.set(i);
      if (is_site.contains(&inst)) {
        if (record) at_[&inst] = state;
        state.reset();
      }
    }
    return state;
  };
  ReversePostOrderTraversal<Function*> order(&f);
  DenseMap<const BasicBlock*, BitVector> in, out;
  for (BasicBlock* block : order)
    out[block] = BitVector(n);
  for (bool changed = true; changed;) {
    changed = false;
    for (BasicBlock* block : order) {
      BitVector state(n);
      for (const BasicBlock* pred : predecessors(block))
        if (auto it = out.find(pred); it != out.end()) state |= it->second;
      in[block] = state;
      BitVector leaving = transfer(*block, state, false);
      if (leaving != out[block]) {
        out[block] = std::move(leaving);
        changed = true;
      }
    }
  }
  for (BasicBlock* block : order)
    transfer(*block, in[block], true);
  for (const Instruction* site : is_site)
    at_.try_emplace(site, BitVector(n));
}

namespace {

// What a tally costs and saves, in instructions: a prologue's add and xor on pending values in
// registers, the same on stack slots (the signature constant's move, then an xor into memory),
// a counter's increment, its zero at entry, and a fold at a site (the count's load, a multiply,
// an add, the parity's select of the constant and its xor, the store of 0).
constexpr std::uint64_t kRegisterPrologue = 2;
constexpr std::uint64_t kSlotPrologue = 3;
constexpr std::uint64_t kIncrement = 1;
constexpr std::uint64_t kZeroAtEntry = 1;
constexpr std::uint64_t kFold = 7;
// A counted loop: the updates of its count at an entry and at an exit.
constexpr std::uint64_t kCountedEntry = 4;

using Wide = unsigned __int128;

// The frequency-weighted cost of folding mark number `mark` at every site it reaches.
Wide fold_cost(unsigned mark, const Sites& sites, const SiteReach& reach,
               const Frequencies& frequencies) {
  Wide cost = 0;
  auto add = [&](const Instruction* site) {
    if (reach.at(site).test(mark)) cost += Wide{kFold} * frequencies.block(site->getParent());
  };
  for_each(sites.flushes, add);
  for_each(sites.returns, add);
  return cost;
}

AllocaInst* zeroed_slot(Function& f, const char* name) {
  IRBuilder<> at_entry(&f.getEntryBlock(), f.getEntryBlock().begin());
  AllocaInst* slot = at_entry.CreateAlloca(at_entry.getInt64Ty(), nullptr, name);
  at_entry.CreateStore(at_entry.getInt64(0), slot);
  return slot;
}

// ---------------------------------------------------------------------------------------------
// Counted loops
//
// An innermost loop that holds no site and has an induction variable iv (a header PHI that
// every latch advances by the same constant step) runs its header exactly
// (iv + step - start) / step times per entry, and so does every block of the loop's own body
// that dominates all its latches, except on the last pass for the blocks that the exit leaves
// out. So the figures S of these blocks leave the passes: each entering edge subtracts the start
// value from the loop's count, each exit edge adds iv + step and takes back the figures of the
// blocks of S that the exiting block does not come after. The count waits for the next site,
// wherever in the function that is. Its updates see the variable through a freeze, so that loop
// strength reduction does not make them an induction variable of their own. Wrapping arithmetic
// is exact: pointers and 64-bit integers advance modulo 2^64 like the count; a narrower variable
// must not wrap (nuw or nsw on its increment) and is widened accordingly.

// How the variable is widened to 64 bits.
enum class Widen { None, Zero, Sign, Pointer };

struct Induction {
  PHINode* phi = nullptr;
  std::int64_t step = 0;
  Widen widen = Widen::None;
};

// An update of a count on an edge: an entering edge subtracts the start value; an exit edge adds
// iv + step (or the latch's value, when that is computed before the exit) and takes back
// `charge` and `constant`.
struct EdgeChange {
  BasicBlock* from;
  BasicBlock* to;
  Value* start;
  Instruction* next;
  std::uint64_t charge = 0, constant = 0;
};

struct LoopPlan {
  Loop* loop;
  Induction iv;
  std::uint64_t charge = 0, constant = 0;
  SmallVector<unsigned, 8> blocks; // point indices of S
  std::uint64_t passes = 0;        // runs of the header
  std::uint64_t entries = 0;       // runs of the entering edges
  SmallVector<EdgeChange, 8> changes;
};

// The constant step by which `value` advances `phi`, or 0.
std::int64_t step_of(const PHINode& phi, Value* value, const DataLayout& layout, Widen& widen) {
  if (auto* add = dyn_cast<BinaryOperator>(value); add && add->getOpcode() == Instruction::Add) {
    Value* other = add->getOperand(0) == &phi   ? add->getOperand(1)
                   : add->getOperand(1) == &phi ? add->getOperand(0)
                                                : nullptr;
    auto* constant = dyn_cast_or_null<ConstantInt>(other);
    if (constant == nullptr) return 0;
    const std::int64_t step = constant->getSExtValue();
    if (phi.getType()->getIntegerBitWidth() == 64) {
      widen = Widen::None;
    } else if (add->hasNoUnsignedWrap() && step > 0) {
      widen = Widen::Zero;
    } else if (add->hasNoSignedWrap()) {
      widen = Widen::Sign;
    } else {
      return 0;
    }
    return step;
  }
  if (auto* gep = dyn_cast<GEPOperator>(value); gep && gep->getPointerOperand() == &phi) {
    APInt offset(layout.getIndexTypeSizeInBits(phi.getType()), 0);
    if (offset.getBitWidth() != 64 || !gep->accumulateConstantOffset(layout, offset)) return 0;
    widen = Widen::Pointer;
    return offset.getSExtValue();
  }
  return 0;
}

// A header PHI that every latch advances by the same constant step.
Induction induction_of(const Loop& loop, ArrayRef<BasicBlock*> latches, const DataLayout& layout) {
  for (PHINode& phi : loop.getHeader()->phis()) {
    Type* type = phi.getType();
    if (!(type->isIntegerTy() && type->getIntegerBitWidth() <= 64) &&
        !(type->isPointerTy() && type->getPointerAddressSpace() == 0))
      continue;
    Induction found{&phi, 0, Widen::None};
    for (BasicBlock* latch : latches) {
      Widen how = Widen::None;
      const std::int64_t s = step_of(phi, phi.getIncomingValueForBlock(latch), layout, how);
      if (s == 0 || (found.step != 0 && (s != found.step || how != found.widen))) {
        found.step = 0;
        break;
      }
      found.step = s;
      found.widen = how;
    }
    if (found.step != 0 && found.step != INT64_MIN) return found;
  }
  return {};
}

// Every edge into and out of a counted loop takes an update: plain branches only.
bool plain_branch(const BasicBlock* b) {
  const auto* branch = dyn_cast<BranchInst>(b->getTerminator());
  return branch && (!branch->isConditional() || branch->getSuccessor(0) != branch->getSuccessor(1));
}

// The plan of `loop`, or none when it cannot be counted.
std::optional<LoopPlan> plan_loop(Loop* loop, ArrayRef<ChargePoint> points,
                                  const DenseMap<const BasicBlock*, unsigned>& index,
                                  const DenseSet<const BasicBlock*>& observing,
                                  FunctionAnalyses& analyses, const DataLayout& layout) {
  BasicBlock* header = loop->getHeader();
  if (!loop->isInnermost() || header->isEHPad() || !index.count(header)) return std::nullopt;
  if (any_of(loop->blocks(), [&](BasicBlock* b) { return observing.contains(b); }))
    return std::nullopt;
  SmallVector<BasicBlock*, 4> latches;
  loop->getLoopLatches(latches);
  if (latches.empty()) return std::nullopt;
  const Induction iv = induction_of(*loop, latches, layout);
  if (iv.phi == nullptr) return std::nullopt;

  SmallVector<BasicBlock*, 4> entering;
  for (BasicBlock* pred : predecessors(header))
    if (!loop->contains(pred)) entering.push_back(pred);
  SmallVector<Loop::Edge, 8> exits;
  loop->getExitEdges(exits);
  if (entering.empty() || !all_of(entering, plain_branch) ||
      !all_of(exits,
              [&](const Loop::Edge& e) { return plain_branch(e.first) && !e.second->isEHPad(); }))
    return std::nullopt;

  DominatorTree& dominators = analyses.dominators();
  const Frequencies& frequencies = analyses.frequencies();
  LoopPlan plan{loop, iv, 0, 0, {}, 0, 0, {}};
  plan.passes = frequencies.block(header);
  for (BasicBlock* pred : entering)
    plan.entries += frequencies.edge(pred, GetSuccessorNumber(pred, header));
  for (BasicBlock* block : loop->blocks()) {
    auto own = index.find(block);
    if (own == index.end() || analyses.loops().getLoopFor(block) != loop) continue;
    if (!all_of(latches, [&](BasicBlock* l) { return dominators.dominates(block, l); })) continue;
    plan.blocks.push_back(own->second);
    plan.charge += points[own->second].charge;
    plan.constant ^= points[own->second].constant;
  }
  for (BasicBlock* pred : entering)
    plan.changes.push_back({pred, header, iv.phi->getIncomingValueForBlock(pred), nullptr});
  for (const Loop::Edge& e : exits) {
    auto* from = const_cast<BasicBlock*>(e.first);
    EdgeChange change{from, const_cast<BasicBlock*>(e.second), nullptr, nullptr};
    if (auto* next = dyn_cast<Instruction>(iv.phi->getIncomingValueForBlock(latches.front()));
        latches.size() == 1 && next && dominators.dominates(next, from->getTerminator()))
      change.next = next;
    for (unsigned i : plan.blocks) {
      if (dominators.dominates(points[i].before->getParent(), from)) continue;
      change.charge += points[i].charge;
      change.constant ^= points[i].constant;
    }
    plan.changes.push_back(change);
  }
  return plan;
}

// The plans worth counting. A pass saves about an instruction, what the loop's chord would
// cost as a counter; each entry and exit costs its updates, and each site the count reaches a
// fold.
SmallVector<LoopPlan, 4> choose_loops(Function& f, CounterChoice choice,
                                      SmallVectorImpl<LoopPlan>& plans, const Sites& sites,
                                      const Frequencies& frequencies) {
  SmallVector<LoopPlan, 4> chosen;
  if (choice == CounterChoice::Every) {
    chosen.append(plans.begin(), plans.end());
    return chosen;
  }
  SmallVector<SmallVector<Instruction*, 4>, 8> marks;
  for (const LoopPlan& plan : plans)
    marks.push_back({&*plan.loop->getHeader()->getFirstInsertionPt()});
  const SiteReach reach(f, marks, sites);
  for (unsigned i = 0; i < plans.size(); ++i) {
    const Wide saved = Wide{kIncrement} * plans[i].passes;
    const Wide cost =
        Wide{kCountedEntry} * plans[i].entries + fold_cost(i, sites, reach, frequencies);
    if (saved > cost) chosen.push_back(plans[i]);
  }
  return chosen;
}

Value* widened(IRBuilder<>& b, Value* v, Widen how) {
  switch (how) {
  case Widen::Pointer:
    return b.CreatePtrToInt(v, b.getInt64Ty());
  case Widen::Zero:
    return b.CreateZExt(v, b.getInt64Ty());
  case Widen::Sign:
    return b.CreateSExt(v, b.getInt64Ty());
  case Widen::None:
    break;
  }
  return v;
}

// Where an update of the edge goes: the end of its source when that has one successor, the
// start of its target when that has one predecessor, else a block of its own.
Instruction* update_place(const EdgeChange& change, FunctionAnalyses& analyses) {
  if (change.from->getTerminator()->getNumSuccessors() == 1) return change.from->getTerminator();
  if (change.to->getSinglePredecessor() == change.from) return &*change.to->getFirstInsertionPt();
  return analyses
      .split_edge(change.from->getTerminator(), GetSuccessorNumber(change.from, change.to))
      ->getTerminator();
}

// The updates of one loop's count; exits get points for what the last pass left out.
void place_count_updates(const LoopPlan& plan, Tally& tally, SmallVectorImpl<ChargePoint>& points,
                         DenseMap<std::pair<BasicBlock*, BasicBlock*>, Instruction*>& placed,
                         FunctionAnalyses& analyses) {
  for (const EdgeChange& change : plan.changes) {
    // Subtracting a start of 0 changes nothing.
    if (auto* start = dyn_cast_or_null<Constant>(change.start); start && start->isNullValue())
      continue;
    Instruction*& at = placed[{change.from, change.to}];
    if (at == nullptr) at = update_place(change, analyses);
    IRBuilder<> b(at);
    auto opaque = [&](Value* v) { return isa<Constant>(v) ? v : b.CreateFreeze(v); };
    Value* old = b.CreateLoad(b.getInt64Ty(), tally.slot);
    Value* updated;
    if (change.start != nullptr) {
      updated = b.CreateSub(old, opaque(widened(b, change.start, plan.iv.widen)));
    } else {
      Value* passed = change.next != nullptr
                          ? widened(b, change.next, plan.iv.widen)
                          : b.CreateAdd(widened(b, plan.iv.phi, plan.iv.widen),
                                        b.getInt64(static_cast<std::uint64_t>(plan.iv.step)));
      updated = b.CreateAdd(old, opaque(passed));
    }
    tally.updates.push_back(b.CreateStore(updated, tally.slot));
    // The blocks of S that the last pass left out: an amount of its own, beside any other of
    // the block.
    if (change.charge != 0 || change.constant != 0)
      points.push_back(
          {at, 0 - change.charge, change.constant, analyses.frequencies().block(at->getParent())});
  }
}

} // namespace

void count_loop_passes(Function& f, CounterChoice choice, SmallVectorImpl<ChargePoint>& points,
                       const Sites& sites, FunctionAnalyses& analyses,
                       SmallVectorImpl<Tally>& tallies) {
  if (choice != CounterChoice::Measured && choice != CounterChoice::Every) return;
  const DenseSet<const BasicBlock*> observing = sites.blocks();
  const DenseMap<const BasicBlock*, unsigned> index = point_index(points);
  const DataLayout& layout = f.getParent()->getDataLayout();
  SmallVector<LoopPlan, 8> plans;
  for (Loop* loop : analyses.loops().getLoopsInPreorder())
    if (auto plan = plan_loop(loop, points, index, observing, analyses, layout))
      plans.push_back(std::move(*plan));
  const SmallVector<LoopPlan, 4> chosen =
      choose_loops(f, choice, plans, sites, analyses.frequencies());

  DenseMap<std::pair<BasicBlock*, BasicBlock*>, Instruction*> placed;
  for (const LoopPlan& plan : chosen) {
    Tally tally{zeroed_slot(f, "kel.count"), plan.iv.step, plan.charge, plan.constant, {}};
    place_count_updates(plan, tally, points, placed, analyses);
    tallies.push_back(std::move(tally));
    for (unsigned block : plan.blocks) {
      points[block].charge = 0;
      points[block].constant = 0;
    }
  }
  drop_empty_points(points);
}

// ---------------------------------------------------------------------------------------------
// Chord counters
//
// A point's counter saves its prologue on every run (on stack slots: an add and a constant's
// move and xor, against one increment) and costs a zero at every entry and a fold at every site
// it reaches. Which sites a counter reaches does not depend on the other counters, so each is
// chosen on its own. The function then keeps its pending values in stack slots, which costs its
// other points the difference between a prologue on slots and one on registers: the counters
// must save that too.

bool place_chord_counters(Function& f, CounterChoice choice, SmallVectorImpl<ChargePoint>& points,
                          const Sites& sites, FunctionAnalyses& analyses,
                          SmallVectorImpl<Tally>& tallies) {
  if (choice == CounterChoice::None || points.empty()) return false;
  const Frequencies& frequencies = analyses.frequencies();
  SmallVector<bool, 32> counted(points.size(), choice == CounterChoice::Every);
  if (choice != CounterChoice::Every) {
    SmallVector<SmallVector<Instruction*, 4>, 32> marks;
    for (const ChargePoint& p : points)
      marks.push_back({p.before});
    const SiteReach reach(f, marks, sites);
    const Wide entries = frequencies.block(&f.getEntryBlock());
    Wide saved = 0, lost = 0;
    for (unsigned i = 0; i < points.size(); ++i) {
      const Wide runs = points[i].frequency;
      const Wide gain = Wide{kSlotPrologue - kIncrement} * runs;
      const Wide cost = Wide{kZeroAtEntry} * entries + fold_cost(i, sites, reach, frequencies);
      counted[i] = gain > cost;
      if (counted[i])
        saved += gain - cost;
      else
        lost += Wide{kSlotPrologue - kRegisterPrologue} * runs;
    }
    if (saved <= lost) return false;
  }

  SmallVector<ChargePoint, 32> kept;
  bool any = false;
  for (unsigned i = 0; i < points.size(); ++i) {
    if (!counted[i]) {
      kept.push_back(points[i]);
      continue;
    }
    Tally tally{zeroed_slot(f, "kel.counter"), 1, points[i].charge, points[i].constant, {}};
    IRBuilder<> b(points[i].before);
    Value* runs = b.CreateLoad(b.getInt64Ty(), tally.slot);
    tally.updates.push_back(b.CreateStore(b.CreateAdd(runs, b.getInt64(1)), tally.slot));
    tallies.push_back(std::move(tally));
    any = true;
  }
  points.assign(kept.begin(), kept.end());
  return any;
}

} // namespace kel::meter
