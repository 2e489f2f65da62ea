/*
 * Declares the options that name a challenge and turns the chosen one into a Challenge: a keyed
 * JSON record, a DIMACS file, or a track generated from a seed. Both file forms run through
 * read_through_source(), which puts a decompressing ByteSource under a streaming reader and sorts
 * failures into source, stream and budget errors. load_challenge() ends the command on failure,
 * while read_dimacs_file() hands the error text back to its caller. read_input_file() stands
 * apart: it reads a whole file as it is, without decompression, up to a byte limit.
 */
#include "host/challenge_input.h"

#include "host/byte_source.h"
#include "host/options.h"
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "kel-core/include/kel/core/failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kel::host {

using satisfiability::Challenge;
using satisfiability::Seed;
using satisfiability::Track;

// CLI11 keeps references to the fields of `options`, so the struct must outlive the parsing of the
// command line.
void add_challenge_options(CLI::App& command, ChallengeOptions& options) {
  auto* challenge = command
                        .add_option("--challenge", options.challenge_file,
                                    "the challenge as a keyed JSON record; - reads standard input")
                        ->type_name("FILE");
  auto* dimacs = command
                     .add_option("--dimacs", options.dimacs_file,
                                 "the challenge as a DIMACS CNF file; - reads standard input")
                     ->type_name("FILE");
  command
      .add_option("--seed", options.seed_hex,
                  "64 hex digits: with --track the instance seed, with --dimacs the seed "
                  "handed to the solver")
      ->type_name("HEX64")
      ->default_str("all zero bytes")
      ->excludes(challenge);
  auto* track = command
                    .add_option("--track", options.track_text,
                                "generate the challenge: "
                                "num_variables=N,clauses_to_variables_ratio=R")
                    ->type_name("TRACK");
  // With the exclusion on --seed above, this leaves --seed free to go with --dimacs or --track,
  // while the three sources rule each other out.
  challenge->excludes(dimacs)->excludes(track);
  dimacs->excludes(track);
}

std::string read_input_file(const std::string& path, const std::string& what,
                            std::uint64_t max_bytes) {
  const std::string name = what + " " + shown_path(path);
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (in == nullptr) input_error(name + ": cannot open: " + std::strerror(errno));
  std::string text;
  char buffer[1 << 16];
  std::size_t n;
  bool too_long = false;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    // Written as a subtraction so that it cannot overflow: text never grows past max_bytes. With a
    // limit of 100 and 90 bytes held, a chunk of 10 is accepted and one of 11 is refused.
    if (n > max_bytes - text.size()) {
      too_long = true;
      break;
    }
    text.append(buffer, n);
  }
  bool failed = !too_long && std::ferror(in) != 0;
  // Saved before fclose(), which may change errno.
  int error = errno;
  if (in != stdin) std::fclose(in);
  if (failed) input_error(name + ": cannot read: " + std::strerror(error));
  if (too_long) input_error(name + ": longer than " + std::to_string(max_bytes) + " bytes");
  return text;
}

namespace {

// Opens `path` (`-`: standard input) through its decompressor and hands the stream to `read`, a
// streaming reader, within the budget of `memory_limit` bytes (negative: none). Null with
// `error` set when it cannot; `over_budget` then says whether the budget stopped it.
template <typename Read>
std::optional<Challenge> read_through_source(const std::string& path, std::int64_t memory_limit,
                                             std::string& error, bool& over_budget, Read read) {
  // Reset first, so the early returns below do not report a budget stop.
  over_budget = false;
  std::unique_ptr<ByteSource> source = ByteSource::open(path, error);
  if (!source) return std::nullopt;
  // The stream belongs to the source and is closed with it on return, so it is not closed here and
  // `read` must not keep it.
  std::FILE* in = source->stream();
  if (in == nullptr) {
    error = "cannot read: out of memory";
    return std::nullopt;
  }
  satisfiability::ReadBudget budget;
  // A limit of 0 is passed on as a budget of 0 bytes; only a negative one leaves the budget as it
  // was constructed.
  if (memory_limit >= 0) budget.max_bytes = static_cast<std::uint64_t>(memory_limit);
  errno = 0;
  std::optional<Challenge> challenge = read(in, error, &budget);
  // Taken right after the reader returns, because later library calls may overwrite it before the
  // message is built.
  const int read_errno = errno;
  // The decoder's own words say what is wrong with compressed data, before the reader's.
  if (source->failed()) {
    error = source->error();
    return std::nullopt;
  }
  if (std::ferror(in) != 0) {
    error = std::string("cannot read: ") + std::strerror(read_errno);
    return std::nullopt;
  }
  // Reached only when neither the source nor the stream failed, so a read error is never reported
  // as a budget stop, even if the budget ran out as well.
  over_budget = !challenge && budget.exhausted;
  return challenge;
}

// Turns the error text into an exit. A budget stop leaves with exit_refused and names the option
// that sets the limit; the other failures go to input_error() as bad input.
Challenge read_challenge_file(const std::string& option, const std::string& path,
                              std::int64_t memory_limit, bool dimacs) {
  const std::string name = option + " " + shown_path(path);
  std::string error;
  bool over_budget = false;
  std::optional<Challenge> challenge =
      dimacs ? read_dimacs_file(path, memory_limit, error, over_budget)
             : read_through_source(
                   path, memory_limit, error, over_budget,
                   [](std::FILE* in, std::string& why, satisfiability::ReadBudget* budget) {
                     return satisfiability::read_challenge_record(in, why, budget);
                   });
  if (!challenge && over_budget)
    throw ExitError{exit_refused, name + ": " + error + " (--memory-limit)"};
  if (!challenge) input_error(name + ": " + error);
  return std::move(*challenge);
}

} // namespace

std::optional<Challenge> read_dimacs_file(const std::string& path, std::int64_t memory_limit,
                                          std::string& error, bool& over_budget) {
  return read_through_source(
      path, memory_limit, error, over_budget,
      [](std::FILE* in, std::string& why, satisfiability::ReadBudget* budget) {
        return satisfiability::read_dimacs(in, why, budget);
      });
}

// The first source given wins, in the order --challenge, --dimacs, --track, and --seed alone is
// not enough. The Activity lives until the function is left, so it covers reading as well as
// generating.
Challenge load_challenge(const ChallengeOptions& options, std::int64_t memory_limit) {
  Activity activity("reading the challenge");
  if (!options.challenge_file.empty()) {
    return read_challenge_file("--challenge", options.challenge_file, memory_limit, false);
  }
  if (!options.dimacs_file.empty()) {
    // Parsed before the file is opened, so a seed that is refused costs no long read.
    Seed seed = seed_option("--seed", options.seed_hex);
    Challenge challenge = read_challenge_file("--dimacs", options.dimacs_file, memory_limit, true);
    // Replaces whatever seed the reader put into the challenge, since for a DIMACS file the seed
    // comes from the command line.
    challenge.seed = seed;
    return challenge;
  }
  if (!options.track_text.empty()) {
    Seed seed = seed_option("--seed", options.seed_hex);
    Track track = track_option("--track", options.track_text);
    try {
      return Challenge::generate_instance(seed, track);
    } catch (const Failure& failure) {
      // The track text comes from the user, so it goes through printable() before it enters the
      // message.
      input_error("--track " + satisfiability::forms::printable(options.track_text) +
                  ": cannot generate: " + failure.message);
    }
  }
  input_error("no challenge given: use --challenge FILE, --dimacs FILE or --seed HEX64 --track "
              "TRACK");
}

} // namespace kel::host
