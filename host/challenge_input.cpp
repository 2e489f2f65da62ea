#include "host/challenge_input.h"

#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "kel-core/include/kel/core/bytes.h"
#include "kel-core/include/kel/core/failure.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace kel::host {

using satisfiability::Challenge;
using satisfiability::Seed;
using satisfiability::Track;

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
    if (n > max_bytes - text.size()) {
      too_long = true;
      break;
    }
    text.append(buffer, n);
  }
  bool failed = !too_long && std::ferror(in) != 0;
  int error = errno;
  if (in != stdin) std::fclose(in);
  if (failed) input_error(name + ": cannot read: " + std::strerror(error));
  if (too_long) input_error(name + ": longer than " + std::to_string(max_bytes) + " bytes");
  return text;
}

Seed seed_option(const std::string& option, const std::string& hex) {
  if (hex.empty()) return Seed{};
  std::string error;
  std::optional<Seed> seed = satisfiability::parse_seed_hex(hex, error);
  if (!seed) input_error(option + ": " + error);
  return *seed;
}

std::int64_t integer_option(const std::string& option, const std::string& text, std::int64_t min,
                            std::int64_t max) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  bool digits = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                  (text[0] == '-' && text.size() > 1));
  if (!digits || end != text.data() + text.size() || ec == std::errc::invalid_argument)
    input_error(option + ": '" + satisfiability::forms::printable(text) +
                "' is not a decimal integer");
  if (ec == std::errc::result_out_of_range || value < min || value > max)
    input_error(option + ": " + satisfiability::forms::printable(text) + " is out of range (" +
                std::to_string(min) + " to " + std::to_string(max) + ")");
  return value;
}

std::int64_t seconds_option(const std::string& option, const std::string& text) {
  std::size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !digits(whole) || !digits(fraction) ||
      (point != std::string::npos && fraction.empty()))
    input_error(option + ": '" + satisfiability::forms::printable(text) +
                "' is not a number of seconds");
  if (fraction.size() > 3 || whole.size() > 10 || std::stoll(whole) > 1000000000)
    input_error(option + ": " + satisfiability::forms::printable(text) +
                " is out of range (0 to 1000000000 seconds, at most three decimals)");
  fraction.resize(3, '0');
  return std::stoll(whole) * 1000 + std::stoll(fraction);
}

Seed offset_seed(const Seed& base, std::uint64_t offset) {
  Seed seed = base;
  store_le64(load_le64(seed.bytes) + offset, seed.bytes);
  return seed;
}

Track track_option(const std::string& option, const std::string& text) {
  std::string error;
  std::optional<Track> track = satisfiability::read_track(text, error);
  if (!track) input_error(option + ": " + error);
  // The generator draws variables from 1..(num_variables mod 2^32), as signed 32-bit values,
  // and builds its tables with a signed 64-bit size: refuse what it cannot build up front.
  const auto high = static_cast<std::int32_t>(static_cast<std::uint32_t>(track->num_variables + 1));
  if (high <= 1) {
    input_error(option + " " + satisfiability::forms::printable(text) +
                ": num_variables modulo 2^32 must lie in 1..2147483646 for the generator");
  }
  const double clauses = static_cast<double>(track->num_variables) *
                         static_cast<double>(track->clauses_to_variables_ratio) / 1000.0;
  if (clauses >= static_cast<double>(INT64_MAX / 12))
    input_error(option + " " + satisfiability::forms::printable(text) +
                ": too many clauses to generate");
  return *track;
}

namespace {

// Opens `path` (`-`: standard input) and hands the stream to `read`, a streaming reader, within
// the budget of `memory_limit` bytes (negative: none).
template <typename Read>
Challenge read_challenge_file(const std::string& option, const std::string& path,
                              std::int64_t memory_limit, Read read) {
  const std::string name = option + " " + shown_path(path);
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (in == nullptr) input_error(name + ": cannot open: " + std::strerror(errno));
  satisfiability::ReadBudget budget;
  if (memory_limit >= 0) budget.max_bytes = static_cast<std::uint64_t>(memory_limit);
  std::string error;
  errno = 0;
  std::optional<Challenge> challenge = read(in, error, &budget);
  const int read_errno = errno;
  const bool failed = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (failed) input_error(name + ": cannot read: " + std::strerror(read_errno));
  if (!challenge && budget.exhausted)
    throw ExitError{exit_refused, name + ": " + error + " (--memory-limit)"};
  if (!challenge) input_error(name + ": " + error);
  return std::move(*challenge);
}

} // namespace

Challenge load_challenge(const ChallengeOptions& options, std::int64_t memory_limit) {
  Activity activity("reading the challenge");
  if (!options.challenge_file.empty()) {
    return read_challenge_file(
        "--challenge", options.challenge_file, memory_limit,
        [](std::FILE* in, std::string& error, satisfiability::ReadBudget* budget) {
          return satisfiability::read_challenge_record(in, error, budget);
        });
  }
  if (!options.dimacs_file.empty()) {
    Seed seed = seed_option("--seed", options.seed_hex);
    Challenge challenge = read_challenge_file(
        "--dimacs", options.dimacs_file, memory_limit,
        [](std::FILE* in, std::string& error, satisfiability::ReadBudget* budget) {
          return satisfiability::read_dimacs(in, error, budget);
        });
    challenge.seed = seed;
    return challenge;
  }
  if (!options.track_text.empty()) {
    Seed seed = seed_option("--seed", options.seed_hex);
    Track track = track_option("--track", options.track_text);
    try {
      return Challenge::generate_instance(seed, track);
    } catch (const Failure& failure) {
      input_error("--track " + satisfiability::forms::printable(options.track_text) +
                  ": cannot generate: " + failure.message);
    }
  }
  input_error("no challenge given: use --challenge FILE, --dimacs FILE or --seed HEX64 --track "
              "TRACK");
}

} // namespace kel::host
