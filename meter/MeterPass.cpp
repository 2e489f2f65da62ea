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
#include "runtime/include/kel/runtime/abi.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/Triple.h"
#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/BranchProbabilityInfo.h"
#include "llvm/Analysis/InstructionSimplify.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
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

// Counted loops and parity bits pay where a function's flushes and returns are rare next to its
// hot loops' passes (the search with its step loop inlined: -26 and -37 instructions a step);
// in functions called once a step with loops of a few passes each (step and flip out of line)
// their conversions at every flush and return cost more than they save (+19 and +26), and the
// block frequency estimates cannot tell the two apart. So both are off unless asked for.
cl::opt<unsigned>
    CountedLoopsOption("kel-meter-counted-loops",
                       cl::desc("how many loops of a function, the hottest, the register form "
                                "charges by counting their passes (0: none; 3 served the search "
                                "with its step loop inlined)"),
                       cl::init(0));

cl::opt<unsigned> ParityBitsOption(
    "kel-meter-parity-bits",
    cl::desc("how many prologues of a function, the hottest, the register form lets toggle a "
             "parity bit in place of xoring their constant (at most 32; 0: none)"),
    cl::init(0));

cl::opt<bool> HoistedConstantsOption(
    "kel-meter-hoisted-constants",
    cl::desc("make the signature constants of prologues inside loops once, before the outermost "
             "loop, instead of moving them into a register on every pass"),
    cl::init(true));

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

StringRef name_of(std::string_view name) {
  return {name.data(), name.size()};
}

// What the pass inserts carries this metadata (an empty node), and every function that it has
// metered this attribute (its value: the form). Charges count the program's own instructions
// only, also where metered code was inlined into code that is metered later, and a function
// metered once is left alone: running the pass again changes nothing.
constexpr const char* kInsertedMetadata = "kel.meter";
constexpr const char* kMeteredAttribute = "kel-metered";

// The runtime routines are what the instrumentation calls; a body emitted elsewhere
// (available_externally) is not this unit's code; a naked function has no room for a prologue;
// a metered function is metered already.
bool should_meter(const Function& f) {
  if (f.isDeclaration() || f.hasAvailableExternallyLinkage()) return false;
  if (f.hasFnAttribute(kMeteredAttribute)) return false;
  for (std::string_view routine : kel::abi::kRoutines)
    if (f.getName() == name_of(routine)) return false;
  if (f.hasFnAttribute(Attribute::Naked)) return false;
  return true;
}

// Instructions that cost nothing: they produce no machine code of their own.
bool is_free(const Instruction& inst) {
  if (isa<PHINode>(inst) || isa<DbgInfoIntrinsic>(inst)) return true;
  if (inst.getMetadata(kInsertedMetadata) != nullptr) return true;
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
  if (const Function* callee = call.getCalledFunction();
      callee && callee->getName() == name_of(kel::abi::kFoldParity))
    return false;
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
        i64_(Type::getInt64Ty(f.getContext())) {
    Triple triple(f.getParent()->getTargetTriple());
    flush_in_assembly_ = triple.getArch() == Triple::x86_64 && triple.isOSBinFormatELF();
  }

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

  // The blocks whose flushes or returns read the pending values.
  static DenseSet<const BasicBlock*> observing_blocks(ArrayRef<Instruction*> flush_points,
                                                      ArrayRef<Instruction*> returns) {
    DenseSet<const BasicBlock*> blocks;
    for (Instruction* inst : flush_points)
      blocks.insert(inst->getParent());
    for (Instruction* inst : returns)
      blocks.insert(inst->getParent());
    return blocks;
  }
  // Each prologue's position in `prologues`, by its block.
  static DenseMap<const BasicBlock*, unsigned> prologue_index(ArrayRef<Prologue> prologues) {
    DenseMap<const BasicBlock*, unsigned> index;
    for (unsigned i = 0; i < prologues.size(); ++i)
      index[prologues[i].before->getParent()] = i;
    return index;
  }

  void add_to_counter(IRBuilder<>& b, GlobalVariable* counter, Instruction::BinaryOps opcode,
                      Value* amount, SmallVectorImpl<Flush>* flushes);
  CallInst* commit_before(Instruction* ret, Value* fuel, Value* signature);
  void flush_in_assembly(const Flush& flush);
  void instrument_in_place(ArrayRef<Prologue> prologues, ArrayRef<Instruction*> returns);
  void merge_control_equivalent(SmallVectorImpl<Prologue>& prologues,
                                ArrayRef<Instruction*> flush_points,
                                ArrayRef<Instruction*> returns);
  void count_loop_passes(SmallVectorImpl<Prologue>& prologues, ArrayRef<Instruction*> flush_points,
                         ArrayRef<Instruction*> returns);
  void move_charges_along_edges(SmallVectorImpl<Prologue>& prologues,
                                ArrayRef<Instruction*> flush_points,
                                ArrayRef<Instruction*> returns);
  void instrument_in_registers(ArrayRef<Prologue> prologues, ArrayRef<Instruction*> flush_points,
                               ArrayRef<Instruction*> returns);

  // A loop whose passes are charged from an induction variable: `count` (a local, promoted
  // with the pending values) gathers the variable's advance over the loop's passes since the
  // last flush; every flush adds (count / step) times the figures below.
  struct CountedLoop {
    AllocaInst* count;
    std::int64_t step;
    std::uint64_t charge;
    std::uint64_t constant;
  };

  Function& f_;
  MeterForm form_;
  SmallVector<CountedLoop, 8> counted_;
  GlobalVariable* fuel_;
  GlobalVariable* signature_;
  FunctionCallee commit_;
  Type* i64_;
  bool flush_in_assembly_ = false;
};

