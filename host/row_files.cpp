#include "host/row_files.h"

#include "host/cli.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kel::host {

namespace {

// A row holds one Solution text, about 1.4 bytes per variable: far below this at any size the
// generator builds in memory.
constexpr std::size_t kMaxRowBytes = std::size_t{256} << 20;

// Calls `on_line(text, number, ended)` for each line of `path` (`-`: standard input); `ended`
// is false for a last line that no newline ends. Returns the bytes of the lines that ended.
template <typename OnLine> std::uint64_t for_each_line(const std::string& path, OnLine on_line) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (in == nullptr) input_error(shown_path(path) + ": cannot open: " + std::strerror(errno));
  std::string line;
  std::uint64_t number = 1, whole = 0;
  char buffer[1 << 16];
  std::size_t n;
  bool ok = true;
  try {
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
      for (std::size_t begin = 0; begin < n;) {
        const char* end = static_cast<const char*>(std::memchr(buffer + begin, '\n', n - begin));
        std::size_t stop = end == nullptr ? n : static_cast<std::size_t>(end - buffer);
        line.append(buffer + begin, stop - begin);
        if (line.size() > kMaxRowBytes)
          input_error(shown_path(path) + ":" + std::to_string(number) +
                      ": not a row: longer than " + std::to_string(kMaxRowBytes >> 20) + " MiB");
        if (end == nullptr) break;
        on_line(line, number++, true);
        whole += line.size() + 1;
        line.clear();
        begin = stop + 1;
      }
    }
    ok = std::ferror(in) == 0;
    if (ok && !line.empty()) on_line(line, number, false);
  } catch (...) {
    if (in != stdin) std::fclose(in);
    throw;
  }
  int error = errno;
  if (in != stdin) std::fclose(in);
  if (!ok) input_error(shown_path(path) + ": cannot read: " + std::strerror(error));
  return whole;
}

} // namespace

std::uint64_t read_row_file(const std::string& path, bool strict,
                            const std::function<void(Row&&, const Place&)>& on_row,
                            const std::string& torn) {
  const std::string name = path == "-" ? "standard input" : shown_path(path);
  return for_each_line(path, [&](const std::string& line, std::uint64_t number, bool ended) {
    Row row;
    std::string error;
    const Place place{name, number};
    if (read_row_json(line, row, error)) return on_row(std::move(row), place);
    if (!ended && !strict) {
      std::fprintf(stderr, "kel: %s\n",
                   satisfiability::forms::printable(
                       place.text() + ": the last line is cut short (" + error + "): " + torn, 400)
                       .c_str());
      return;
    }
    input_error(place.text() + ": not a row of kel bench: " + error);
  });
}

} // namespace kel::host
