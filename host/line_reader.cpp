/*
 * Gathers bytes from fixed-size reads into one line buffer, so a line may span several reads. Each
 * completed line passes through finish_line, which hands it to the callback and advances the
 * number. The callback's view points into that reused buffer and holds only until the callback
 * returns.
 */
#include "host/line_reader.h"

#include <cerrno>
#include <cstring>

namespace kel::host {

bool read_lines(std::FILE* in, std::size_t max_bytes,
                const std::function<bool(std::string_view line, std::uint64_t number)>& on_line,
                LineError& error) {
  std::string line;
  std::uint64_t number = 1;
  auto finish_line = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool go_on = on_line(line, number);
    line.clear();
    ++number;
    return go_on;
  };
  char buffer[1 << 14];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    for (std::size_t begin = 0; begin < n;) {
      const void* newline = std::memchr(buffer + begin, '\n', n - begin);
      const std::size_t end =
          newline == nullptr ? n
                             : static_cast<std::size_t>(static_cast<const char*>(newline) - buffer);
      // Checked before the append, so the buffer never grows past max_bytes; a carriage return
      // still counts towards the limit.
      if (line.size() + (end - begin) > max_bytes) {
        error = {number, "a line longer than " + std::to_string(max_bytes) + " bytes"};
        return false;
      }
      line.append(buffer + begin, end - begin);
      if (newline == nullptr) break;
      if (!finish_line()) return false;
      begin = end + 1;
    }
  }
  if (std::ferror(in)) {
    error = {0, std::string("cannot read: ") + std::strerror(errno)};
    return false;
  }
  // Empty input, or input ending in a newline, causes no extra callback.
  return line.empty() || finish_line();
}

} // namespace kel::host
