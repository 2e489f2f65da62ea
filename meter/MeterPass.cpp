// kel-meter: the LLVM pass plugin that meters module code.
//
// Every block with a body of its own is charged its instruction count and folds its signature
// constant into the thread's pending signature; every normal return calls __commit_tls as its
// last step. Two forms produce the same committed figures:
//
//   rmw       the block prologue itself: two read-modify-writes of the thread-local counters
//             at the start of every charged block.
//   register  (default) the pending charge and signature of the running function live in two
//             locals, promoted to SSA values inside the pass. They are added into the
//             thread-local counters only where another commit could read them: before every
//             call or invoke that may run code (LLVM intrinsics that never call back do not),
//             before `resume`, and before every return, which then calls __commit_tls. Between
//             two such points nothing reads the thread-local counters, so the figures of every
//             commit, and the moment and outcome of every fuel check, are those of the prologue.
//             For the same reason figures may move between the blocks of a stretch without
//             flush points (into a dominator, along edges) as long as every flush adds the
//             same sums; the thread-local counters never hold anything else.
//
// The pass runs once per translation unit, last in the optimisation pipeline and at -O0 too,
// and is registered as `kel-meter` (`kel-meter<rmw>`, `kel-meter<register>`) for opt.
#include "meter/block_constants.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/BranchProbabilityInfo.h"
#include "llvm/Analysis/InstructionSimplify.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/PassPlugin.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/PromoteMemToReg.h"

#include <algorithm>
#include <string>

using namespace llvm;

namespace {

// ---------------------------------------------------------------------------------------------
// Options and skip rules

enum class MeterForm { Register, ReadModifyWrite };

// From clang the plugin must also be loaded with -fplugin= so that these are known when -mllvm
// is parsed: clang++ -fplugin=kel-meter.so -fpass-plugin=kel-meter.so -mllvm -kel-meter-form=rmw
cl::opt<MeterForm>
    FormOption("kel-meter-form", cl::desc("how kel-meter places the block charges"),
               cl::values(clEnumValN(MeterForm::Register, "register",
                                     "pending charges in registers, added at calls and returns"),
                          clEnumValN(MeterForm::ReadModifyWrite, "rmw",
                                     "two thread-local read-modify-writes in every charged block")),
               cl::init(MeterForm::Register));

cl::opt<std::string>
    ListingOption("kel-meter-listing",
                  cl::desc("directory that receives one listing per translation unit: a line per "
                           "metered function with its block count and total charge"),
                  cl::init(""));

struct MeterOptions {
  MeterForm form = MeterForm::Register;
  std::string listing_dir;
};

MeterOptions options_from_command_line() {
  MeterOptions o;
  o.form = FormOption;
  o.listing_dir = ListingOption;
  return o;
}

constexpr const char* commit_name = "__commit_tls";
constexpr const char* check_name = "__check_fuel";
constexpr const char* fuel_name = "__thread_local_fuel_used";
constexpr const char* signature_name = "__thread_local_runtime_signature";

// The runtime routines are what the instrumentation calls; a body emitted elsewhere
// (available_externally) is not this unit's code; a naked function has no room for a prologue.
bool should_meter(const Function& f) {
  if (f.isDeclaration() || f.hasAvailableExternallyLinkage()) return false;
  if (f.getName() == commit_name || f.getName() == check_name) return false;
  if (f.hasFnAttribute(Attribute::Naked)) return false;
  return true;
}

// Instructions that cost nothing: they produce no machine code of their own.
bool is_free(const Instruction& inst) {
  if (isa<PHINode>(inst) || isa<DbgInfoIntrinsic>(inst)) return true;
  if (const auto* intrinsic = dyn_cast<IntrinsicInst>(&inst))
    return intrinsic->isLifetimeStartOrEnd();
  return false;
}

// A block's charge: its instructions, terminator included. A block that holds only its
// terminator carries no charge and no constant.
std::uint64_t block_charge(const BasicBlock& block) {
  std::uint64_t n = 0;
  for (const Instruction& inst : block)
    if (!is_free(inst)) ++n;
  return n > 1 ? n : 0;
}

// Calls after which another commit may run. LLVM intrinsics never call back into the module,
// except the few that wrap a call of their own.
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
  return true;
}

// ---------------------------------------------------------------------------------------------
// Instrumentation of one function

