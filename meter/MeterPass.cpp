// kel-meter: the LLVM pass plugin that meters module code.
//
// Every block with a body of its own is charged its instruction count and folds its signature
// constant into the thread's pending signature; every normal return calls __commit_tls as its
// last step. The forms that charge (MeterOptions.h) commit the same figures; the counting form
// charges nothing and counts runs. A function goes through the stages in this order:
//
//   BlockCharges     each block's charge and constant, the sites, the function's fingerprint
//   Frequencies      how often blocks and edges run: the profile's runs, or static estimates
//   ChargePlacement  figures merged into dominators and moved along edges
//   Counters         counted loops and chord counters, where the frequencies say they pay
//   Flushes          the prologues, the folds and flushes at the sites, the commits
//
// The pass runs once per translation unit, last in the optimisation pipeline and at -O0 too,
// and is registered as `kel-meter` (`kel-meter<chord|register|rmw|count>`) for opt.
#include "meter/ChargePlacement.h"
#include "meter/CountingForm.h"
#include "meter/Flushes.h"
#include "meter/Frequencies.h"
#include "meter/MeterOptions.h"

#include "runtime/include/kel/runtime/abi.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/DiagnosticPrinter.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/PassPlugin.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"

#include <optional>

using namespace llvm;
using namespace kel::meter;

