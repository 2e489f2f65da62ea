// The profile that chooses chord counters and counted loops: how often each block and each
// counted edge of the hot functions ran on the training workloads (`make profile`).
//
// A text file, one record a line; `#` starts a comment:
//
//   kel-meter-profile 1
//   unit kel-algorithms/src/satisfiability/velunder/step.cpp
//   function _ZN3kel8velunder6Solver10run_periodILb0EEEbv 9a0c1b2d3e4f5061
//   block 0 120
//   edge 17 1 40211
//
// A unit is a translation unit, named by its source path from the repository root (it matches
// the end of the unit's own name); it lists the functions that ran often enough to matter, each
// with its fingerprint, and under each function the runs of its blocks and counted edges by
// position (edges: the block's position and the successor's number), zeros left out. A unit's
// function that is not listed ran rarely: it gets no counters. A unit that is not listed at all
// is unknown to the profile: its functions take the static estimates, as every function does
// without a profile.
#pragma once

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kel::meter {

struct FunctionProfile {
  std::uint64_t fingerprint = 0;
  std::map<unsigned, std::uint64_t> blocks;                     // position -> runs
  std::map<std::pair<unsigned, unsigned>, std::uint64_t> edges; // (position, successor) -> runs
};

struct UnitProfile {
  std::string path;
  std::map<std::string, FunctionProfile> functions;
};

class Profile {
public:
  // Reads the profile at `path`; on failure returns false and sets `error` to one line.
  static bool read(llvm::StringRef path, Profile& profile, std::string& error);

  // The unit whose path ends `module_identifier` (after a '/'), or null.
  const UnitProfile* unit_for(llvm::StringRef module_identifier) const;

private:
  std::vector<UnitProfile> units_;
};

} // namespace kel::meter
