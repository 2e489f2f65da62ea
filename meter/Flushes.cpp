#include "meter/Flushes.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/Triple.h"
#include "llvm/Analysis/InstructionSimplify.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/PromoteMemToReg.h"

#include <algorithm>

using namespace llvm;

namespace kel::meter {
namespace {

// Adds `amount` into the thread-local counter `counter` (add for fuel, xor for signature).
struct Flush {
  LoadInst* load;
  BinaryOperator* op;
  StoreInst* store;
};

Flush add_to_counter(IRBuilder<>& b, GlobalVariable* counter, Instruction::BinaryOps opcode,
                     Value* amount) {
  LoadInst* load = b.CreateAlignedLoad(b.getInt64Ty(), counter, Align(8));
  auto* op = cast<BinaryOperator>(b.Insert(BinaryOperator::Create(opcode, load, amount)));
  StoreInst* store = b.CreateAlignedStore(op, counter, Align(8));
  return {load, op, store};
}

CallInst* commit_before(Instruction* ret, const Runtime& runtime, Value* fuel, Value* signature) {
  IRBuilder<> b(ret);
  CallInst* call = b.CreateCall(runtime.commit, {fuel, signature});
  // __commit_tls touches no local of the caller.
  call->setTailCall();
  return call;
}

// On x86-64 a flush is written as assembly: the thread-local counter's offset, loaded from the
// GOT, is then used right where the flush adds to it. As ordinary IR the offset load is loop
// invariant, and the code generator hoists it out of rarely taken flush paths onto paths that
// run on every pass.
void flush_in_assembly(const Flush& flush) {
  auto* counter = cast<GlobalVariable>(flush.store->getPointerOperand());
  Value* amount = flush.op->getOperand(1);
  const bool add = flush.op->getOpcode() == Instruction::Add;
  auto* constant = dyn_cast<ConstantInt>(amount);
  const bool immediate = constant != nullptr && constant->getValue().isSignedIntN(32);
  std::string text = ("movq " + counter->getName() + "@GOTTPOFF(%rip), $0\n\t" +
                      (add ? "addq" : "xorq") + " $1, %fs:($0)")
                         .str();
  auto* type = FunctionType::get(amount->getType(), {amount->getType()}, false);
  InlineAsm* code = InlineAsm::get(type, text, immediate ? "=&r,e,~{flags}" : "=&r,r,~{flags}",
                                   /*hasSideEffects=*/true);
  IRBuilder<> b(flush.store);
  b.CreateCall(code, {amount});
  flush.store->eraseFromParent();
  flush.op->eraseFromParent();
  flush.load->eraseFromParent();
}

bool flushes_in_assembly(const Function& f) {
  const Triple triple(f.getParent()->getTargetTriple());
  return triple.getArch() == Triple::x86_64 && triple.isOSBinFormatELF();
}

// The instrumentation of one function in a register form.
class PendingValues {
public:
  PendingValues(Function& f, bool in_slots, FunctionAnalyses& analyses, const Runtime& runtime);

  void add_prologues(ArrayRef<ChargePoint> points);
  void fold_and_flush(ArrayRef<Tally> tallies, const Sites& sites);
  // Register form: the pending values become SSA values, and what that makes constant folds.
  void promote_and_simplify();
  // In stack slots, pending values that no prologue adds to are not kept at all.
  void drop_unused_slots();
  void write_flushes_in_assembly();

private:
  Value* signature_constant(std::uint64_t constant, Instruction* before);
  // The pending values at `b` with the tallies `dirty` folded in.
  std::pair<Value*, Value*> folded(IRBuilder<>& b, ArrayRef<Tally> tallies, const BitVector& dirty,
                                   bool pending_dirty, bool returns);
  Value* constant_of(unsigned tally, ArrayRef<Tally> tallies);

  void simplify(SmallVectorImpl<Instruction*>& work);
  void mask_selects_of_zero();

