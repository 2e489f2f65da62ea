// Reads a text file line by line, for the small files a batch is described by (instance lists,
// expected statuses): each line without its newline or final carriage return, numbered from 1,
// at most a given length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace kel::host {

struct LineError {
  std::uint64_t line = 0; // the line at fault; 0 for the file as a whole
  std::string message;

  // "FILE:LINE: message", or "FILE: message".
  std::string at(const std::string& file) const {
    return file + (line > 0 ? ":" + std::to_string(line) : "") + ": " + message;
  }
};

// Calls `on_line(line, number)` for each line of `in`, a last line without a newline included.
// Returns false when `on_line` does (which sets `error` itself), at a line longer than
// `max_bytes` before its newline, and at a read error.
bool read_lines(std::FILE* in, std::size_t max_bytes,
                const std::function<bool(std::string_view line, std::uint64_t number)>& on_line,
                LineError& error);

} // namespace kel::host
