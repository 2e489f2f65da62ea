#include "host/options.h"

#include "host/cli.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kel::host {

using satisfiability::Seed;
using satisfiability::Track;
using satisfiability::forms::printable;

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
    input_error(option + ": '" + printable(text) + "' is not a decimal integer");
  if (ec == std::errc::result_out_of_range || value < min || value > max)
    input_error(option + ": " + printable(text) + " is out of range (" + std::to_string(min) +
                " to " + std::to_string(max) + ")");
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
    input_error(option + ": '" + printable(text) + "' is not a number of seconds");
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
  if (high <= 1) {
    input_error(option + " " + printable(text) +
                ": num_variables modulo 2^32 must lie in 1..2147483646 for the generator");
  }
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
  std::int64_t count = integer_option(option, text.substr(slash + 1), 1);
  std::int64_t index = integer_option(option, text.substr(0, slash), 0, count - 1);
  return {static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(count)};
}

void ModuleOption::add_to(CLI::App& command) {
  command.add_option("--module", path_, "the solver module to load")
      ->type_name("PATH")
      ->default_str("lib/libvelunder.so beside the kel executable's bin/");
}

std::unique_ptr<Module> ModuleOption::load() const {
  try {
    return load_module(path_.empty() ? default_module_path() : path_);
  } catch (const ModuleLoadError& e) {
    throw ExitError{e.out_of_memory ? exit_refused : exit_usage, e.what()};
  }
}

} // namespace kel::host
