/*
 * Turns the text of command-line options into checked values: numbers, durations, seeds, tracks,
 * shards and the solver module. Each parser takes the option's name so that a refusal can quote
 * it, and refuses through input_error. The code after such a call uses the value as valid, so it
 * relies on input_error not returning. Module loading instead turns a load failure into an
 * ExitError.
 */
#include "host/options.h"

#include "host/cli.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace kel::host {

using satisfiability::Seed;
using satisfiability::Track;
using satisfiability::forms::printable;

namespace {

// The offset of the first byte that does not belong to a well-formed UTF-8 sequence (RFC 3629:
// no overlong forms, no surrogates, nothing past U+10FFFF), or npos when there is none.
std::size_t first_non_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte, which excludes the overlong
    // forms, the surrogates and what lies past U+10FFFF.
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms; a stray continuation
    // byte, 80 to BF, also falls through to the final else.
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      // For example, E0 80 80 would spell U+0000 in three bytes, and ED A0 80 would be the
      // surrogate U+D800.
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    // A sequence cut off by the end of the text is reported at its lead byte, and the reads below
    // stay within the text.
    if (text.size() - i < n) return i;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return i;
    for (std::size_t k = 2; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return i;
    i += n;
  }
  return std::string_view::npos;
}

} // namespace

std::string hyperparameters_option(const std::string& option, const std::string& text) {
  // The module takes the text as UTF-8 without checking it: the host guarantees it.
  const std::size_t bad = first_non_utf8(text);
  if (bad != std::string_view::npos) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(text[bad])));
    input_error(option + ": not UTF-8: byte " + std::to_string(bad + 1) + " (" + byte +
                ") does not begin a well-formed sequence");
  }
  return text;
}

// An empty text gives the value-initialised Seed without reaching the parser.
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
  // A lone minus sign is refused here; a leading plus or space fails too, as from_chars accepts
  // neither.
  bool digits = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                  (text[0] == '-' && text.size() > 1));
  if (!digits || end != text.data() + text.size() || ec == std::errc::invalid_argument)
    input_error(option + ": '" + printable(text) + "' is not a decimal integer");
  // On overflow from_chars still consumes every digit, so a number too long for 64 bits passes the
  // syntax test and is reported here as out of range.
  if (ec == std::errc::result_out_of_range || value < min || value > max)
    input_error(option + ": " + printable(text) + " is out of range (" + std::to_string(min) +
                " to " + std::to_string(max) + ")");
  return value;
}

// Returns milliseconds, worked out on the digits so that no binary fraction rounds them. "1.5"
// splits into "1" and "5", the fraction is padded to "500", and the result is 1500. Both "1." and
// ".5" are refused.
std::int64_t seconds_option(const std::string& option, const std::string& text) {
  std::size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  auto digits = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || !digits(whole) || !digits(fraction) ||
      (point != std::string::npos && fraction.empty()))
    input_error(option + ": '" + printable(text) + "' is not a number of seconds");
  // The length test comes before stoll, which would throw on a number too large for it; ten digits
  // always fit.
  if (fraction.size() > 3 || whole.size() > 10 || std::stoll(whole) > 1000000000)
    input_error(option + ": " + printable(text) +
                " is out of range (0 to 1000000000 seconds, at most three decimals)");
  fraction.resize(3, '0');
  return std::stoll(whole) * 1000 + std::stoll(fraction);
}

Track track_option(const std::string& option, const std::string& text) {
  std::string error;
  std::optional<Track> track = satisfiability::read_track(text, error);
  if (!track) input_error(option + ": " + error);
  // The generator draws variables from 1..(num_variables mod 2^32), as signed 32-bit values,
  // and builds its tables with a signed 64-bit size: refuse what it cannot build up front.
  const auto high = static_cast<std::int32_t>(static_cast<std::uint32_t>(track->num_variables + 1));
  // 2147483646 gives high = 2147483647 and passes; one more variable wraps to a negative value,
  // and 0 variables gives 1, so both are refused.
  if (high <= 1) {
    input_error(option + " " + printable(text) +
                ": num_variables modulo 2^32 must lie in 1..2147483646 for the generator");
  }
  // The ratio is in thousandths: 1000 variables at 4200 make 4200 clauses. The product is taken in
  // double because it could overflow a 64-bit integer.
  const double clauses = static_cast<double>(track->num_variables) *
                         static_cast<double>(track->clauses_to_variables_ratio) / 1000.0;
  if (clauses >= static_cast<double>(INT64_MAX / 12))
    input_error(option + " " + printable(text) + ": too many clauses to generate");
  return *track;
}

Shard shard_option(const std::string& option, const std::string& text) {
  std::size_t slash = text.find('/');
  if (slash == std::string::npos)
    input_error(option + ": '" + printable(text) + "' is not of the form K/N");
  // The count is read first because it bounds the index: "3/4" is accepted and "4/4" refused. Its
  // minimum of 1 keeps count - 1 from going negative. In "1/2/3" the count text is "2/3", which is
  // not an integer.
  std::int64_t count = integer_option(option, text.substr(slash + 1), 1);
  std::int64_t index = integer_option(option, text.substr(0, slash), 0, count - 1);
  return {static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(count)};
}

void ModuleOption::add_to(CLI::App& command) {
  // CLI11 keeps a reference to path_ and fills it while parsing, so this object must outlive the
  // parse and load() belongs after it.
  command.add_option("--module", path_, "the solver module to load")
      ->type_name("PATH")
      ->default_str("lib/libvelunder.so beside the kel executable's bin/");
}

std::unique_ptr<Module> ModuleOption::load() const {
  return load_module_or_exit(path_.empty() ? default_module_path() : path_);
}

std::unique_ptr<Module> load_module_or_exit(const std::string& path) {
  try {
    return load_module(path);
  } catch (const ModuleLoadError& e) {
    // Running out of address space gets its own exit status, so a caller can tell it from a wrong
    // path or an unusable library.
    throw ExitError{e.out_of_memory ? exit_refused : exit_usage, e.what()};
  }
}

} // namespace kel::host