namespace {

// A warning of the pass (clang: -Wbackend-plugin, an error under -Werror).
class MeterWarning : public DiagnosticInfo {
public:
  explicit MeterWarning(const Twine& message)
      : DiagnosticInfo(kind(), DS_Warning), message_(message.str()) {}
  void print(DiagnosticPrinter& printer) const override { printer << message_; }

private:
  static int kind() {
    static const int k = getNextAvailablePluginDiagnosticKind();
    return k;
  }
  std::string message_;
};

// What one function's metering did, for the listing.
struct ListingRow {
  StringRef name;
  std::uint64_t fingerprint;
  FunctionFigures figures;
  unsigned counters = 0;
  unsigned counted_loops = 0;
  StringRef choice;
};

StringRef choice_name(CounterChoice choice) {
  switch (choice) {
  case CounterChoice::None:
    return "none";
  case CounterChoice::Measured:
    return "measured";
  case CounterChoice::Estimated:
    return "estimated";
  case CounterChoice::Every:
    return "every";
  }
  return "";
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

Runtime runtime_of(Module& m) {
  LLVMContext& context = m.getContext();
  Type* i64 = Type::getInt64Ty(context);
  FunctionCallee commit =
      m.getOrInsertFunction(kel::abi::kCommit, Type::getVoidTy(context), i64, i64);
  if (auto* callee = dyn_cast<Function>(commit.getCallee()); callee && callee->isDeclaration()) {
    callee->setVisibility(GlobalValue::HiddenVisibility);
    callee->setDSOLocal(true);
    callee->addFnAttr(Attribute::NoUnwind);
  }
  return {thread_counter(m, kel::abi::kFuelUsed), thread_counter(m, kel::abi::kSignatureUsed),
          commit};
}

const CallInst* find_musttail(const Function& f) {
  for (const BasicBlock& block : f)
    for (const Instruction& inst : block)
      if (const auto* call = dyn_cast<CallInst>(&inst))
        if (call->isMustTailCall()) return call;
  return nullptr;
}

void write_listing(const Module& m, const std::string& dir, MeterForm form,
                   ArrayRef<ListingRow> rows) {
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
  for (const ListingRow& row : rows) {
    out << row.name << " blocks=" << row.figures.blocks << " charged=" << row.figures.charged_blocks
        << " charge=" << row.figures.total_charge << " form=" << form_name(form);
    if (form == MeterForm::Chord)
      out << " counters=" << row.counters << " counted_loops=" << row.counted_loops
          << " chosen=" << row.choice;
    out << " fingerprint=" << format_hex_no_prefix(row.fingerprint, 16) << "\n";
  }
}

class MeterPass : public PassInfoMixin<MeterPass> {
public:
  explicit MeterPass(MeterOptions options) : options_(std::move(options)) {}

  PreservedAnalyses run(Module& m, ModuleAnalysisManager&);

  // Runs at -O0 too, where every function is optnone.
  static bool isRequired() { return true; }

private:
  bool read_profile(Module& m);
  // How `f`'s counters are chosen, and its frequencies set: the profile's when it has them.
  CounterChoice choose(Function& f, const MeasuredFunction& measured, FunctionAnalyses& analyses);
  ListingRow meter_pending(Function& f, const Runtime& runtime);
  void warn_of_missing_functions(const Module& m);

  MeterOptions options_;
  std::optional<Profile> profile_;
  const UnitProfile* unit_ = nullptr;
};

bool MeterPass::read_profile(Module& m) {
  if (options_.profile_path.empty() || options_.form != MeterForm::Chord) return true;
  Profile profile;
  std::string error;
  if (!Profile::read(options_.profile_path, profile, error)) {
    m.getContext().emitError("kel-meter: " + error);
    return false;
  }
  profile_ = std::move(profile);
  unit_ = profile_->unit_for(m.getModuleIdentifier());
  return true;
}

// A profile that knows the unit says which functions ran often: the others get no counters, and
// one whose blocks changed since the profile was written takes the static estimates.
CounterChoice MeterPass::choose(Function& f, const MeasuredFunction& measured,
                                FunctionAnalyses& analyses) {
  if (options_.form == MeterForm::Register) {
    estimate_frequencies(f, analyses);
    return CounterChoice::None;
  }
  if (unit_ != nullptr) {
    auto listed = unit_->functions.find(f.getName().str());
    if (listed == unit_->functions.end()) {
      estimate_frequencies(f, analyses);
      return CounterChoice::None;
    }
    const FunctionProfile& runs = listed->second;
    const bool fits = runs.fingerprint == measured.fingerprint &&
                      (runs.blocks.empty() || runs.blocks.rbegin()->first < measured.blocks.size());
    if (fits) {
      measured_frequencies(measured, runs, analyses.frequencies());
      return CounterChoice::Measured;
    }
    f.getContext().diagnose(MeterWarning("kel-meter: the profile " + options_.profile_path +
                                         " is stale: " + f.getName() +
                                         " has changed since it was written (make profile)"));
  }
  estimate_frequencies(f, analyses);
  return CounterChoice::Estimated;
}

ListingRow MeterPass::meter_pending(Function& f, const Runtime& runtime) {
  MeasuredFunction measured = measure(f);
  ListingRow row{f.getName(), measured.fingerprint, measured.figures, 0, 0, ""};
  if (options_.form == MeterForm::ReadModifyWrite) {
    instrument_in_place(measured.points, measured.sites, runtime);
    return row;
  }
  FunctionAnalyses analyses(f);
  CounterChoice choice = choose(f, measured, analyses);
  if (options_.every_counter && options_.form == MeterForm::Chord) choice = CounterChoice::Every;
  row.choice = choice_name(choice);

  SmallVector<ChargePoint, 32>& points = measured.points;
  SmallVector<Tally, 8> tallies;
  merge_control_equivalent(points, measured.sites, analyses);
  count_loop_passes(f, choice, points, measured.sites, analyses, tallies);
  row.counted_loops = tallies.size();
  move_along_edges(f, points, measured.sites, analyses);
  const bool counters = place_chord_counters(f, choice, points, measured.sites, analyses, tallies);
  row.counters = tallies.size() - row.counted_loops;
  instrument_pending(f, points, tallies, counters, measured.sites, analyses, runtime);
  return row;
}

// A function that the unit's profile names and the unit no longer defines.
void MeterPass::warn_of_missing_functions(const Module& m) {
  if (unit_ == nullptr) return;
  for (const auto& [name, runs] : unit_->functions) {
    const Function* f = m.getFunction(name);
    if (f == nullptr || f->isDeclaration())
      m.getContext().diagnose(MeterWarning("kel-meter: the profile " + options_.profile_path +
                                           " is stale: " + unit_->path + " no longer defines " +
                                           name + " (make profile)"));
  }
}

PreservedAnalyses MeterPass::run(Module& m, ModuleAnalysisManager&) {
  SmallVector<Function*, 64> functions;
  for (Function& f : m) {
    if (!should_meter(f)) continue;
    if (const CallInst* call = find_musttail(f)) {
      m.getContext().diagnose(DiagnosticInfoUnsupported(
          f, "kel-meter: a musttail call leaves no room for the commit after it",
          call->getDebugLoc()));
      continue;
    }
    functions.push_back(&f);
  }
  if (!read_profile(m)) return PreservedAnalyses::all();
  warn_of_missing_functions(m);
  // A module with nothing to meter comes out as it came in.
  if (functions.empty()) return PreservedAnalyses::all();

  const Runtime runtime = options_.form == MeterForm::Count ? Runtime{} : runtime_of(m);
  RunTables tables(m);
  MDNode* mark = MDNode::get(m.getContext(), {});
  SmallVector<ListingRow, 64> rows;
  for (Function* f : functions) {
    // What is not among these instructions afterwards is the pass's own (the pass erases none
    // of them, so no address can come back).
    DenseSet<const Instruction*> program;
    for (const Instruction& inst : instructions(*f))
      program.insert(&inst);
    if (options_.form == MeterForm::Count) {
      const MeasuredFunction measured = measure(*f);
      tables.count_runs(*f, measured);
      rows.push_back({f->getName(), measured.fingerprint, measured.figures, 0, 0, ""});
    } else {
      rows.push_back(meter_pending(*f, runtime));
    }
    for (Instruction& inst : instructions(*f))
      if (!program.contains(&inst)) inst.setMetadata(kInsertedMetadata, mark);
    f->addFnAttr(kMeteredAttribute, form_name(options_.form));
  }
  tables.finish();
  if (!options_.listing_dir.empty()) write_listing(m, options_.listing_dir, options_.form, rows);
  return PreservedAnalyses::none();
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
