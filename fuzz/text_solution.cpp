// Fuzzes the Solution readers (the bare base64 text and the JSON string value) and the
// SolutionData record. A refused input gives a short one-line error; an accepted one a value
// whose text inflates to exactly its count and whose written text reads back to the same value
// and writes again to the same text. A count that is expected is the only one accepted.
#include "fuzz/text_form_checks.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

namespace {

using namespace kel::satisfiability;
using kel::fuzz::finding;

constexpr const char* kTarget = "text_solution";

void check_written(const Solution& solution);

bool same(const Solution& a, const Solution& b) {
  return a.variables.size() == b.variables.size() &&
         (a.variables.size() == 0 ||
          std::memcmp(a.variables.data(), b.variables.data(), a.variables.size()) == 0);
}

void check_solution(const std::optional<Solution>& solution, const std::string& error) {
  if (!solution) return kel::fuzz::check_error(kTarget, error);
  for (std::uint8_t b : solution->variables)
    if (b > 1) finding(kTarget, "a variable that is neither 0 nor 1");
  check_written(*solution);
}

// A bare text that is accepted inflates to exactly its 8 count bytes and one byte a variable,
// and is accepted again when that count is expected, refused when another is.
void check_count(std::string_view text, const Solution& solution) {
  const std::uint64_t n = solution.variables.size();
  if (kel::fuzz::inflated_size(text, 8 + n + 1) != static_cast<std::int64_t>(8 + n))
    finding(kTarget, "accepted a text that does not inflate to 8 + its count bytes");
  std::string error;
  auto expected = read_solution_text(text, n, error);
  if (!expected || !same(*expected, solution))
    finding(kTarget, "refused when its own count is expected: " + error);
  for (std::uint64_t other : {n + 1, n - 1}) {
    error.clear();
    if (read_solution_text(text, other, error)) finding(kTarget, "accepted another count");
    kel::fuzz::check_error(kTarget, error);
  }
}

// The written text reads back to the same value, holding exactly its count.
void check_written(const Solution& solution) {
  std::string written = write_solution_text(solution);
  std::string again_error;
  auto again = read_solution_text(written, again_error);
  if (!again) finding(kTarget, "written solution is refused: " + again_error);
  if (!same(*again, solution)) finding(kTarget, "written solution reads back to another value");
  check_count(written, solution);
  if (write_solution_text(*again) != written)
    finding(kTarget, "solution writes differently the second time");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = kel::fuzz::as_text(data, size);
  std::string error;
  std::optional<Solution> bare = read_solution_text(text, error);
  check_solution(bare, error);
  if (bare) {
    check_count(text, *bare);
  } else {
    // Refused without a count, refused with any.
    for (std::uint64_t count : {0, 3}) {
      std::string counted_error;
      if (read_solution_text(text, count, counted_error))
        finding(kTarget, "accepted only when a count is expected");
      kel::fuzz::check_error(kTarget, counted_error);
    }
  }
  error.clear();
  check_solution(read_solution_value(text, error), error);

  error.clear();
  auto record = read_solution_data(text, error);
  if (!record) {
    kel::fuzz::check_error(kTarget, error);
  } else {
    std::string written = write_solution_data(*record);
    std::string again_error;
    auto again = read_solution_data(written, again_error);
    if (!again) finding(kTarget, "written SolutionData is refused: " + again_error);
    if (again->num_variables != record->num_variables || !(again->solution == record->solution))
      finding(kTarget, "written SolutionData reads back to another value: " + written);
    if (write_solution_data(*again) != written)
      finding(kTarget, "SolutionData writes differently the second time");
  }
  return 0;
}
