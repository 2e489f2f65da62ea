// Numbers and strings as kel's reports and rows write them, each whole: none is cut to fit a
// buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kel::host {

// printf into a string of the length the text takes.
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...);

// The shortest decimal text that reads back as exactly `value` ("0.25", "1e+40").
std::string shortest_number(double value);

// A JSON string literal of `text`.
std::string json_string(const std::string& text);
// 1536 -> "1.5 KiB".
std::string human_bytes(double bytes);
// 12345678 -> "12,345,678".
std::string grouped(std::int64_t value);

// A path as an error names it: control bytes escaped, at most 256 bytes of it.
std::string shown_path(std::string_view path);

} // namespace kel::host