struct FunctionFigures {
  unsigned blocks = 0;
  unsigned charged_blocks = 0;
  std::uint64_t total_charge = 0;
};

class FunctionMeter {
public:
  FunctionMeter(Function& f, MeterForm form, GlobalVariable* fuel, GlobalVariable* signature,
                FunctionCallee commit)
      : f_(f), form_(form), fuel_(fuel), signature_(signature), commit_(commit),
        i64_(Type::getInt64Ty(f.getContext())) {}

  FunctionFigures run();

private:
  // Where a block's prologue goes (before its first real instruction) and what it adds.
  struct Prologue {
    Instruction* before;
    std::uint64_t charge;
    std::uint64_t constant;
  };
  // Adds `pending` into the thread-local counter `counter` (add for fuel, xor for signature).
  struct Flush {
    LoadInst* load;
    BinaryOperator* op;
    StoreInst* store;
  };

  void add_to_counter(IRBuilder<>& b, GlobalVariable* counter, Instruction::BinaryOps opcode,
                      Value* amount, SmallVectorImpl<Flush>* flushes);
  void commit_before(Instruction* ret);
  void instrument_in_place(ArrayRef<Prologue> prologues, ArrayRef<Instruction*> returns);
  void merge_control_equivalent(SmallVectorImpl<Prologue>& prologues,
                                ArrayRef<Instruction*> flush_points,
                                ArrayRef<Instruction*> returns);
  void move_charges_along_edges(SmallVectorImpl<Prologue>& prologues,
                                ArrayRef<Instruction*> flush_points,
                                ArrayRef<Instruction*> returns);
  void instrument_in_registers(ArrayRef<Prologue> prologues, ArrayRef<Instruction*> flush_points,
                               ArrayRef<Instruction*> returns);

  Function& f_;
  MeterForm form_;
  GlobalVariable* fuel_;
  GlobalVariable* signature_;
  FunctionCallee commit_;
  Type* i64_;
};

void FunctionMeter::add_to_counter(IRBuilder<>& b, GlobalVariable* counter,
                                   Instruction::BinaryOps opcode, Value* amount,
                                   SmallVectorImpl<Flush>* flushes) {
  LoadInst* load = b.CreateAlignedLoad(i64_, counter, Align(8));
  auto* op = cast<BinaryOperator>(b.Insert(BinaryOperator::Create(opcode, load, amount)));
  StoreInst* store = b.CreateAlignedStore(op, counter, Align(8));
  if (flushes) flushes->push_back({load, op, store});
}

void FunctionMeter::commit_before(Instruction* ret) {
  IRBuilder<> b(ret);
  CallInst* call = b.CreateCall(commit_);
  // __commit_tls touches no local of the caller.
  call->setTailCall();
}

void FunctionMeter::instrument_in_place(ArrayRef<Prologue> prologues,
                                        ArrayRef<Instruction*> returns) {
  for (const Prologue& p : prologues) {
    IRBuilder<> b(p.before);
    add_to_counter(b, fuel_, Instruction::Add, ConstantInt::get(i64_, p.charge), nullptr);
    add_to_counter(b, signature_, Instruction::Xor, ConstantInt::get(i64_, p.constant), nullptr);
  }
  for (Instruction* ret : returns)
    commit_before(ret);
}

