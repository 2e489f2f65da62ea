// Files of rows as `kel bench --format json` and `--rows FILE` write them, read back by `kel
// report` and by `kel bench --resume`.
#pragma once

#include "host/bench_rows.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kel::host {

// Where a row came from, as errors name it: "rows.jsonl:12".
struct Place {
  std::string file;
  std::uint64_t line = 0;
  std::string text() const { return file + ":" + std::to_string(line); }
};

// Calls `on_row(row, place)` for each row of `path` (`-`: standard input) in file order. A
// line that is not a row is an input error naming the file and line (status 2), but for the
// last line when no newline ends it, which is what a full disk or a writer killed in mid-row
// leaves: that one is named on standard error, with `torn` saying what becomes of it, and
// skipped, unless `strict`. Returns the size of the file's whole lines: where a writer that
// appends to it should go on.
std::uint64_t read_row_file(const std::string& path, bool strict,
                            const std::function<void(Row&&, const Place&)>& on_row,
                            const std::string& torn = "skipped, its challenge has no row");

} // namespace kel::host