  Function& f_;
  const bool in_slots_;
  FunctionAnalyses& analyses_;
  const Runtime& runtime_;
  AllocaInst* fuel_ = nullptr;
  AllocaInst* signature_ = nullptr;
  // The stores of the prologues: where the pending values change.
  SmallVector<Instruction*, 4> prologue_stores_;
  // Arithmetic that promotion may make constant, the flushes and the commits.
  SmallVector<Instruction*, 32> arithmetic_;
  SmallVector<Flush, 32> flushes_;
  SmallVector<CallInst*, 8> commits_;
  DenseMap<std::pair<BasicBlock*, std::uint64_t>, Value*> hoisted_;
  GlobalVariable* constants_ = nullptr;
};

PendingValues::PendingValues(Function& f, bool in_slots, FunctionAnalyses& analyses,
                             const Runtime& runtime)
    : f_(f), in_slots_(in_slots), analyses_(analyses), runtime_(runtime) {
  IRBuilder<> at_entry(&f.getEntryBlock(), f.getEntryBlock().begin());
  fuel_ = at_entry.CreateAlloca(at_entry.getInt64Ty(), nullptr, "kel.pending.fuel");
  signature_ = at_entry.CreateAlloca(at_entry.getInt64Ty(), nullptr, "kel.pending.signature");
  at_entry.CreateStore(at_entry.getInt64(0), fuel_);
  at_entry.CreateStore(at_entry.getInt64(0), signature_);
}

// A 64-bit constant is an immediate only of a move, so a prologue's xor costs two instructions,
// and the code generator rematerializes the move on every pass rather than keep the constant
// in a register. Inside a loop the constant is made once, before the outermost loop, as a
// value the code generator cannot see through (an empty assembly statement): the xor then takes
// it from a register or from its spill slot, one instruction either way. (On stack slots the
// xor into memory needs the constant in a register anyway.)
Value* PendingValues::signature_constant(std::uint64_t constant, Instruction* before) {
  Constant* immediate = ConstantInt::get(Type::getInt64Ty(f_.getContext()), constant);
  if (in_slots_ || isInt<32>(static_cast<std::int64_t>(constant))) return immediate;
  Loop* loop = analyses_.loops().getLoopFor(before->getParent());
  if (loop == nullptr) return immediate;
  while (loop->getParentLoop() != nullptr)
    loop = loop->getParentLoop();
  BasicBlock* preheader = loop->getLoopPreheader();
  if (preheader == nullptr) return immediate;
  auto [it, fresh] = hoisted_.try_emplace({preheader, constant}, nullptr);
  if (fresh) {
    IRBuilder<> b(preheader->getTerminator());
    auto* type = FunctionType::get(b.getInt64Ty(), {b.getInt64Ty()}, false);
    it->second = b.CreateCall(InlineAsm::get(type, "", "=r,0", /*hasSideEffects=*/false),
                              {immediate}, "kel.constant");
  }
  return it->second;
}

void PendingValues::add_prologues(ArrayRef<ChargePoint> points) {
  for (const ChargePoint& p : points) {
    IRBuilder<> b(p.before);
    auto* fuel =
        cast<Instruction>(b.CreateAdd(b.CreateLoad(b.getInt64Ty(), fuel_), b.getInt64(p.charge)));
    prologue_stores_.push_back(b.CreateStore(fuel, fuel_));
    auto* signature = cast<Instruction>(b.CreateXor(b.CreateLoad(b.getInt64Ty(), signature_),
                                                    signature_constant(p.constant, p.before)));
    prologue_stores_.push_back(b.CreateStore(signature, signature_));
    arithmetic_.push_back(fuel);
    arithmetic_.push_back(signature);
  }
}

// A tally's count at a site: count / step passes add passes x charge, and the constant when
// odd; the count starts again from 0 (at a return the frame ends with it). The constant comes
// from a table of the function's in memory: the xor takes it as an operand, with no move of a
// 64-bit immediate, and the select needs no second register.
std::pair<Value*, Value*> PendingValues::folded(IRBuilder<>& b, ArrayRef<Tally> tallies,
                                                const BitVector& dirty, bool pending_dirty,
                                                bool returns) {
  Value* fuel = b.getInt64(0);
  Value* signature = b.getInt64(0);
  if (pending_dirty) {
    fuel = b.CreateLoad(b.getInt64Ty(), fuel_);
    signature = b.CreateLoad(b.getInt64Ty(), signature_);
  }
  for (unsigned t = 0; t < tallies.size(); ++t) {
    if (!dirty.test(t)) continue;
    const Tally& tally = tallies[t];
    Value* passes = b.CreateLoad(b.getInt64Ty(), tally.slot);
    if (tally.step != 1)
      passes = b.CreateExactSDiv(passes, b.getInt64(static_cast<std::uint64_t>(tally.step)));
    Value* times = b.CreateMul(passes, b.getInt64(tally.charge));
    fuel = isa<Constant>(fuel) ? times : b.CreateAdd(fuel, times);
    Value* constant = b.CreateLoad(b.getInt64Ty(), constant_of(t, tallies));
    // A select between two registers. A select of the loaded constant and 0 would become a
    // branch: that takes the constant masked by the count's lowest bit instead.
    Value* toggled;
    if (auto* zero = dyn_cast<ConstantInt>(signature); zero && zero->isZero()) {
      toggled = b.CreateAnd(b.CreateNeg(b.CreateAnd(passes, b.getInt64(1))), constant);
      signature = toggled;
    } else {
      toggled = b.CreateXor(signature, constant);
      signature = b.CreateSelect(b.CreateTrunc(passes, b.getInt1Ty()), toggled, signature);
    }
    for (Value* v : {times, fuel, toggled, signature})
      if (auto* inst = dyn_cast<Instruction>(v)) arithmetic_.push_back(inst);
    if (!returns) b.CreateStore(b.getInt64(0), tally.slot);
  }
  return {fuel, signature};
}

// The tallies' constants, in a table of the function's own.
Value* PendingValues::constant_of(unsigned tally, ArrayRef<Tally> tallies) {
  if (constants_ == nullptr) {
    SmallVector<std::uint64_t, 16> values;
    for (const Tally& t : tallies)
      values.push_back(t.constant);
    Constant* init = ConstantDataArray::get(f_.getContext(), values);
    constants_ = new GlobalVariable(*f_.getParent(), init->getType(), true,
                                    GlobalValue::PrivateLinkage, init, "kel.constants");
    constants_->setUnnamedAddr(GlobalValue::UnnamedAddr::Global);
    constants_->setAlignment(Align(8));
  }
  Type* i64 = Type::getInt64Ty(f_.getContext());
  return ConstantExpr::getInBoundsGetElementPtr(
      constants_->getValueType(), constants_,
      ArrayRef<Constant*>{ConstantInt::get(i64, 0), ConstantInt::get(i64, tally)});
}

void PendingValues::fold_and_flush(ArrayRef<Tally> tallies, const Sites& sites) {
  // Which tallies may hold a count at each site, and whether the pending values may hold
  // anything (the last mark); in registers they are taken as if they always may.
  SmallVector<SmallVector<Instruction*, 4>, 16> marks;
  for (const Tally& tally : tallies)
    marks.push_back(tally.updates);
  marks.push_back(prologue_stores_);
  const SiteReach reach(f_, marks, sites);
  const unsigned pending = tallies.size();
  Constant* zero = ConstantInt::get(Type::getInt64Ty(f_.getContext()), 0);

  for (Instruction* at : sites.flushes) {
    const BitVector& dirty = reach.at(at);
    const bool pending_dirty = !in_slots_ || dirty.test(pending);
    if (in_slots_ && dirty.none()) continue;
    IRBuilder<> b(at);
    auto [fuel, signature] = folded(b, tallies, dirty, pending_dirty, false);
    flushes_.push_back(add_to_counter(b, runtime_.fuel, Instruction::Add, fuel));
    flushes_.push_back(add_to_counter(b, runtime_.signature, Instruction::Xor, signature));
    if (pending_dirty) {
      b.CreateStore(zero, fuel_);
      b.CreateStore(zero, signature_);
    }
  }
  // A return hands its pending values to the commit, which adds them to the thread's own.
  for (Instruction* ret : sites.returns) {
    const BitVector& dirty = reach.at(ret);
    IRBuilder<> b(ret);
    auto [fuel, signature] = folded(b, tallies, dirty, !in_slots_ || dirty.test(pending), true);
    commits_.push_back(commit_before(ret, runtime_, fuel, signature));
  }
}

void PendingValues::simplify(SmallVectorImpl<Instruction*>& work) {
  const DataLayout& layout = f_.getParent()->getDataLayout();
  SmallPtrSet<Instruction*, 32> foldable(arithmetic_.begin(), arithmetic_.end());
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
    arithmetic_.erase(std::remove(arithmetic_.begin(), arithmetic_.end(), inst), arithmetic_.end());
    inst->eraseFromParent();
  }
}

// Fold what became constant (the entry block's sums, a flush right after another) through the
// PHIs that promotion made. Every user of these values is instrumentation.
void PendingValues::promote_and_simplify() {
  PromoteMemToReg({fuel_, signature_}, analyses_.dominators());
  SmallVector<Instruction*, 64> work(arithmetic_.begin(), arithmetic_.end());
  for (const Flush& flush : flushes_)
    if (auto* phi = dyn_cast<PHINode>(flush.op->getOperand(1))) work.push_back(phi);
  for (CallInst* commit : commits_)
    for (Value* arg : commit->args())
      if (auto* phi = dyn_cast<PHINode>(arg)) work.push_back(phi);
  simplify(work);
  mask_selects_of_zero();
}

// A fold that found the pending signature 0 after all selects between its constant and 0: it
// takes the constant masked by the count's lowest bit, as a fold does that knows it from the
// start.
void PendingValues::mask_selects_of_zero() {
  for (Instruction*& inst : arithmetic_) {
    auto* select = dyn_cast<SelectInst>(inst);
    auto* zero = select ? dyn_cast<ConstantInt>(select->getFalseValue()) : nullptr;
    auto* odd = select ? dyn_cast<TruncInst>(select->getCondition()) : nullptr;
    if (zero == nullptr || !zero->isZero() || odd == nullptr) continue;
    IRBuilder<> b(select);
    Value* passes = odd->getOperand(0);
    Value* masked =
        b.CreateAnd(b.CreateNeg(b.CreateAnd(passes, b.getInt64(1))), select->getTrueValue());
    select->replaceAllUsesWith(masked);
    select->eraseFromParent();
    if (odd->use_empty()) odd->eraseFromParent();
    inst = cast<Instruction>(masked);
  }
}

void PendingValues::drop_unused_slots() {
  if (!prologue_stores_.empty()) return;
  for (AllocaInst* slot : {fuel_, signature_}) {
    while (!slot->use_empty())
      cast<Instruction>(slot->user_back())->eraseFromParent();
    slot->eraseFromParent();
  }
}

// A flush of nothing adds nothing: it is dropped; on x86-64 the rest become assembly.
void PendingValues::write_flushes_in_assembly() {
  const bool assembly = flushes_in_assembly(f_);
  for (const Flush& flush : flushes_) {
    auto* amount = dyn_cast<ConstantInt>(flush.op->getOperand(1));
    if (amount != nullptr && amount->isZero()) {
      flush.store->eraseFromParent();
      flush.op->eraseFromParent();
      flush.load->eraseFromParent();
    } else if (assembly) {
      flush_in_assembly(flush);
    }
  }
}

} // namespace

void instrument_in_place(ArrayRef<ChargePoint> points, const Sites& sites, const Runtime& runtime) {
  for (const ChargePoint& p : points) {
    IRBuilder<> b(p.before);
    add_to_counter(b, runtime.fuel, Instruction::Add, b.getInt64(p.charge));
    add_to_counter(b, runtime.signature, Instruction::Xor, b.getInt64(p.constant));
  }
  for (Instruction* ret : sites.returns) {
    Constant* zero = ConstantInt::get(Type::getInt64Ty(ret->getContext()), 0);
    commit_before(ret, runtime, zero, zero);
  }
}

void instrument_pending(Function& f, ArrayRef<ChargePoint> points, ArrayRef<Tally> tallies,
                        bool in_slots, const Sites& sites, FunctionAnalyses& analyses,
                        const Runtime& runtime) {
  PendingValues pending(f, in_slots, analyses, runtime);
  pending.add_prologues(points);
  pending.fold_and_flush(tallies, sites);
  if (in_slots)
    pending.drop_unused_slots();
  else
    pending.promote_and_simplify();
  pending.write_flushes_in_assembly();
}

} // namespace kel::meter
