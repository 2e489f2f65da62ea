// The total instruction count of a callgrind output file (its "totals:" or "summary:" line).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace kel::bench {

// Reads the file's total and removes the file.
inline std::optional<double> callgrind_total(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::optional<double> total;
  while (std::getline(in, line))
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
  std::remove(path.c_str());
  return total;
}

} // namespace kel::bench