void FunctionMeter::add_to_counter(IRBuilder<>& b, GlobalVariable* counter,
                                   Instruction::BinaryOps opcode, Value* amount,
                                   SmallVectorImpl<Flush>* flushes) {
  LoadInst* load = b.CreateAlignedLoad(i64_, counter, Align(8));
  auto* op = cast<BinaryOperator>(b.Insert(BinaryOperator::Create(opcode, load, amount)));
  StoreInst* store = b.CreateAlignedStore(op, counter, Align(8));
  if (flushes) flushes->push_back({load, op, store});
}

CallInst* FunctionMeter::commit_before(Instruction* ret, Value* fuel, Value* signature) {
  IRBuilder<> b(ret);
  CallInst* call = b.CreateCall(commit_, {fuel, signature});
  // __commit_tls touches no local of the caller.
  call->setTailCall();
  return call;
}

void FunctionMeter::instrument_in_place(ArrayRef<Prologue> prologues,
                                        ArrayRef<Instruction*> returns) {
  for (const Prologue& p : prologues) {
    IRBuilder<> b(p.before);
    add_to_counter(b, fuel_, Instruction::Add, ConstantInt::get(i64_, p.charge), nullptr);
    add_to_counter(b, signature_, Instruction::Xor, ConstantInt::get(i64_, p.constant), nullptr);
  }
  Constant* zero = ConstantInt::get(i64_, 0);
  for (Instruction* ret : returns)
    commit_before(ret, zero, zero);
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

  // A 64-bit constant costs a move of its own before the xor. The hottest prologues instead
  // toggle one bit each of a third pending value, the parity, whose bits a flush or return
  // turns into their constants (__fold_parity: the xor of a table's entries over the set
  // bits). Flushes happen where the potentials are 0, so the folded parity is exactly what the
  // prologues would have xored. Bits 0..30 are immediates of one xor; the 32nd mask,
  // 0xffffffff80000000, is one too and stands for bit 31 (the fold reads bits 0..31 only).
  // The loops, for the parity's frequencies and the hoisted constants below (nothing here
  // changes the control flow).
  DominatorTree loop_dominators(f_);
  LoopInfo loops(loop_dominators);
  SmallVector<std::uint64_t, 32> parity_mask(prologues.size(), 0);
  SmallVector<std::uint64_t, 32> table;
  if (ParityBitsOption > 0) {
    BranchProbabilityInfo probabilities(f_, loops);
    BlockFrequencyInfo frequencies(f_, probabilities, loops);
    auto frequency = [&](const Instruction* at) {
      return static_cast<unsigned __int128>(
          frequencies.getBlockFreq(at->getParent()).getFrequency());
    };
    unsigned __int128 observed = 0;
    for (Instruction* at : flush_points)
      observed += frequency(at);
    for (Instruction* at : returns)
      observed += frequency(at);
    SmallVector<unsigned, 32> order;
    for (unsigned i = 0; i < prologues.size(); ++i)
      if (prologues[i].constant != 0) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
      return frequency(prologues[a].before) > frequency(prologues[b].before);
    });
    if (order.size() > std::min(32u, unsigned{ParityBitsOption}))
      order.resize(std::min(32u, unsigned{ParityBitsOption}));
    // A toggle saves one instruction over a constant's move and xor; a fold costs a call (about
    // ten instructions) and five a set bit, of which there are about half. A bit is worth it
    // when its prologue runs more often than 2.5 times the flushes and returns, and the parity
    // when what the bits save pays the calls too.
    unsigned __int128 saved = 0;
    unsigned bits = 0;
    for (unsigned i : order) {
      if (2 * frequency(prologues[i].before) <= 5 * observed) break;
      saved += frequency(prologues[i].before);
      ++bits;
    }
    if (2 * saved > observed * (20 + 5 * bits)) {
      order.resize(bits);
      for (unsigned i : order) {
        parity_mask[i] =
            table.size() < 31 ? std::uint64_t{1} << table.size() : 0xffffffff80000000ULL;
        table.push_back(prologues[i].constant);
      }
    }
  }
  AllocaInst* pending_parity = nullptr;
  GlobalVariable* parity_table = nullptr;
  if (!table.empty()) {
    pending_parity = at_entry.CreateAlloca(i64_, nullptr, "kel.pending.parity");
    at_entry.CreateStore(zero, pending_parity);
    table.resize(32, 0);
    parity_table = new GlobalVariable(
        *f_.getParent(), ArrayType::get(i64_, table.size()), true, GlobalValue::PrivateLinkage,
        ConstantDataArray::get(f_.getContext(), table), "kel.parity." + f_.getName());
    parity_table->setUnnamedAddr(GlobalValue::UnnamedAddr::Global);
  }

  // A 64-bit constant is an immediate only of a move, so a prologue's xor costs two instructions,
  // and the code generator rematerializes the move on every pass rather than keep the constant
  // in a register. Inside a loop the constant is made once, before the outermost loop, as a
  // value the code generator cannot see through (an empty assembly statement): the xor then
  // takes it from a register or from its spill slot, one instruction either way.
  DenseMap<std::pair<BasicBlock*, std::uint64_t>, Value*> hoisted;
  auto signature_constant = [&](std::uint64_t constant, Instruction* before) -> Value* {
    Constant* immediate = ConstantInt::get(i64_, constant);
    if (!HoistedConstantsOption || isInt<32>(static_cast<std::int64_t>(constant))) return immediate;
    Loop* loop = loops.getLoopFor(before->getParent());
    if (loop == nullptr) return immediate;
    while (loop->getParentLoop() != nullptr)
      loop = loop->getParentLoop();
    BasicBlock* preheader = loop->getLoopPreheader();
    if (preheader == nullptr) return immediate;
    auto [it, fresh] = hoisted.try_emplace({preheader, constant}, nullptr);
    if (fresh) {
      IRBuilder<> b(preheader->getTerminator());
      auto* type = FunctionType::get(i64_, {i64_}, false);
      it->second = b.CreateCall(InlineAsm::get(type, "", "=r,0", /*hasSideEffects=*/false),
                                {immediate}, "kel.constant");
    }
    return it->second;
  };

  // The prologues' arithmetic, folded once the pending values are SSA values.
  SmallVector<Instruction*, 32> arithmetic;
  SmallVector<Flush, 32> flushes;
  for (unsigned i = 0; i < prologues.size(); ++i) {
    const Prologue& p = prologues[i];
    IRBuilder<> b(p.before);
    Value* fuel = b.CreateLoad(i64_, pending_fuel);
    auto* fuel_sum = cast<Instruction>(
        b.Insert(BinaryOperator::CreateAdd(fuel, ConstantInt::get(i64_, p.charge))));
    b.CreateStore(fuel_sum, pending_fuel);
    arithmetic.push_back(fuel_sum);
    // With a parity, the prologues without a bit, the colder ones, xor their constants into the
    // thread-local signature right away: no pending signature is carried through the function,
    // and one more register stays the program's. (Nothing reads the thread-local signature
    // before the next flush, which then adds the rest.)
    if (parity_table != nullptr && parity_mask[i] == 0) {
      if (p.constant != 0)
        add_to_counter(b, signature_, Instruction::Xor, ConstantInt::get(i64_, p.constant),
                       &flushes);
      continue;
    }
    AllocaInst* into = parity_mask[i] != 0 ? pending_parity : pending_signature;
    Value* sig = b.CreateLoad(i64_, into);
    auto* sig_sum = cast<Instruction>(b.Insert(BinaryOperator::CreateXor(
        sig, parity_mask[i] != 0 ? ConstantInt::get(i64_, parity_mask[i])
                                 : signature_constant(p.constant, p.before))));
    b.CreateStore(sig_sum, into);
    arithmetic.push_back(sig_sum);
  }
  SmallVector<CallInst*, 16> folds;
  FunctionCallee fold_parity;
  if (parity_table != nullptr) {
    Module& m = *f_.getParent();
    fold_parity = m.getOrInsertFunction(name_of(kel::abi::kFoldParity), i64_, i64_,
                                        PointerType::getUnqual(i64_));
    if (auto* callee = dyn_cast<Function>(fold_parity.getCallee());
        callee && callee->isDeclaration()) {
      callee->setVisibility(GlobalValue::HiddenVisibility);
      callee->setDSOLocal(true);
      callee->addFnAttr(Attribute::NoUnwind);
      callee->addFnAttr(Attribute::ReadOnly);
      callee->addFnAttr(Attribute::WillReturn);
    }
  }
  // Before a flush or return: the parity's constants go into the pending signature.
  auto fold_before = [&](IRBuilder<>& b) {
    if (parity_table == nullptr) return;
    Value* first = b.CreateConstInBoundsGEP2_64(parity_table->getValueType(), parity_table, 0, 0);
    CallInst* folded = b.CreateCall(fold_parity, {b.CreateLoad(i64_, pending_parity), first});
    folds.push_back(folded);
    auto* sig = cast<Instruction>(b.CreateXor(b.CreateLoad(i64_, pending_signature), folded));
    b.CreateStore(sig, pending_signature);
    b.CreateStore(zero, pending_parity);
    arithmetic.push_back(sig);
  };

  // Before a flush or return, a counted loop's passes since the last one: its figures times
  // the passes go into the pending values, and the count starts again.
  auto realize = [&](IRBuilder<>& b, const CountedLoop& loop) {
    auto* passes = cast<Instruction>(
        b.CreateExactSDiv(b.CreateLoad(i64_, loop.count), ConstantInt::get(i64_, loop.step)));
    auto* times = cast<Instruction>(b.CreateMul(passes, ConstantInt::get(i64_, loop.charge)));
    auto* fuel = cast<Instruction>(b.CreateAdd(b.CreateLoad(i64_, pending_fuel), times));
    b.CreateStore(fuel, pending_fuel);
    auto* odd = cast<Instruction>(b.CreateTrunc(passes, b.getInt1Ty()));
    auto* constant =
        cast<Instruction>(b.CreateSelect(odd, ConstantInt::get(i64_, loop.constant), zero));
    auto* sig = cast<Instruction>(b.CreateXor(b.CreateLoad(i64_, pending_signature), constant));
    b.CreateStore(sig, pending_signature);
    b.CreateStore(zero, loop.count);
    for (Instruction* inst : {passes, times, fuel, odd, constant, sig})
      arithmetic.push_back(inst);
  };
  auto flush_before = [&](Instruction* at) {
    IRBuilder<> b(at);
    for (const CountedLoop& loop : counted_)
      realize(b, loop);
    fold_before(b);
    add_to_counter(b, fuel_, Instruction::Add, b.CreateLoad(i64_, pending_fuel), &flushes);
    add_to_counter(b, signature_, Instruction::Xor, b.CreateLoad(i64_, pending_signature),
                   &flushes);
    b.CreateStore(zero, pending_fuel);
    b.CreateStore(zero, pending_signature);
  };
  for (Instruction* at : flush_points)
    flush_before(at);
  // A return hands its pending values to the commit, which adds them to the thread's own: no
  // flush of the counters in front of it.
  SmallVector<CallInst*, 8> commits;
  for (Instruction* ret : returns) {
    IRBuilder<> b(ret);
    for (const CountedLoop& loop : counted_)
      realize(b, loop);
    fold_before(b);
    commits.push_back(commit_before(ret, b.CreateLoad(i64_, pending_fuel),
                                    b.CreateLoad(i64_, pending_signature)));
  }

  DominatorTree dominators(f_);
  SmallVector<AllocaInst*, 8> promoted{pending_fuel, pending_signature};
  if (pending_parity != nullptr) promoted.push_back(pending_parity);
  PromoteMemToReg(promoted, dominators);

  // Fold what became constant (the entry block's sums, a flush right after another) through
  // the PHIs that promotion made. Every user of these values is instrumentation.
  const DataLayout& layout = f_.getParent()->getDataLayout();
  // The flushes' own additions stay: they are dropped whole below when they add nothing.
  SmallPtrSet<Instruction*, 32> foldable(arithmetic.begin(), arithmetic.end());
  SmallVector<Instruction*, 64> work(arithmetic.begin(), arithmetic.end());
  for (const Flush& flush : flushes)
    if (auto* phi = dyn_cast<PHINode>(flush.op->getOperand(1))) work.push_back(phi);
  for (CallInst* commit : commits)
    for (Value* arg : commit->args())
      if (auto* phi = dyn_cast<PHINode>(arg)) work.push_back(phi);
  for (CallInst* fold : folds)
    if (auto* phi = dyn_cast<PHINode>(fold->getArgOperand(0))) work.push_back(phi);
  auto simplify = [&] {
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
  };
  simplify();
  // A fold of a parity that is 0 there yields 0.
  for (CallInst* fold : folds) {
    auto* parity = dyn_cast<ConstantInt>(fold->getArgOperand(0));
    if (parity == nullptr || !parity->isZero()) continue;
    for (User* user : fold->users())
      work.push_back(cast<Instruction>(user));
    fold->replaceAllUsesWith(zero);
    fold->eraseFromParent();
  }
  simplify();

  // A flush of nothing adds nothing: drop it.
  SmallVector<Flush, 32> kept;
  for (const Flush& flush : flushes) {
    auto* amount = dyn_cast<ConstantInt>(flush.op->getOperand(1));
    if (amount == nullptr || !amount->isZero()) {
      kept.push_back(flush);
      continue;
    }
    flush.store->eraseFromParent();
    flush.op->eraseFromParent();
    flush.load->eraseFromParent();
  }
  if (flush_in_assembly_)
    for (const Flush& flush : kept)
      flush_in_assembly(flush);
}

