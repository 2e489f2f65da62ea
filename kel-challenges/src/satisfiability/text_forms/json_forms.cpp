/*
 * Words values and parse failures for one-line errors, and reads a JSON text that must hold one
 * string. The describing functions name a value's kind, invalid_type joins that name to what was
 * expected, and located adds the line and column. read_string_value runs the parser over a handler
 * whose callbacks return null to go on or a message to refuse the value; a failed read comes back
 * as a ParseError, which located turns into the caller's error.
 */
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"

#include <charconv>

namespace kel::satisfiability::forms {

std::string describe_number(const json::Number& n) {
  char buffer[32];
  if (n.integral) {
    std::string digits = std::to_string(n.magnitude);
    return "integer `" + std::string(n.negative ? "-" : "") + digits + "`";
  }
  // Without a precision, to_chars gives the shortest digits that read back as the same value: 1.5
  // stays `1.5`, while 5.0 becomes `5` and just the words before it tell it from an integer.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n.value);
  (void)ec;
  return "floating point `" + std::string(buffer, end) + "`";
}

std::string printable(std::string_view text, std::size_t limit) {
  std::string_view shown = text;
  if (shown.size() > limit) {
    // With limit 60 and a three-byte character at offsets 59 to 61, text[60] is a continuation
    // byte, so the cut moves to 59 and the character is dropped whole.
    std::size_t cut = limit;
    // Continuation bytes (10xxxxxx) belong to the sequence before them.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
      --cut;
    shown = text.substr(0, cut);
  }
  std::string out;
  // The limit counts input bytes, not output: 60 control bytes such as 0x01 grow to 240
  // characters.
  out.reserve(shown.size() + 8);
  for (char c : shown) {
    // Where char is signed, UTF-8 bytes from 0x80 up would compare below 0x20 and be escaped; as
    // unsigned they pass through unchanged.
    auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  if (shown.size() < text.size()) out += "\u2026";
  return out;
}

std::string describe_string(std::string_view s) {
  return "string \"" + printable(s) + "\"";
}

std::string describe_bool(bool b) {
  return b ? "boolean `true`" : "boolean `false`";
}

std::string invalid_type(std::string_view what, std::string_view expectation) {
  return "invalid type: " + std::string(what) + ", expected " + std::string(expectation);
}

std::string located(const json::ParseError& error) {
  return std::string(error.message) + " at line " + std::to_string(error.line) + " column " +
         std::to_string(error.column);
}

namespace {

// Accepts a string and refuses every other value at its first event, so the key and end callbacks
// have nothing to check.
class StringValue final : public json::Handler {
public:
  explicit StringValue(std::string_view expectation) : expectation_(expectation) {}
  std::string value;

  const char* on_null() override { return refuse("null"); }
  const char* on_bool(bool b) override { return refuse(describe_bool(b)); }
  const char* on_number(const json::Number& n) override { return refuse(describe_number(n)); }
  const char* on_string(std::string_view s) override {
    value.assign(s);
    return nullptr;
  }
  const char* on_begin_list() override { return refuse("sequence"); }
  const char* on_end_list() override { return nullptr; }
  const char* on_begin_object() override { return refuse("map"); }
  const char* on_key(std::string_view) override { return nullptr; }
  const char* on_end_object() override { return nullptr; }

private:
  const char* refuse(std::string_view what) {
    // The returned pointer points into message_, so the handler has to outlive the use of the
    // message; read_string_value copies it through located while the handler is still in scope.
    message_ = invalid_type(what, expectation_);
    return message_.c_str();
  }
  std::string_view expectation_;
  std::string message_;
};

} // namespace

std::optional<std::string> read_string_value(std::string_view json, std::string_view expectation,
                                             std::string& error) {
  StringValue handler(expectation);
  json::ParseError parse_error;
  if (!json::read(json, handler, parse_error)) {
    error = located(parse_error);
    return std::nullopt;
  }
  return std::move(handler.value);
}

} // namespace kel::satisfiability::forms