void FunctionMeter::instrument_in_registers(ArrayRef<Prologue> prologues,
                                            ArrayRef<Instruction*> flush_points,
                                            ArrayRef<Instruction*> returns) {
  BasicBlock& entry = f_.getEntryBlock();
  IRBuilder<> at_entry(&entry, entry.begin());
  AllocaInst* pending_fuel = at_entry.CreateAlloca(i64_, nullptr, "kel.pending.fuel");
  AllocaInst* pending_signature = at_entry.CreateAlloca(i64_, nullptr, "kel.pending.signature");
  Constant* zero = ConstantInt::get(i64_, 0);
  at_entry.CreateStore(zero, pending_fuel);
  at_entry.CreateStore(zero, pending_signature);

  // The prologues' arithmetic, folded once the pending values are SSA values.
  SmallVector<Instruction*, 32> arithmetic;
  for (const Prologue& p : prologues) {
    IRBuilder<> b(p.before);
    Value* fuel = b.CreateLoad(i64_, pending_fuel);
    auto* fuel_sum = cast<Instruction>(
        b.Insert(BinaryOperator::CreateAdd(fuel, ConstantInt::get(i64_, p.charge))));
    b.CreateStore(fuel_sum, pending_fuel);
    Value* sig = b.CreateLoad(i64_, pending_signature);
    auto* sig_sum = cast<Instruction>(
        b.Insert(BinaryOperator::CreateXor(sig, ConstantInt::get(i64_, p.constant))));
    b.CreateStore(sig_sum, pending_signature);
    arithmetic.push_back(fuel_sum);
    arithmetic.push_back(sig_sum);
  }

  SmallVector<Flush, 32> flushes;
  auto flush_before = [&](Instruction* at) {
    IRBuilder<> b(at);
    add_to_counter(b, fuel_, Instruction::Add, b.CreateLoad(i64_, pending_fuel), &flushes);
    add_to_counter(b, signature_, Instruction::Xor, b.CreateLoad(i64_, pending_signature),
                   &flushes);
    b.CreateStore(zero, pending_fuel);
    b.CreateStore(zero, pending_signature);
  };
  for (Instruction* at : flush_points)
    flush_before(at);
  for (Instruction* ret : returns) {
    flush_before(ret);
    commit_before(ret);
  }

  DominatorTree dominators(f_);
  PromoteMemToReg({pending_fuel, pending_signature}, dominators);

  // Fold what became constant (the entry block's sums, a flush right after another) through
  // the PHIs that promotion made. Every user of these values is instrumentation.
  const DataLayout& layout = f_.getParent()->getDataLayout();
  // The flushes' own additions stay: they are dropped whole below when they add nothing.
  SmallPtrSet<Instruction*, 32> foldable(arithmetic.begin(), arithmetic.end());
  SmallVector<Instruction*, 64> work(arithmetic.begin(), arithmetic.end());
  for (const Flush& flush : flushes)
    if (auto* phi = dyn_cast<PHINode>(flush.op->getOperand(1))) work.push_back(phi);
  while (!work.empty()) {
    Instruction* inst = work.pop_back_val();
    if (!isa<PHINode>(inst) && !foldable.contains(inst)) continue;
    Value* simpler = SimplifyInstruction(inst, SimplifyQuery(layout));
    if (simpler == nullptr) continue;
    for (User* user : inst->users())
      if (auto* user_inst = dyn_cast<Instruction>(user)) work.push_back(user_inst);
    inst->replaceAllUsesWith(simpler);
    foldable.erase(inst);
    work.erase(std::remove(work.begin(), work.end(), inst), work.end());
    inst->eraseFromParent();
  }

  // A flush of nothing adds nothing: drop it.
  for (const Flush& flush : flushes) {
    auto* amount = dyn_cast<ConstantInt>(flush.op->getOperand(1));
    if (amount == nullptr || !amount->isZero()) continue;
    flush.store->eraseFromParent();
    flush.op->eraseFromParent();
    flush.load->eraseFromParent();
  }
}

FunctionFigures FunctionMeter::run() {
  FunctionFigures figures;
  SmallVector<Prologue, 32> prologues;
  SmallVector<Instruction*, 32> flush_points;
  SmallVector<Instruction*, 8> returns;

  // Everything is measured before anything is inserted: charges count the code as it stands.
  std::uint64_t position = 0;
  for (BasicBlock& block : f_) {
    ++figures.blocks;
    std::uint64_t charge = block_charge(block);
    auto first = block.getFirstInsertionPt();
    if (charge != 0 && first != block.end()) {
      prologues.push_back(
          {&*first, charge,
           kel::meter::block_constant({f_.getName().data(), f_.getName().size()}, position)});
      ++figures.charged_blocks;
      figures.total_charge += charge;
    }
    ++position;
    for (Instruction& inst : block) {
      if (auto* call = dyn_cast<CallBase>(&inst)) {
        if (may_run_code(*call)) flush_points.push_back(&inst);
      } else if (isa<ReturnInst>(inst)) {
        returns.push_back(&inst);
      } else if (isa<ResumeInst>(inst)) {
        flush_points.push_back(&inst);
      } else if (auto* cleanup = dyn_cast<CleanupReturnInst>(&inst)) {
        if (cleanup->unwindsToCaller()) flush_points.push_back(&inst);
      }
    }
  }

  if (form_ == MeterForm::ReadModifyWrite) {
    instrument_in_place(prologues, returns);
  } else {
    merge_control_equivalent(prologues, flush_points, returns);
    move_charges_along_edges(prologues, flush_points, returns);
    instrument_in_registers(prologues, flush_points, returns);
  }
  return figures;
}

