// The textual forms of the satisfiability records, for the programs that exchange challenges and
// solutions as text (the `kel` host, tests). Host-side only: this code allocates through the C
// library and links zlib; the module carries none of it.
//
// Every reader returns an empty optional on malformed input and then sets `error` to one line
// (no trailing newline) naming what was wrong. Readers that take a JSON value name the
// expectation of their type when the value is of another kind:
//
//   Track         "a string of the form 'key=value,key=value'"
//   Solution      "a base64 encoded, zlib compressed, serialized Solution"
//   Challenge     "struct Challenge"     (keys: "field identifier")
//   SolutionData  "struct SolutionData"  (keys: "field identifier")
//
// Forms:
//   Track         num_variables=N,clauses_to_variables_ratio=R   (either order, decimal numbers)
//   Seed          64 hexadecimal digits, bytes 0..31 in order (written lower case)
//   Challenge     {"seed":"<seed>","num_variables":N,"clauses":[[1,-2,3],...]}
//   Solution      base64 (standard alphabet, padded) of the zlib stream of: the variable count
//                 as 8 little-endian bytes, then one byte 0 or 1 per variable
//   SolutionData  {"num_variables":N,"solution":"<Solution text>"}
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kel::satisfiability {

inline constexpr std::string_view kTrackExpectation = "a string of the form 'key=value,key=value'";
inline constexpr std::string_view kSolutionExpectation =
    "a base64 encoded, zlib compressed, serialized Solution";
inline constexpr std::string_view kChallengeExpectation = "struct Challenge";
inline constexpr std::string_view kSolutionDataExpectation = "struct SolutionData";
inline constexpr std::string_view kKeyExpectation = "field identifier";

// ---- Reading a challenge from a stream ----

// The longest token a reader takes (a number, a key, a string, a DIMACS word): far more than any
// well-formed challenge needs, and it bounds what a reader holds of a text it has not yet
// understood.
inline constexpr std::size_t kMaxTokenBytes = 4096;

// What the readers of a challenge may hold while reading a stream: the text they keep (its
// buffer), the clause list's capacity (24 bytes a clause) and 4 bytes a literal. A read that
// would take more is refused with `exhausted` set.
struct ReadBudget {
  std::uint64_t max_bytes = UINT64_MAX;
  bool exhausted = false;
};

// ---- Seed ----
std::optional<Seed> parse_seed_hex(std::string_view text, std::string& error);
std::string format_seed_hex(const Seed& seed);

// ---- Track ----
// `text` is the bare key=value text (as given on a command line).
std::optional<Track> read_track(std::string_view text, std::string& error);
// `json` is one JSON value, which must be a string holding the key=value text.
std::optional<Track> read_track_value(std::string_view json, std::string& error);
std::string write_track(const Track& track);

// ---- Challenge (keyed record, JSON) ----
// Streams through the text: a record of millions of clauses never becomes a value tree.
// Literals must be 32-bit integers; their range against num_variables is not checked here. A
// token longer than kMaxTokenBytes is refused.
std::optional<Challenge> read_challenge_record(std::string_view json, std::string& error);
// Reads the stream, but no further than a byte that no record can hold or a token longer than
// kMaxTokenBytes, then the record. What it holds (the text kept, the clauses) is bounded by
// `budget` when given.
std::optional<Challenge> read_challenge_record(std::FILE* in, std::string& error,
                                               ReadBudget* budget = nullptr);
// Appends the record (one line, no trailing newline) to `out`.
void write_challenge_record(const Challenge& challenge, std::string& out);
// Writes the record (one line, no trailing newline); false when the stream reports an error.
bool write_challenge_record(const Challenge& challenge, std::FILE* out);

// ---- Solution (text) ----
// `text` is the bare base64 text. It must inflate to exactly 8 + count bytes.
std::optional<Solution> read_solution_text(std::string_view text, std::string& error);
// The same for a text that must hold exactly `expected_count` variables: any other count is
// refused as soon as it is read, before anything past it is inflated.
std::optional<Solution> read_solution_text(std::string_view text, std::uint64_t expected_count,
                                           std::string& error);
// `json` is one JSON value, which must be a string holding the base64 text.
std::optional<Solution> read_solution_value(std::string_view json, std::string& error);
std::string write_solution_text(const Solution& solution);
// The longest Solution text of `count` variables that the writer can produce (zlib's bound for
// the serialized bytes, in base64): a reader expecting `count` variables can refuse a longer
// text unread.
std::uint64_t max_solution_text_size(std::uint64_t count);

// ---- SolutionData (keyed record, JSON) ----
// Reads the record only; the solution text inside is not decoded (use read_solution_text).
std::optional<SolutionData> read_solution_data(std::string_view json, std::string& error);
std::string write_solution_data(const SolutionData& data);

} // namespace kel::satisfiability
