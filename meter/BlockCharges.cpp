/*
 * Takes stock of a function before it is metered: which blocks carry a charge, which instructions
 * are sites, and a hash of its shape. The measuring pass first gives each block its index, since
 * both the hash and the block constants are built on that number, then walks the blocks once more
 * for charges and sites. The same instruction count feeds charges and hash, so a change to what is
 * free alters both. The remaining functions are stateless tests on a function, a call or an edge.
 */
#include "meter/BlockCharges.h"

#include "runtime/include/kel/runtime/abi.h"

#include "llvm/IR/CFG.h"
#include "llvm/IR/IntrinsicInst.h"

using namespace llvm;

namespace kel::meter {
namespace {

// Instructions that cost nothing: they produce no machine code of their own.
bool is_free(const Instruction& inst) {
  if (isa<PHINode>(inst) || isa<DbgInfoIntrinsic>(inst)) return true;
  // Marked instructions are skipped whatever their opcode, so they change neither a charge nor the
  // fingerprint.
  if (inst.getMetadata(kInsertedMetadata) != nullptr) return true;
  if (const auto* intrinsic = dyn_cast<IntrinsicInst>(&inst))
    return intrinsic->isLifetimeStartOrEnd();
  return false;
}

std::uint64_t instruction_count(const BasicBlock& block) {
  std::uint64_t n = 0;
  for (const Instruction& inst : block)
    if (!is_free(inst)) ++n;
  return n;
}

// A block's charge: its instructions, terminator included. A block that holds only its
// terminator carries no charge and no constant.
std::uint64_t block_charge(const BasicBlock& block) {
  const std::uint64_t n = instruction_count(block);
  // With a PHI, an add and a branch, n is 2 and the charge is 2; with the branch alone, n is 1 and
  // the charge is 0.
  return n > 1 ? n : 0;
}

bool is_site_of_its_own(Instruction& inst) {
  if (auto* call = dyn_cast<CallBase>(&inst)) return may_run_code(*call);
  if (isa<ResumeInst>(inst)) return true;
  // A cleanup that unwinds to a block of this function stays inside it, so only one that leaves
  // for the caller counts, as a resume does.
  if (auto* cleanup = dyn_cast<CleanupReturnInst>(&inst)) return cleanup->unwindsToCaller();
  return false;
}

// Each block's instruction count and successors, by position, mixed into one word.
std::uint64_t fingerprint_of(const Function& f, const DenseMap<const BasicBlock*, unsigned>& at) {
  std::uint64_t h = kel::abi::name_hash({f.getName().data(), f.getName().size()});
  for (const BasicBlock& block : f) {
    h = kel::abi::mix64(h ^ instruction_count(block));
    const Instruction* end = block.getTerminator();
    const unsigned successors = end != nullptr ? end->getNumSuccessors() : 0;
    h = kel::abi::mix64(h ^ (std::uint64_t{successors} << 32));
    // Successors are mixed in terminator order, so swapping the two targets of a branch counts as
    // a change. The map must already hold every block: a lookup that misses yields 0, the entry
    // block's position.
    for (unsigned s = 0; s < successors; ++s)
      h = kel::abi::mix64(h ^ at.lookup(end->getSuccessor(s)));
  }
  return h;
}

} // namespace

DenseSet<const BasicBlock*> Sites::blocks() const {
  DenseSet<const BasicBlock*> blocks;
  for (Instruction* inst : flushes)
    blocks.insert(inst->getParent());
  for (Instruction* inst : returns)
    blocks.insert(inst->getParent());
  return blocks;
}

bool should_meter(const Function& f) {
  if (f.isDeclaration() || f.hasAvailableExternallyLinkage()) return false;
  if (f.hasFnAttribute(kMeteredAttribute)) return false;
  for (std::string_view routine : kel::abi::kRoutines)
    if (f.getName() == StringRef(routine)) return false;
  // A naked function has no compiler-made prologue or frame for added code to rely on.
  if (f.hasFnAttribute(Attribute::Naked)) return false;
  return true;
}

// LLVM intrinsics never call back into the module, except the few that wrap a call of their
// own; inline assembly does not either.
bool may_run_code(const CallBase& call) {
  if (call.isInlineAsm()) return false;
  if (const auto* intrinsic = dyn_cast<IntrinsicInst>(&call)) {
    switch (intrinsic->getIntrinsicID()) {
    case Intrinsic::experimental_gc_statepoint:
    case Intrinsic::experimental_patchpoint_void:
    case Intrinsic::experimental_patchpoint_i64:
      return true;
    default:
      return false;
    }
  }
  // Any other call counts, direct or indirect, without a look at its callee.
  return true;
}

bool is_counted_edge(const BasicBlock* from, unsigned successor) {
  const Instruction* end = from->getTerminator();
  if (!isa<BranchInst>(end) && !isa<SwitchInst>(end)) return false;
  const BasicBlock* to = end->getSuccessor(successor);
  // Predecessors are counted per edge, so two switch cases from one block to the same target make
  // two.
  if (to->isEHPad() || to->hasNPredecessors(1)) return false;
  // The edge is conditional only if some successor differs: for a switch to A, B, B both edges to
  // B pass, while a branch with both ways to B fails.
  for (unsigned s = 0; s < end->getNumSuccessors(); ++s)
    if (end->getSuccessor(s) != to) return true;
  return false;
}

MeasuredFunction measure(Function& f) {
  MeasuredFunction m;
  DenseMap<const BasicBlock*, unsigned> position;
  for (BasicBlock& block : f) {
    position[&block] = m.blocks.size();
    m.blocks.push_back(&block);
  }
  m.fingerprint = fingerprint_of(f, position);
  const StringRef name = f.getName();
  for (BasicBlock* block : m.blocks) {
    ++m.figures.blocks;
    const std::uint64_t charge = block_charge(*block);
    auto first = block->getFirstInsertionPt();
    // No insertion point exists in a block such as one ending in a catchswitch, and the end
    // iterator must not be dereferenced.
    if (charge != 0 && first != block->end()) {
      m.points.push_back(
          {&*first, charge, kel::abi::block_constant({name.data(), name.size()}, position[block])});
      ++m.figures.charged_blocks;
      m.figures.total_charge += charge;
    }
    // Sites are gathered from uncharged blocks too: a block holding just a return has no point but
    // is still a site.
    for (Instruction& inst : *block) {
      if (isa<ReturnInst>(inst))
        m.sites.returns.push_back(&inst);
      else if (is_site_of_its_own(inst))
        m.sites.flushes.push_back(&inst);
    }
  }
  return m;
}

} // namespace kel::meter