// In the register form only the pending values at flush points are observed. A block J that
// runs exactly once each time an earlier block H runs, with nothing that flushes from the start
// of H to the start of J, can have its figures added at the start of H: every flush sees the
// same sums. That holds when H is J's (transitive) immediate dominator in the same loop, H
// holds no flush point, and every path from H leads through branches without flush points to
// J, never back to H. Blocks are taken in dominator-tree order, so chains fold into one add.
void FunctionMeter::merge_control_equivalent(SmallVectorImpl<Prologue>& prologues,
                                             ArrayRef<Instruction*> flush_points,
                                             ArrayRef<Instruction*> returns) {
  DenseSet<const BasicBlock*> flushing;
  for (Instruction* inst : flush_points)
    flushing.insert(inst->getParent());
  for (Instruction* inst : returns)
    flushing.insert(inst->getParent());
  DenseMap<const BasicBlock*, unsigned> index;
  for (unsigned i = 0; i < prologues.size(); ++i)
    index[prologues[i].before->getParent()] = i;

  DominatorTree dominators(f_);
  LoopInfo loops(dominators);
  constexpr unsigned region_limit = 32;

  // Every path from the successors of `from` reaches `to` through at most region_limit blocks
  // that end in plain branches and hold no flush point, without coming back to `from`.
  auto leads_only_to = [&](BasicBlock* from, BasicBlock* to) {
    SmallPtrSet<BasicBlock*, 16> seen;
    SmallVector<BasicBlock*, 16> work(succ_begin(from), succ_end(from));
    while (!work.empty()) {
      BasicBlock* block = work.pop_back_val();
      if (block == to || !seen.insert(block).second) continue;
      if (block == from || flushing.contains(block) || seen.size() > region_limit) return false;
      const Instruction* end = block->getTerminator();
      if (!isa<BranchInst>(end) && !isa<SwitchInst>(end)) return false;
      work.append(succ_begin(block), succ_end(block));
    }
    return true;
  };

  DenseMap<const BasicBlock*, BasicBlock*> host;
  for (DomTreeNode* node : depth_first(dominators.getRootNode())) {
    BasicBlock* block = node->getBlock();
    auto own = index.find(block);
    if (own == index.end() || node->getIDom() == nullptr) continue;
    BasicBlock* parent = node->getIDom()->getBlock();
    BasicBlock* into = host.lookup(parent);
    if (into == nullptr) into = parent;
    auto target = index.find(into);
    if (target == index.end() || flushing.contains(into)) continue;
    if (loops.getLoopFor(into) != loops.getLoopFor(block)) continue;
    const Instruction* end = into->getTerminator();
    if (!isa<BranchInst>(end) && !isa<SwitchInst>(end)) continue;
    if (!leads_only_to(into, block)) continue;
    Prologue& merged = prologues[target->second];
    merged.charge += prologues[own->second].charge;
    merged.constant ^= prologues[own->second].constant;
    prologues[own->second].charge = 0;
    prologues[own->second].constant = 0;
    host[block] = into;
  }
  prologues.erase(
      std::remove_if(prologues.begin(), prologues.end(),
                     [](const Prologue& p) { return p.charge == 0 && p.constant == 0; }),
      prologues.end());
}

