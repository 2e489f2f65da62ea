// The Track text (num_variables=N,clauses_to_variables_ratio=R) and the seed's hex form.
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <charconv>
#include <limits>

namespace kel::satisfiability {

namespace {

// Gives the digit's value 0 to 15, or -1 for any other character, so callers must test the sign
// before they shift or combine it.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number of type T: digits only, within T's range.
template <typename T> bool parse_decimal(std::string_view text, T& out, std::string& why) {
  // Must be caught here: on empty text std::from_chars reports invalid_argument with its end
  // pointer at the end of the text, which the test after the conversion would take for success.
  if (text.empty()) {
    why = "an empty value";
    return false;
  }
  // Refuses signs, spaces and points before converting, so a failure of std::from_chars below can
  // only mean the value is too large.
  for (char c : text) {
    if (c < '0' || c > '9') {
      why = "'" + forms::printable(text) + "' is not a decimal number";
      return false;
    }
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // On overflow std::from_chars still consumes the whole run of digits and leaves `out` unchanged,
  // so the end pointer alone would not reveal it; the error code does.
  if (ec == std::errc::result_out_of_range || end != text.data() + text.size()) {
    why = "'" + forms::printable(text) + "' is out of range (at most " +
          std::to_string(std::numeric_limits<T>::max()) + ")";
    return false;
  }
  return true;
}

} // namespace

std::optional<Seed> parse_seed_hex(std::string_view text, std::string& error) {
  // The loop below indexes text[0] to text[63] unchecked and relies on this exact length.
  if (text.size() != 64) {
    error = "invalid seed: expected 64 hexadecimal digits, got " + std::to_string(text.size()) +
            " characters";
    return std::nullopt;
  }
  Seed seed{};
  for (std::size_t i = 0; i < 64; ++i) {
    int d = hex_digit(text[i]);
    if (d < 0) {
      error = "invalid seed: character " + std::to_string(i + 1) + " ('" +
              forms::printable(text.substr(i, 1)) + "') is not a hexadecimal digit";
      return std::nullopt;
    }
    // The even position sets the high half and the odd one merges the low half: for "a7", 10 << 4
    // gives 160, then 160 | 7 gives 167 (0xa7).
    seed.bytes[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? d << 4 : seed.bytes[i / 2] | d);
  }
  return seed;
}

std::string format_seed_hex(const Seed& seed) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(64, '0');
  for (std::size_t i = 0; i < 32; ++i) {
    // High half first, matching parse_seed_hex: 0xa7 gives digits 10 and 7, written "a7".
    out[2 * i] = kDigits[seed.bytes[i] >> 4];
    out[2 * i + 1] = kDigits[seed.bytes[i] & 0xF];
  }
  return out;
}

std::optional<Track> read_track(std::string_view text, std::string& error) {
  auto refuse = [&](const std::string& why) {
    error = "invalid Track '" + forms::printable(text) + "': " + why + "; expected " +
            std::string(kTrackExpectation) +
            " with the keys num_variables and clauses_to_variables_ratio";
    return std::nullopt;
  };
  Track track{};
  // Zero is an accepted value for either key, so separate flags tell a missing key from one given
  // as 0, and also catch repeats.
  bool have_variables = false, have_ratio = false;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    std::string_view pair = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Splits at the first '='; a second one stays in the value, so "num_variables=5=6" fails as a
    // decimal number.
    std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos)
      return refuse("'" + forms::printable(pair) + "' is not key=value");
    std::string_view key = pair.substr(0, eq), value = pair.substr(eq + 1);
    std::string why;
    if (key == "num_variables") {
      if (have_variables) return refuse("key 'num_variables' given twice");
      if (!parse_decimal(value, track.num_variables, why)) return refuse("num_variables: " + why);
      have_variables = true;
    } else if (key == "clauses_to_variables_ratio") {
      if (have_ratio) return refuse("key 'clauses_to_variables_ratio' given twice");
      if (!parse_decimal(value, track.clauses_to_variables_ratio, why)) {
        return refuse("clauses_to_variables_ratio: " + why);
      }
      have_ratio = true;
    } else {
      return refuse("unknown key '" + forms::printable(key) + "'");
    }
    if (comma == std::string_view::npos) break;
    // After a trailing comma `start` equals the text's size, which substr allows; the next pair is
    // then empty and is refused as not key=value.
    start = comma + 1;
  }
  if (!have_variables) return refuse("missing key 'num_variables'");
  if (!have_ratio) return refuse("missing key 'clauses_to_variables_ratio'");
  return track;
}

std::optional<Track> read_track_value(std::string_view json, std::string& error) {
  // `error` comes from whichever stage fails: taking the string out of the JSON, or reading its
  // key=value text.
  std::optional<std::string> text = forms::read_string_value(json, kTrackExpectation, error);
  if (!text) return std::nullopt;
  return read_track(*text, error);
}

std::string write_track(const Track& track) {
  return "num_variables=" + std::to_string(track.num_variables) +
         ",clauses_to_variables_ratio=" + std::to_string(track.clauses_to_variables_ratio);
}

} // namespace kel::satisfiability
