// Where a subcommand takes its challenge from: a keyed JSON record (--challenge FILE, `-` for
// standard input), a DIMACS file (--dimacs FILE, with --seed as the solver's seed), or the
// generator (--seed HEX64 --track TRACK). Shared by `kel solve` and `kel verify`. Files may be
// compressed (gzip, xz, bzip2, zstd: byte_source.h), as `kel bench --instances` reads them.
#pragma once

#include "host/cli.h"
#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kel::host {

struct ChallengeOptions {
  std::string challenge_file;
  std::string dimacs_file;
  std::string seed_hex;
  std::string track_text;
};

// Registers --challenge, --dimacs, --seed and --track on `command`.
void add_challenge_options(CLI::App& command, ChallengeOptions& options);

// Builds the challenge the options name; an input error is an ExitError (status 2). A file is
// read as a stream, holding at most `memory_limit` bytes for the challenge (its kept text, 24
// bytes a clause, 4 a literal; negative: no limit), or the ExitError has status 3.
satisfiability::Challenge load_challenge(const ChallengeOptions& options,
                                         std::int64_t memory_limit = -1);

// Reads a DIMACS file (`-`: standard input), plain or compressed, holding at most `memory_limit`
// bytes for its clauses (negative: no limit). Null with `error` set (one line, without the
// file's name) when it cannot; `over_budget` then says whether the limit stopped it.
std::optional<satisfiability::Challenge> read_dimacs_file(const std::string& path,
                                                          std::int64_t memory_limit,
                                                          std::string& error, bool& over_budget);

// Reads a whole file (`-`: standard input) of at most `max_bytes` bytes; an unreadable or longer
// file is an ExitError naming `what`.
std::string read_input_file(const std::string& path, const std::string& what,
                            std::uint64_t max_bytes);

} // namespace kel::host