// In the register form the figures may also move along the edges of the control flow. Give
// every block X a potential p(X) and let a block S, entered from P, add c(S) + p(S) - p(P) in
// place of its own figures c(S) (at function entry p(P) is 0). Along any path the additions
// telescope: after the prologue of X the pending values differ from the per-block sums by
// exactly p(X) (a flush sets both to 0 in a block of potential 0), so with p = 0 on every
// block that holds a flush point or a return, and on every block that ends in anything but a
// plain branch or switch, every flush adds the per-block sums, however negative the pending
// values may run in between, and __commit_tls tests the same thread-local values. (The signature
// works alike, with XOR for both + and -.) An amount is placed in S itself, so all predecessors of
// S must share one potential: they form one class below. A critical edge out of a conditional
// branch is a node of its own, split only if its amount is not zero, so that a loop exit does not
// tie the loop's blocks into one class. The potentials make the amounts of the most frequent blocks
// zero: a maximum spanning forest over the classes, one edge per block weighted by its estimated
// frequency, the observing classes tied to a root of potential 0. A block with no place for a
// prologue leaves the function as it was.
void FunctionMeter::move_charges_along_edges(SmallVectorImpl<Prologue>& prologues,
                                             ArrayRef<Instruction*> flush_points,
                                             ArrayRef<Instruction*> returns) {
  // Nodes: the blocks in function order, then the critical edges that may be split.
  struct Node {
    BasicBlock* block;  // the block, or the source of the edge
    unsigned successor; // for an edge: its successor index in the source's terminator
    bool is_edge;
    std::uint64_t charge = 0, constant = 0, frequency = 0;
    SmallVector<unsigned, 4> predecessors;
  };
  DominatorTree dominators(f_);
  LoopInfo loops(dominators);
  BranchProbabilityInfo probabilities(f_, loops);
  BlockFrequencyInfo frequencies(f_, probabilities, loops);

  SmallVector<Node, 64> nodes;
  DenseMap<const BasicBlock*, unsigned> block_node;
  for (BasicBlock& block : f_) {
    block_node[&block] = nodes.size();
    nodes.emplace_back();
    nodes.back().block = &block;
    nodes.back().frequency = frequencies.getBlockFreq(&block).getFrequency();
  }
  for (const Prologue& p : prologues) {
    Node& node = nodes[block_node[p.before->getParent()]];
    node.charge = p.charge;
    node.constant = p.constant;
  }
  const unsigned block_count = nodes.size();
  for (unsigned i = 0; i < block_count; ++i) {
    BasicBlock* from = nodes[i].block;
    auto* branch = dyn_cast<BranchInst>(from->getTerminator());
    bool two_ways =
        branch && branch->isConditional() && branch->getSuccessor(0) != branch->getSuccessor(1);
    for (unsigned s = 0; s < from->getTerminator()->getNumSuccessors(); ++s) {
      BasicBlock* to = from->getTerminator()->getSuccessor(s);
      if (two_ways && !to->isEHPad() && !to->hasNPredecessors(1)) {
        Node edge;
        edge.block = from;
        edge.successor = s;
        edge.is_edge = true;
        edge.frequency =
            (frequencies.getBlockFreq(from) * probabilities.getEdgeProbability(from, s))
                .getFrequency();
        edge.predecessors.push_back(i);
        nodes[block_node[to]].predecessors.push_back(nodes.size());
        nodes.push_back(std::move(edge));
      } else {
        nodes[block_node[to]].predecessors.push_back(i);
      }
    }
  }
  const unsigned root = nodes.size();

  // Classes of nodes that share a potential: the predecessors of each node.
  SmallVector<unsigned, 64> leader(root + 1);
  for (unsigned i = 0; i <= root; ++i)
    leader[i] = i;
  auto find = [&](unsigned x) {
    while (leader[x] != x)
      x = leader[x] = leader[leader[x]];
    return x;
  };
  for (const Node& node : nodes)
    for (unsigned p : node.predecessors)
      leader[find(p)] = find(node.predecessors.front());
  SmallVector<unsigned, 64> class_of(root + 1);
  for (unsigned i = 0; i <= root; ++i)
    class_of[i] = find(i);
  auto entered_from = [&](const Node& node) {
    return node.predecessors.empty() ? root : class_of[node.predecessors.front()];
  };

  // The forest: a tree link fixes p(to) from p(from); a node's own link makes its amount 0.
  struct Link {
    unsigned from, to;
    std::uint64_t charge, constant; // p(to) = p(from) - charge, and alike for the signature
  };
  SmallVector<Link, 64> tree;
  for (unsigned i = 0; i <= root; ++i)
    leader[i] = i;
  auto join = [&](const Link& link) {
    unsigned a = find(link.from), b = find(link.to);
    if (a == b) return;
    leader[a] = b;
    tree.push_back(link);
  };
  DenseSet<const BasicBlock*> observing;
  for (Instruction* inst : flush_points)
    observing.insert(inst->getParent());
  for (Instruction* inst : returns)
    observing.insert(inst->getParent());
  for (unsigned i = 0; i < block_count; ++i) {
    const Instruction* end = nodes[i].block->getTerminator();
    if (observing.contains(nodes[i].block) || (!isa<BranchInst>(end) && !isa<SwitchInst>(end)))
      join({root, class_of[i], 0, 0});
  }
  SmallVector<unsigned, 64> order;
  for (unsigned i = 0; i < root; ++i)
    order.push_back(i);
  // A split edge costs a jump besides its amount: it counts one and a half times a block (the
  // best of the weights tried on the solver's search), and wins ties.
  auto weight = [&](unsigned i) {
    return static_cast<unsigned __int128>(nodes[i].frequency) * (nodes[i].is_edge ? 3 : 2);
  };
  std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
    if (weight(a) != weight(b)) return weight(a) > weight(b);
    return nodes[a].is_edge && !nodes[b].is_edge;
  });
  for (unsigned i : order)
    join({entered_from(nodes[i]), class_of[i], nodes[i].charge, nodes[i].constant});

  // Potentials, from the root outwards; a tree without the root starts from 0 anywhere.
  SmallVector<std::uint64_t, 64> fuel(root + 1, 0), signature(root + 1, 0);
  SmallVector<bool, 64> known(root + 1, false);
  SmallVector<SmallVector<unsigned, 2>, 64> around(root + 1);
  for (unsigned l = 0; l < tree.size(); ++l) {
    around[tree[l].from].push_back(l);
    around[tree[l].to].push_back(l);
  }
  auto spread = [&](unsigned start) {
    known[start] = true;
    SmallVector<unsigned, 16> work{start};
    while (!work.empty()) {
      unsigned at = work.pop_back_val();
      for (unsigned l : around[at]) {
        const Link& link = tree[l];
        unsigned other = link.from == at ? link.to : link.from;
        if (known[other]) continue;
        known[other] = true;
        if (other == link.to) {
          fuel[other] = fuel[at] - link.charge;
          signature[other] = signature[at] ^ link.constant;
        } else {
          fuel[other] = fuel[at] + link.charge;
          signature[other] = signature[at] ^ link.constant;
        }
        work.push_back(other);
      }
    }
  };
  spread(root);
  for (unsigned i = 0; i < root; ++i)
    if (!known[class_of[i]]) spread(class_of[i]);

  // Each node's amount: c(S) + p(S) - p(P).
  SmallVector<std::pair<std::uint64_t, std::uint64_t>, 64> amount(root);
  for (unsigned i = 0; i < root; ++i) {
    unsigned from = entered_from(nodes[i]);
    amount[i] = {nodes[i].charge + fuel[class_of[i]] - fuel[from],
                 nodes[i].constant ^ signature[class_of[i]] ^ signature[from]};
    bool placed = amount[i].first != 0 || amount[i].second != 0;
    if (placed && !nodes[i].is_edge &&
        nodes[i].block->getFirstInsertionPt() == nodes[i].block->end())
      return;
  }

  SmallVector<Prologue, 32> moved;
  for (unsigned i = 0; i < root; ++i) {
    if (amount[i].first == 0 && amount[i].second == 0) continue;
    Instruction* before;
    if (nodes[i].is_edge) {
      BasicBlock* split = SplitCriticalEdge(nodes[i].block->getTerminator(), nodes[i].successor);
      if (split == nullptr) report_fatal_error("kel-meter: cannot split a critical edge");
      before = split->getTerminator();
    } else {
      before = &*nodes[i].block->getFirstInsertionPt();
    }
    moved.push_back({before, amount[i].first, amount[i].second});
  }
  prologues.assign(moved.begin(), moved.end());
}

