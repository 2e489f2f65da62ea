// Shared pieces of the JSON-based readers: how a value of the wrong kind is described in an
// error, and how a reader's error becomes one line with its place.
#pragma once

#include "kel-core/include/kel/core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace kel::satisfiability::forms {

// "integer `5`", "floating point `1.5`", "string \"abc\"", "boolean `true`", "null",
// "sequence", "map": the kind of a value as the first event of it shows.
std::string describe_number(const json::Number& n);
std::string describe_string(std::string_view s);
std::string describe_bool(bool b);

// How much of an input an error quotes: the first `kQuotedBytes` bytes (cut back to the start of
// a UTF-8 sequence), then "…".
inline constexpr std::size_t kQuotedBytes = 60;

// `text` as an error quotes it: at most its first `limit` bytes, then "…" when it is longer,
// with its control bytes written as escapes (\n, \t, \x01 ...), so that an error that quotes
// its input stays on one short line whatever the input.
std::string printable(std::string_view text, std::size_t limit = kQuotedBytes);

// "invalid type: <what>, expected <expectation>"
std::string invalid_type(std::string_view what, std::string_view expectation);

// "<message> at line L column C"
std::string located(const json::ParseError& error);

// Reads a JSON text that must hold one string and gives its decoded bytes; a value of another
// kind is "invalid type: ..., expected <expectation>".
std::optional<std::string> read_string_value(std::string_view json, std::string_view expectation,
                                             std::string& error);

} // namespace kel::satisfiability::forms
