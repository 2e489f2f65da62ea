/*
 * Builds counters into a module as IR, with tables that say what each one counts. For each
 * function, a zeroed 64-bit array gets one entry per measured block followed by one per counted
 * edge, and the code is changed to increment them. A record of name, fingerprint, sizes and array
 * pointers is collected on the way. Once every function has been counted, the records become one
 * constant array, reached through a unit record and a pointer placed in a named section.
 */
#include "meter/CountingForm.h"

#include "runtime/include/kel/runtime/abi.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/ModuleUtils.h"

using namespace llvm;

namespace kel::meter {
namespace {

// The layouts of kel::abi::RunFunction and kel::abi::RunUnit.
StructType* function_type(LLVMContext& context) {
  // The order here must match the values given to ConstantStruct::get in count_runs as well as the
  // runtime's struct. Literal struct types are uniqued, so repeated calls yield the same type.
  Type* i64 = Type::getInt64Ty(context);
  Type* pointer = Type::getInt64PtrTy(context);
  return StructType::get(context, {Type::getInt8PtrTy(context), i64, i64, i64, pointer, pointer});
}

StructType* unit_type(LLVMContext& context) {
  return StructType::get(context, {Type::getInt8PtrTy(context), Type::getInt64Ty(context),
                                   PointerType::getUnqual(function_type(context))});
}

GlobalVariable* private_array(Module& m, ArrayRef<std::uint64_t> values, bool constant,
                              const Twine& name) {
  Constant* init = ConstantDataArray::get(m.getContext(), values);
  auto* array =
      new GlobalVariable(m, init->getType(), constant, GlobalValue::PrivateLinkage, init, name);
  array->setAlignment(Align(8));
  return array;
}

Constant* first_element(GlobalVariable* array) {
  return ConstantExpr::getInBoundsGetElementPtr(
      array->getValueType(), array,
      ArrayRef<Constant*>{ConstantInt::get(Type::getInt64Ty(array->getContext()), 0),
                          ConstantInt::get(Type::getInt64Ty(array->getContext()), 0)});
}

// `slot` indexes the whole array: a block's position, or the number of blocks plus an edge's
// index.
void add_one(Instruction* before, GlobalVariable* runs, std::uint64_t slot) {
  IRBuilder<> b(before);
  Value* at = b.CreateConstInBoundsGEP2_64(runs->getValueType(), runs, 0, slot);
  b.CreateStore(b.CreateAdd(b.CreateLoad(b.getInt64Ty(), at), b.getInt64(1)), at);
}

} // namespace

// Edges are collected before any is split, so positions and successor numbers describe the
// function as measured. With 3 blocks and one counted edge, successor 1 of block 2, the array has
// 4 entries: the edge uses entry 3 and its key is 2 << 32 | 1.
void RunTables::count_runs(Function& f, const MeasuredFunction& measured) {
  SmallVector<std::pair<unsigned, unsigned>, 16> edges;
  for (unsigned i = 0; i < measured.blocks.size(); ++i)
    for (unsigned s = 0; s < measured.blocks[i]->getTerminator()->getNumSuccessors(); ++s)
      if (is_counted_edge(measured.blocks[i], s)) edges.push_back({i, s});
  const std::uint64_t blocks = measured.blocks.size();
  SmallVector<std::uint64_t, 64> zeros(blocks + edges.size(), 0);
  GlobalVariable* runs = private_array(m_, zeros, false, "kel.runs");
  SmallVector<std::uint64_t, 16> keys;
  for (auto [position, successor] : edges)
    keys.push_back(std::uint64_t{position} << 32 | successor);
  // The record stores edges.size(), which leaves this extra key out.
  keys.push_back(0); // no array is empty
  GlobalVariable* edge_keys = private_array(m_, keys, true, "kel.edge.keys");

  for (unsigned i = 0; i < blocks; ++i) {
    BasicBlock* block = measured.blocks[i];
    // A block with no insertion point gets no increment, and its entry stays 0.
    if (auto first = block->getFirstInsertionPt(); first != block->end()) add_one(&*first, runs, i);
  }
  for (unsigned e = 0; e < edges.size(); ++e) {
    auto [position, successor] = edges[e];
    // The new middle block runs only when this edge is taken. Splitting keeps the terminator's
    // successor order, so later indices still hold.
    BasicBlock* middle = SplitCriticalEdge(measured.blocks[position]->getTerminator(), successor);
    if (middle != nullptr) add_one(middle->getTerminator(), runs, blocks + e);
  }

  LLVMContext& context = m_.getContext();
  Type* i64 = Type::getInt64Ty(context);
  // The builder has no insertion point to find a module from, so the module is passed explicitly.
  Constant* name = ConstantExpr::getPointerCast(
      IRBuilder<>(context).CreateGlobalString(f.getName(), "kel.name", 0, &m_),
      Type::getInt8PtrTy(context));
  functions_.push_back(ConstantStruct::get(
      function_type(context),
      {name, ConstantInt::get(i64, measured.fingerprint), ConstantInt::get(i64, blocks),
       ConstantInt::get(i64, edges.size()), first_element(runs), first_element(edge_keys)}));
}

void RunTables::finish() {
  // A unit without counted functions adds nothing to the section.
  if (functions_.empty()) return;
  LLVMContext& context = m_.getContext();
  Constant* functions_init =
      ConstantArray::get(ArrayType::get(function_type(context), functions_.size()), functions_);
  auto* functions =
      new GlobalVariable(m_, functions_init->getType(), true, GlobalValue::PrivateLinkage,
                         functions_init, "kel.functions");
  Constant* unit_name = ConstantExpr::getPointerCast(
      IRBuilder<>(context).CreateGlobalString(m_.getModuleIdentifier(), "kel.unit", 0, &m_),
      Type::getInt8PtrTy(context));
  Constant* unit_init = ConstantStruct::get(
      unit_type(context),
      {unit_name, ConstantInt::get(Type::getInt64Ty(context), functions_.size()),
       first_element(functions)});
  auto* unit = new GlobalVariable(m_, unit_init->getType(), true, GlobalValue::PrivateLinkage,
                                  unit_init, "kel.unit.runs");
  // The section receives a pointer, not the record itself, so each unit contributes one 8-byte
  // element.
  auto* entry = new GlobalVariable(m_, unit->getType(), true, GlobalValue::PrivateLinkage, unit,
                                   "kel.unit.entry");
  entry->setSection(std::string(kel::abi::kRunUnitsSection));
  entry->setAlignment(Align(8));
  // Nothing in the module refers to the entry, so without this the optimizer could delete it and
  // the tables it leads to.
  appendToUsed(m_, {entry});
}

} // namespace kel::meter