// ---------------------------------------------------------------------------------------------
// The module pass

const CallInst* find_musttail(const Function& f) {
  for (const BasicBlock& block : f)
    for (const Instruction& inst : block)
      if (const auto* call = dyn_cast<CallInst>(&inst))
        if (call->isMustTailCall()) return call;
  return nullptr;
}

GlobalVariable* thread_counter(Module& m, StringRef name) {
  auto* counter = cast<GlobalVariable>(m.getOrInsertGlobal(name, Type::getInt64Ty(m.getContext())));
  if (counter->isDeclaration()) {
    counter->setThreadLocalMode(GlobalValue::InitialExecTLSModel);
    counter->setVisibility(GlobalValue::HiddenVisibility);
    counter->setDSOLocal(true);
  }
  return counter;
}

void write_listing(const Module& m, const std::string& dir, MeterForm form,
                   const SmallVectorImpl<std::pair<StringRef, FunctionFigures>>& rows) {
  std::string file_name = m.getModuleIdentifier();
  for (char& c : file_name)
    if (!isAlnum(c) && c != '.' && c != '-' && c != '_') c = '_';
  SmallString<256> path(dir);
  sys::path::append(path, file_name + ".meter");
  std::error_code error;
  raw_fd_ostream out(path, error, sys::fs::OF_Text);
  if (error) {
    m.getContext().emitError("kel-meter: cannot write listing " + path + ": " + error.message());
    return;
  }
  for (const auto& [name, figures] : rows)
    out << name << " blocks=" << figures.blocks << " charged=" << figures.charged_blocks
        << " charge=" << figures.total_charge
        << " form=" << (form == MeterForm::Register ? "register" : "rmw") << "\n";
}

