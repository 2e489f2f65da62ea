// Placeholder: registers the pass name and options; instrumentation lands with the metering work.
#include "llvm/IR/PassManager.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/PassPlugin.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

static cl::opt<std::string> ListingDir("kel-meter-listing", cl::desc("directory for listings"),
                                       cl::init(""));

extern "C" LLVM_ATTRIBUTE_WEAK PassPluginLibraryInfo llvmGetPassPluginInfo() {
  return {LLVM_PLUGIN_API_VERSION, "kel-meter", "0.1", [](PassBuilder&) {}};
}
