/*
 * Turns numbers, strings and paths into text for output. formatted() measures its text before
 * writing it, and human_bytes() builds on it; the other functions stand alone, and nothing is kept
 * between calls.
 */
#include "host/report_text.h"

#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <system_error>

namespace kel::host {

std::string formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the pass that writes the text needs its own copy.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  // The extra byte is for the terminator, which lands on the string's own. A negative size, an
  // encoding error, gives an empty string.
  if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

std::string shortest_number(double value) {
  char text[32]; // the longest shortest form of a double is 24 characters
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      // Bytes from 0x20 up, UTF-8 sequences included, pass unchanged; as unsigned char, those
      // above 0x7f don't look negative here.
      if (c < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out += escaped;
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + "\"";
}

std::string human_bytes(double bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  double magnitude = bytes < 0 ? -bytes : bytes;
  while (magnitude >= 1024 && unit < 4) {
    magnitude /= 1024;
    bytes /= 1024;
    ++unit;
  }
  if (unit == 0) return formatted("%.0f B", bytes);
  return formatted("%.1f %s", bytes, kUnits[unit]);
}

std::string grouped(std::int64_t value) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  // Negating as unsigned also works for INT64_MIN, whose magnitude doesn't fit an int64_t.
  if (value < 0) magnitude = 0 - magnitude;
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: 12345 gets one at i = 2, with 3 left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

std::string shown_path(std::string_view path) {
  return satisfiability::forms::printable(path, 256);
}

} // namespace kel::host