// On x86-64 a flush is written as assembly: the thread-local counter's offset, loaded from the
// GOT, is then used right where the flush adds to it. As ordinary IR the offset load is loop
// invariant, and the code generator hoists it out of rarely taken flush paths onto paths that
// run on every pass.
void FunctionMeter::flush_in_assembly(const Flush& flush) {
  auto* counter = cast<GlobalVariable>(flush.store->getPointerOperand());
  Value* amount = flush.op->getOperand(1);
  const bool add = flush.op->getOpcode() == Instruction::Add;
  auto* constant = dyn_cast<ConstantInt>(amount);
  const bool immediate = constant != nullptr && constant->getValue().isSignedIntN(32);
  std::string text = ("movq " + counter->getName() + "@GOTTPOFF(%rip), $0\n\t" +
                      (add ? "addq" : "xorq") + " $1, %fs:($0)")
                         .str();
  auto* type = FunctionType::get(i64_, {i64_}, false);
  InlineAsm* code = InlineAsm::get(type, text, immediate ? "=&r,e,~{flags}" : "=&r,r,~{flags}",
                                   /*hasSideEffects=*/true);
  IRBuilder<> b(flush.store);
  b.CreateCall(code, {amount});
  flush.store->eraseFromParent();
  flush.op->eraseFromParent();
  flush.load->eraseFromParent();
}

