// Fuzzes the reader of kel bench's JSON rows, which kel report runs on every line of every
// shard. A refused line gives a short one-line error; an accepted one a row that writes back to
// a line that reads to the same row and writes again to the same text, and whose summary and
// CSV record can be made.
#include "fuzz/text_form_checks.h"
#include "host/bench_rows.h"
#include "host/bench_summary.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kel::host;
  const char* target = "bench_row";
  Row row;
  std::string error;
  if (!read_row_json(kel::fuzz::as_text(data, size), row, error)) {
    kel::fuzz::check_error(target, error);
    return 0;
  }
  if (!error.empty()) kel::fuzz::finding(target, "accepted with an error: " + error);
  const std::string written = row_json(row);
  Row again;
  if (!read_row_json(written, again, error))
    kel::fuzz::finding(target, "its own line is refused: " + error + ": " + written);
  if (row_json(again) != written)
    kel::fuzz::finding(target, "read back and written again, it differs: " + written);
  SettingRows setting{row.setting, {row}, {}};
  if (row.index > 0) setting.missing.add(0, row.index - 1);
  if (row.index + 1 < row.batch.count) setting.missing.add(row.index + 1, row.batch.count - 1);
  summary_text(row.batch, {setting, setting}, SummaryContext{});
  row_csv(row, true);
  return 0;
}
