/*
 * Gathers the pass's settings from LLVM command-line flags and from pipeline names. The flags are
 * globals filled when LLVM parses the command line, so options_from_command_line gives their
 * defaults if called earlier. parse_pipeline_name starts from those settings and lets a form in
 * the name replace the flag's, matching it against the spellings of form_name.
 */
#include "meter/MeterOptions.h"

#include "llvm/Support/CommandLine.h"

using namespace llvm;

namespace kel::meter {
namespace {

// From clang the plugin must also be loaded with -fplugin= so that these are known when -mllvm
// is parsed: clang++ -fplugin=kel-meter.so -fpass-plugin=kel-meter.so -mllvm -kel-meter-form=rmw
cl::opt<MeterForm>
    FormOption("kel-meter-form", cl::desc("how kel-meter places the block charges"),
               cl::values(clEnumValN(MeterForm::Chord, "chord",
                                     "pending charges in registers, chord counters where they pay"),
                          clEnumValN(MeterForm::Register, "register",
                                     "pending charges in registers, added at calls and returns"),
                          clEnumValN(MeterForm::ReadModifyWrite, "rmw",
                                     "two thread-local read-modify-writes in every charged block"),
                          clEnumValN(MeterForm::Count, "count",
                                     "count every block's runs into a table, charge nothing")),
               cl::init(MeterForm::Chord));

// Only the chord form reads the profile; with another form the path has no effect.
cl::opt<std::string>
    ProfileOption("kel-meter-profile",
                  cl::desc("profile (make profile) that chooses the chord counters and counted "
                           "loops; without one the pass's static estimates choose"),
                  cl::init(""));

cl::opt<std::string>
    ListingOption("kel-meter-listing",
                  cl::desc("directory that receives one listing per translation unit: a line per "
                           "metered function with its block count, total charge and counters"),
                  cl::init(""));

cl::opt<bool> EveryCounterOption(
    "kel-meter-every-counter",
    cl::desc("chord form: every charge point a counter and every loop that can be counted "
             "counted, whatever they cost (for tests of the folds)"),
    cl::init(false));

} // namespace

// A form added here also needs its value in FormOption and its place in the list of
// parse_pipeline_name, or one of the two ways to select it stays closed.
StringRef form_name(MeterForm form) {
  switch (form) {
  case MeterForm::Chord:
    return "chord";
  case MeterForm::Register:
    return "register";
  case MeterForm::ReadModifyWrite:
    return "rmw";
  case MeterForm::Count:
    return "count";
  }
  return "";
}

MeterOptions options_from_command_line() {
  MeterOptions options;
  options.form = FormOption;
  options.profile_path = ProfileOption;
  options.listing_dir = ListingOption;
  options.every_counter = EveryCounterOption;
  return options;
}

bool parse_pipeline_name(StringRef name, MeterOptions& options) {
  // Assigned before the name is checked, so `options` is overwritten even when the result is
  // false.
  options = options_from_command_line();
  if (name == "kel-meter") return true;
  // Trims a local view: `kel-meter<rmw>` becomes `rmw`, while `kel-meter<>` becomes empty and
  // matches no form.
  if (!name.consume_front("kel-meter<") || !name.consume_back(">")) return false;
  for (MeterForm form :
       {MeterForm::Chord, MeterForm::Register, MeterForm::ReadModifyWrite, MeterForm::Count}) {
    if (name == form_name(form)) {
      options.form = form;
      return true;
    }
  }
  return false;
}

} // namespace kel::meter
