// The values of kel's options, read from their text: each reader names its option in the one
// line of an input error (status 2). Shared by the subcommands.
#pragma once

#include "host/lib/module.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace kel::host {

// A seed from its 64 hex digits (all zero bytes when `hex` is empty), or an ExitError naming
// `option`.
satisfiability::Seed seed_option(const std::string& option, const std::string& hex);
// A decimal integer in [min, max] given to `option`, or an ExitError naming it.
std::int64_t integer_option(const std::string& option, const std::string& text, std::int64_t min,
                            std::int64_t max = INT64_MAX);
// A time in seconds given to `option` ("60", "0.25": at most three decimals, at most 10^9 s), as
// milliseconds; or an ExitError naming the option.
std::int64_t seconds_option(const std::string& option, const std::string& text);
// A track from its key=value text, or an ExitError naming `option`.
satisfiability::Track track_option(const std::string& option, const std::string& text);

// A hyperparameters text given to `option`, which must be UTF-8 (the module reads it as such
// without checking), or an ExitError naming the first byte that is not.
std::string hyperparameters_option(const std::string& option, const std::string& text);

// One shard of a batch: the challenges whose index i has i mod count = index.
struct Shard {
  std::uint64_t index = 0;
  std::uint64_t count = 1;
};
// "K/N" with 0 <= K < N given to `option`, or an ExitError naming it.
Shard shard_option(const std::string& option, const std::string& text);

// --module PATH: the solver module a subcommand loads, by default lib/libvelunder.so beside the
// executable's bin/.
class ModuleOption {
public:
  // Registers --module on `command`.
  void add_to(CLI::App& command);
  // Loads the module, or ends with an ExitError naming it (status 2; 3 when the address space
  // ran out while it was mapped).
  std::unique_ptr<Module> load() const;

private:
  std::string path_;
};

// Loads the module at `path`, or ends with an ExitError naming it, as ModuleOption::load does.
std::unique_ptr<Module> load_module_or_exit(const std::string& path);

} // namespace kel::host
