/*
 * Turns the caller's hyperparameter map into Settings, or into a one-line message naming the first
 * entry refused. Each entry is matched by key and checked by a converter that writes straight into
 * the settings. The chosen constants are later laid over the published row for the longest clause,
 * where the has_ flags tell a given value from an absent one.
 */
#include "kel-algorithms/src/satisfiability/breakweight/settings.h"

#include "kel-core/include/kel/core/json.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace kel::breakweight {
namespace {

constexpr std::size_t kQuotedKeyBytes = 40;

// The key in double quotes on one line: quotes, backslashes and control bytes escaped, cut after
// kQuotedKeyBytes bytes.
void append_quoted(Text& out, std::string_view key) {
  out.push('"');
  for (std::size_t i = 0; i < key.size(); ++i) {
    // The limit counts key bytes, not output: 40 control bytes print as 160 characters. A key of
    // exactly 40 bytes ends the loop first and gets no dots.
    if (i == kQuotedKeyBytes) {
      out.append("...");
      break;
    }
    // Where char is signed, bytes from 0x80 up would be negative and pass the control-byte test
    // below.
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (c == '"' || c == '\\') {
      out.push('\\');
      out.push(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out.append(escaped);
    } else {
      out.push(static_cast<char>(c));
    }
  }
  out.push('"');
}

// What a refused value was: its kind, or a number itself.
void append_value(Text& out, const json::Value& value) {
  switch (value.kind()) {
  case json::Value::Kind::null:
    out.append("null");
    return;
  case json::Value::Kind::boolean:
    out.append(value.as_bool() ? "true" : "false");
    return;
  case json::Value::Kind::number: {
    char number[32];
    // 17 significant digits tell any two doubles apart, and the longest output, 24 characters,
    // fits the buffer.
    std::snprintf(number, sizeof number, "%.17g", value.as_number().value);
    out.append(number);
    return;
  }
  case json::Value::Kind::string:
    out.append("a string");
    return;
  case json::Value::Kind::list:
    out.append("a list");
    return;
  case json::Value::Kind::object:
    out.append("an object");
    return;
  }
}

// Returns false in every case, so that read_settings can write the message and fail in one
// statement.
bool refuse(Text& message, std::string_view key, const char* expected, const json::Value& value) {
  message.clear();
  message.append("hyperparameter ");
  append_quoted(message, key);
  message.append(" must be ");
  message.append(expected);
  message.append(", not ");
  append_value(message, value);
  return false;
}

// A whole number from 1 below 2^64, written as an integer (1000000) or not (1e6).
bool flip_count(const json::Value& value, std::uint64_t& out) {
  if (value.kind() != json::Value::Kind::number) return false;
  const json::Number& n = value.as_number();
  if (n.integral) return n.to_u64(out) && out != 0;
  // The negated test also refuses NaN. The upper bound, 2^64, is excluded because converting it to
  // 64 bits would be undefined; 1e6 passes, 1.5 does not.
  if (!(n.value >= 1 && n.value < 18446744073709551616.0 && std::floor(n.value) == n.value))
    return false;
  out = static_cast<std::uint64_t>(n.value);
  return true;
}

bool positive_number(const json::Value& value, double& out) {
  if (value.kind() != json::Value::Kind::number) return false;
  out = value.as_number().value;
  return std::isfinite(out) && out > 0;
}

} // namespace

// After a false return, settings may hold the entries read so far and even the refused number, so
// use it only on true.
bool read_settings(const json::Object* map, Settings& settings, Text& message) {
  settings = Settings{};
  if (map == nullptr) return true;
  for (const json::Entry& entry : *map) {
    const std::string_view key = entry.key.view();
    const json::Value& value = entry.value;
    if (key == "cb") {
      if (!positive_number(value, settings.cb))
        return refuse(message, key, "a finite number above 0", value);
      settings.has_cb = true;
    } else if (key == "eps") {
      if (!positive_number(value, settings.eps))
        return refuse(message, key, "a finite number above 0", value);
      settings.has_eps = true;
    } else if (key == "max_flips") {
      if (!flip_count(value, settings.max_flips))
        return refuse(message, key, "a whole number from 1 to 18446744073709551615", value);
    } else {
      message.clear();
      message.append("unknown hyperparameter ");
      append_quoted(message, key);
      message.append(" (breakweight reads cb, eps and max_flips)");
      return false;
    }
  }
  return true;
}

Distribution chosen_distribution(const Settings& settings, std::uint64_t longest) {
  // The row fixes the form, which no setting changes. For longest 3 and cb 2.5 the result is
  // polynomial with cb 2.5 and eps 0.9; for longest 5 a given eps is stored, but the exponential
  // form does not read it.
  Distribution d = published_distribution(longest);
  if (settings.has_cb) d.cb = settings.cb;
  if (settings.has_eps) d.eps = settings.eps;
  return d;
}

} // namespace kel::breakweight