class MeterPass : public PassInfoMixin<MeterPass> {
public:
  explicit MeterPass(MeterOptions options) : options_(std::move(options)) {}

  PreservedAnalyses run(Module& m, ModuleAnalysisManager&) {
    SmallVector<Function*, 64> functions;
    for (Function& f : m)
      if (should_meter(f)) functions.push_back(&f);

    LLVMContext& context = m.getContext();
    GlobalVariable* fuel = thread_counter(m, fuel_name);
    GlobalVariable* signature = thread_counter(m, signature_name);
    FunctionCallee commit = m.getOrInsertFunction(commit_name, Type::getVoidTy(context));
    if (auto* callee = dyn_cast<Function>(commit.getCallee()); callee && callee->isDeclaration()) {
      callee->setVisibility(GlobalValue::HiddenVisibility);
      callee->setDSOLocal(true);
      callee->addFnAttr(Attribute::NoUnwind);
    }

    SmallVector<std::pair<StringRef, FunctionFigures>, 64> rows;
    for (Function* f : functions) {
      if (const CallInst* call = find_musttail(*f)) {
        context.diagnose(DiagnosticInfoUnsupported(
            *f, "kel-meter: a musttail call leaves no room for the commit after it",
            call->getDebugLoc()));
        continue;
      }
      rows.emplace_back(f->getName(),
                        FunctionMeter(*f, options_.form, fuel, signature, commit).run());
    }
    if (!options_.listing_dir.empty()) write_listing(m, options_.listing_dir, options_.form, rows);
    return rows.empty() ? PreservedAnalyses::all() : PreservedAnalyses::none();
  }

  // Runs at -O0 too, where every function is optnone.
  static bool isRequired() { return true; }

private:
  MeterOptions options_;
};

// `kel-meter`, `kel-meter<rmw>` or `kel-meter<register>`; the parameter overrides the option.
bool parse_pipeline_name(StringRef name, MeterOptions& options) {
  options = options_from_command_line();
  if (name == "kel-meter") return true;
  if (!name.consume_front("kel-meter<") || !name.consume_back(">")) return false;
  if (name == "rmw") {
    options.form = MeterForm::ReadModifyWrite;
    return true;
  }
  if (name == "register") {
    options.form = MeterForm::Register;
    return true;
  }
  return false;
}

void register_callbacks(PassBuilder& builder) {
  builder.registerOptimizerLastEPCallback([](ModulePassManager& passes, OptimizationLevel) {
    passes.addPass(MeterPass(options_from_command_line()));
  });
  builder.registerPipelineParsingCallback(
      [](StringRef name, ModulePassManager& passes, ArrayRef<PassBuilder::PipelineElement>) {
        MeterOptions options;
        if (!parse_pipeline_name(name, options)) return false;
        passes.addPass(MeterPass(std::move(options)));
        return true;
      });
}

} // namespace

extern "C" LLVM_ATTRIBUTE_WEAK PassPluginLibraryInfo llvmGetPassPluginInfo() {
  return {LLVM_PLUGIN_API_VERSION, "kel-meter", "1.0", register_callbacks};
}
