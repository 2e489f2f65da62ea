// The pass's options, read from the command line once per pass instance, and the forms it
// meters in.
#pragma once

#include "llvm/ADT/StringRef.h"

#include <string>

namespace kel::meter {

enum class MeterForm {
  // The default: the register form, with chord counters at the hot charge points of the
  // functions where they pay (their pending values then live in stack slots).
  Chord,
  // Pending charge and signature in registers, added into the thread-local counters at flush
  // points; no counters. The form before chord counters, kept to compare against.
  Register,
  // The block prologue itself: two thread-local read-modify-writes in every charged block.
  ReadModifyWrite,
  // The counting build: every block and every critical edge counts its runs into a table of its
  // unit; nothing is charged and nothing commits. Its tables become the profile.
  Count,
};

llvm::StringRef form_name(MeterForm form);

struct MeterOptions {
  MeterForm form = MeterForm::Chord;
  // The profile that chooses counters and counted loops; empty: the static estimates.
  std::string profile_path;
  // A directory that receives one listing per unit; empty: none.
  std::string listing_dir;
  // Every charge point a chord counter and every loop that can be counted counted, whatever
  // they cost: what the tests check the folds with.
  bool every_counter = false;
};

MeterOptions options_from_command_line();

// `kel-meter` or `kel-meter<FORM>`; the form in the name overrides the option.
bool parse_pipeline_name(llvm::StringRef name, MeterOptions& options);

} // namespace kel::meter
