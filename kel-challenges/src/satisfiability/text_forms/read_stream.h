// Reads a whole stream into memory for the readers that parse a text at once.
#pragma once

#include <cstdio>
#include <string>

namespace kel::satisfiability::forms {

// Appends everything `in` holds to `text`; false when the stream reports a read error.
inline bool read_stream(std::FILE* in, std::string& text) {
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    text.append(buffer, n);
  return !std::ferror(in);
}

} // namespace kel::satisfiability::forms