FunctionFigures FunctionMeter::run() {
  FunctionFigures figures;
  SmallVector<Prologue, 32> prologues;
  SmallVector<Instruction*, 32> flush_points;
  SmallVector<Instruction*, 8> returns;

  // Everything is measured before anything is inserted: charges count the code as it stands.
  // What is not among these instructions afterwards is the pass's own (the pass erases none of
  // them, so no address can come back).
  DenseSet<const Instruction*> program;
  for (const Instruction& inst : instructions(f_))
    program.insert(&inst);
  std::uint64_t position = 0;
  for (BasicBlock& block : f_) {
    ++figures.blocks;
    std::uint64_t charge = block_charge(block);
    auto first = block.getFirstInsertionPt();
    if (charge != 0 && first != block.end()) {
      prologues.push_back(
          {&*first, charge,
           kel::abi::block_constant({f_.getName().data(), f_.getName().size()}, position)});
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
    count_loop_passes(prologues, flush_points, returns);
    move_charges_along_edges(prologues, flush_points, returns);
    instrument_in_registers(prologues, flush_points, returns);
  }

  MDNode* mark = MDNode::get(f_.getContext(), {});
  for (Instruction& inst : instructions(f_))
    if (!program.contains(&inst)) inst.setMetadata(kInsertedMetadata, mark);
  f_.addFnAttr(kMeteredAttribute, form_ == MeterForm::Register ? "register" : "rmw");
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
  const DenseSet<const BasicBlock*> flushing = observing_blocks(flush_points, returns);
  const DenseMap<const BasicBlock*, unsigned> index = prologue_index(prologues);

  DominatorTree dominators(f_);
  LoopInfo loops(dominators);
  constexpr unsigned kRegionLimit = 32;

  // Every path from the successors of `from` reaches `to` through at most kRegionLimit blocks
  // that end in plain branches and hold no flush point, without coming back to `from`.
  auto leads_only_to = [&](BasicBlock* from, BasicBlock* to) {
    SmallPtrSet<BasicBlock*, 16> seen;
    SmallVector<BasicBlock*, 16> work(succ_begin(from), succ_end(from));
    while (!work.empty()) {
      BasicBlock* block = work.pop_back_val();
      if (block == to || !seen.insert(block).second) continue;
      if (block == from || flushing.contains(block) || seen.size() > kRegionLimit) return false;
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

// In the register form a loop's passes need not be charged one by one. An innermost loop that
// holds no flush point and has an induction variable iv (a header PHI that every latch advances
// by the same constant step) runs its header exactly (iv + step - start) / step times per entry,
// and so does every block of the loop's own body that dominates all its latches, except on the
// last pass for the blocks that the exit leaves out. So the figures S of these blocks leave the
// passes: each entering edge subtracts the start value from the loop's count, each exit edge
// adds iv + step and takes back the figures of the blocks of S that the exiting block does not
// come after. The count waits for the next flush or return, wherever in the function that is,
// which adds (count / step) times the charge of S and, when that is odd, S's constants, and
// starts the count again from 0: every flush sees the per-block sums, as with the prologues,
// and a pass costs nothing in place of an add and an xor.
//
// Waiting for the flush rather than charging at each exit is what pays: an exit then costs one
// addition. The count lives in memory (a stack slot that the additions update in place), not in
// a register that the enclosing loops would have to carry, and its updates see the variable
// through a freeze, so that loop strength reduction does not make them an induction variable of
// their own. Only the loops estimated to run the most passes are counted (a few: each adds its
// conversion to every flush). Wrapping arithmetic is exact: pointers and 64-bit integers advance
// modulo 2^64 like the count; a narrower variable must not wrap (nuw or nsw on its increment)
// and is widened accordingly.
void FunctionMeter::count_loop_passes(SmallVectorImpl<Prologue>& prologues,
                                      ArrayRef<Instruction*> flush_points,
                                      ArrayRef<Instruction*> returns) {
  const DenseSet<const BasicBlock*> observing = observing_blocks(flush_points, returns);
  const DenseMap<const BasicBlock*, unsigned> index = prologue_index(prologues);

  DominatorTree dominators(f_);
  LoopInfo loops(dominators);
  BranchProbabilityInfo probabilities(f_, loops);
  BlockFrequencyInfo frequencies(f_, probabilities, loops);
  const DataLayout& layout = f_.getParent()->getDataLayout();

  // How the variable is widened to 64 bits.
  enum class Widen { None, Zero, Sign, Pointer };
  // An update of a count on an edge: an entering edge subtracts the start value; an exit edge
  // adds iv + step (or the latch's value, when that is computed before the exit) and takes
  // back `charge` and `constant`.
  struct EdgeChange {
    BasicBlock* from;
    BasicBlock* to;
    Value* start;
    PHINode* iv;
    Instruction* next;
    std::uint64_t charge, constant;
    unsigned loop;
  };
  struct Plan {
    std::int64_t step;
    Widen widen;
    std::uint64_t charge = 0, constant = 0;
    SmallVector<unsigned, 8> blocks; // prologue indices of S
    std::uint64_t frequency = 0;     // estimated passes
    std::uint64_t entries = 0;       // estimated entries
    SmallVector<EdgeChange, 8> changes;
  };
  SmallVector<Plan, 8> plans;

  // The constant step by which `value` advances `phi`, or 0.
  auto step_of = [&](PHINode& phi, Value* value, Widen& widen) -> std::int64_t {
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
  };
  // Every edge into and out of a counted loop takes an update: plain branches only.
  auto plain_branch = [](const BasicBlock* b) {
    const auto* branch = dyn_cast<BranchInst>(b->getTerminator());
    return branch &&
           (!branch->isConditional() || branch->getSuccessor(0) != branch->getSuccessor(1));
  };

  for (Loop* loop : loops.getLoopsInPreorder()) {
    BasicBlock* header = loop->getHeader();
    if (!loop->isInnermost() || header->isEHPad() || !index.count(header)) continue;
    if (any_of(loop->blocks(), [&](BasicBlock* b) { return observing.contains(b); })) continue;
    SmallVector<BasicBlock*, 4> latches;
    loop->getLoopLatches(latches);
    if (latches.empty()) continue;

    PHINode* iv = nullptr;
    std::int64_t step = 0;
    Widen widen = Widen::None;
    for (PHINode& phi : header->phis()) {
      Type* type = phi.getType();
      if (!(type->isIntegerTy() && type->getIntegerBitWidth() <= 64) &&
          !(type->isPointerTy() && type->getPointerAddressSpace() == 0))
        continue;
      std::int64_t common = 0;
      Widen how = Widen::None;
      for (BasicBlock* latch : latches) {
        Widen this_how = Widen::None;
        const std::int64_t s = step_of(phi, phi.getIncomingValueForBlock(latch), this_how);
        if (s == 0 || (common != 0 && (s != common || this_how != how))) {
          common = 0;
          break;
        }
        common = s;
        how = this_how;
      }
      if (common != 0 && common != INT64_MIN) {
        iv = &phi;
        step = common;
        widen = how;
        break;
      }
    }
    if (iv == nullptr) continue;

    SmallVector<BasicBlock*, 4> entering;
    for (BasicBlock* pred : predecessors(header))
      if (!loop->contains(pred)) entering.push_back(pred);
    SmallVector<Loop::Edge, 8> exits;
    loop->getExitEdges(exits);
    if (entering.empty() || !all_of(entering, plain_branch) ||
        !all_of(exits,
                [&](const Loop::Edge& e) { return plain_branch(e.first) && !e.second->isEHPad(); }))
      continue;

    Plan plan;
    plan.step = step;
    plan.widen = widen;
    plan.frequency = frequencies.getBlockFreq(header).getFrequency();
    for (BasicBlock* pred : entering)
      plan.entries += frequencies.getBlockFreq(pred).getFrequency();
    for (BasicBlock* block : loop->blocks()) {
      auto own = index.find(block);
      if (own == index.end() || loops.getLoopFor(block) != loop) continue;
      if (!all_of(latches, [&](BasicBlock* l) { return dominators.dominates(block, l); })) continue;
      plan.blocks.push_back(own->second);
      plan.charge += prologues[own->second].charge;
      plan.constant ^= prologues[own->second].constant;
    }
    for (BasicBlock* pred : entering)
      plan.changes.push_back(
          {pred, header, iv->getIncomingValueForBlock(pred), nullptr, nullptr, 0, 0, 0});
    for (const Loop::Edge& e : exits) {
      auto* from = const_cast<BasicBlock*>(e.first);
      EdgeChange change{from, const_cast<BasicBlock*>(e.second), nullptr, iv, nullptr, 0, 0, 0};
      if (auto* next = dyn_cast<Instruction>(iv->getIncomingValueForBlock(latches.front()));
          latches.size() == 1 && next && dominators.dominates(next, from->getTerminator()))
        change.next = next;
      for (unsigned i : plan.blocks) {
        if (dominators.dominates(prologues[i].before->getParent(), from)) continue;
        change.charge += prologues[i].charge;
        change.constant ^= prologues[i].constant;
      }
      plan.changes.push_back(change);
    }
    plans.push_back(std::move(plan));
  }

  // The hottest, and only loops estimated to run more than one pass per entry.
  SmallVector<unsigned, 8> order;
  for (unsigned i = 0; i < plans.size(); ++i)
    if (plans[i].frequency >= 2 * plans[i].entries) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](unsigned a, unsigned b) { return plans[a].frequency > plans[b].frequency; });
  if (order.size() > CountedLoopsOption) order.resize(CountedLoopsOption);
  if (order.empty()) return;

  IRBuilder<> at_entry(&f_.getEntryBlock(), f_.getEntryBlock().begin());
  SmallVector<EdgeChange, 16> changes;
  for (unsigned i : order) {
    const Plan& plan = plans[i];
    AllocaInst* count = at_entry.CreateAlloca(i64_, nullptr, "kel.count");
    at_entry.CreateStore(ConstantInt::get(i64_, 0), count);
    for (EdgeChange change : plan.changes) {
      change.loop = counted_.size();
      changes.push_back(change);
    }
    counted_.push_back({count, plan.step, plan.charge, plan.constant});
  }
  auto widened = [&](IRBuilder<>& b, Value* v, Widen how) -> Value* {
    switch (how) {
    case Widen::Pointer:
      return b.CreatePtrToInt(v, i64_);
    case Widen::Zero:
      return b.CreateZExt(v, i64_);
    case Widen::Sign:
      return b.CreateSExt(v, i64_);
    case Widen::None:
      break;
    }
    return v;
  };
  // An edge gets a block of its own only when neither end can hold the update alone.
  DenseMap<std::pair<BasicBlock*, BasicBlock*>, Instruction*> placed;
  for (const EdgeChange& change : changes) {
    // Subtracting a start of 0 changes nothing.
    if (auto* start = dyn_cast_or_null<Constant>(change.start); start && start->isNullValue())
      continue;
    Instruction*& at = placed[{change.from, change.to}];
    if (at != nullptr) {
      // As placed before.
    } else if (change.from->getTerminator()->getNumSuccessors() == 1) {
      at = change.from->getTerminator();
    } else if (change.to->getSinglePredecessor() == change.from) {
      at = &*change.to->getFirstInsertionPt();
    } else {
      Instruction* end = change.from->getTerminator();
      unsigned s = 0;
      while (end->getSuccessor(s) != change.to)
        ++s;
      BasicBlock* split = SplitCriticalEdge(end, s);
      if (split == nullptr) report_fatal_error("kel-meter: cannot split a loop's edge");
      at = split->getTerminator();
    }
    const Plan& plan = plans[order[change.loop]];
    AllocaInst* count = counted_[change.loop].count;
    IRBuilder<> b(at);
    auto opaque = [&](Value* v) { return isa<Constant>(v) ? v : b.CreateFreeze(v); };
    if (change.start != nullptr) {
      Value* old = b.CreateLoad(i64_, count);
      b.CreateStore(b.CreateSub(old, opaque(widened(b, change.start, plan.widen))), count);
      continue;
    }
    Value* old = b.CreateLoad(i64_, count);
    Value* passed = change.next != nullptr ? widened(b, change.next, plan.widen)
                                           : b.CreateAdd(widened(b, change.iv, plan.widen),
                                                         ConstantInt::get(i64_, plan.step));
    b.CreateStore(b.CreateAdd(old, opaque(passed)), count);
    // The blocks of S that the last pass left out: an amount of its own, beside any other of
    // the block.
    if (change.charge != 0 || change.constant != 0)
      prologues.push_back({at, 0 - change.charge, change.constant});
  }

  for (unsigned i : order)
    for (unsigned block : plans[i].blocks) {
      prologues[block].charge = 0;
      prologues[block].constant = 0;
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
    node.charge += p.charge;
    node.constant ^= p.constant;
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
  const DenseSet<const BasicBlock*> observing = observing_blocks(flush_points, returns);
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
    GlobalVariable* fuel = thread_counter(m, name_of(kel::abi::kFuelUsed));
    GlobalVariable* signature = thread_counter(m, name_of(kel::abi::kSignatureUsed));
    Type* i64 = Type::getInt64Ty(context);
    FunctionCallee commit =
        m.getOrInsertFunction(name_of(kel::abi::kCommit), Type::getVoidTy(context), i64, i64);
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
