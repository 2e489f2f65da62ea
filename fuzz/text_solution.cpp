// Fuzzes the Solution readers (the bare base64 text and the JSON string value) and the
// SolutionData record. A refused input gives a one-line error; an accepted one a value whose
// written text reads back to the same value and writes again to the same text.
#include "fuzz/text_form_checks.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

namespace {

using namespace kel::satisfiability;
using kel::fuzz::finding;

constexpr const char* target = "text_solution";

bool same(const Solution& a, const Solution& b) {
  return a.variables.size() == b.variables.size() &&
         (a.variables.size() == 0 ||
          std::memcmp(a.variables.data(), b.variables.data(), a.variables.size()) == 0);
}

void check_solution(const std::optional<Solution>& solution, const std::string& error) {
  if (!solution) return kel::fuzz::check_error(target, error);
  for (std::uint8_t b : solution->variables)
    if (b > 1) finding(target, "a variable that is neither 0 nor 1");
  std::string written = write_solution_text(*solution);
  std::string again_error;
  auto again = read_solution_text(written, again_error);
  if (!again) finding(target, "written solution is refused: " + again_error);
  if (!same(*again, *solution)) finding(target, "written solution reads back to another value");
  if (write_solution_text(*again) != written)
    finding(target, "solution writes differently the second time");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = kel::fuzz::as_text(data, size);
  std::string error;
  check_solution(read_solution_text(text, error), error);
  error.clear();
  check_solution(read_solution_value(text, error), error);

  error.clear();
  auto record = read_solution_data(text, error);
  if (!record) {
    kel::fuzz::check_error(target, error);
  } else {
    std::string written = write_solution_data(*record);
    std::string again_error;
    auto again = read_solution_data(written, again_error);
    if (!again) finding(target, "written SolutionData is refused: " + again_error);
    if (again->num_variables != record->num_variables || !(again->solution == record->solution))
      finding(target, "written SolutionData reads back to another value: " + written);
    if (write_solution_data(*again) != written)
      finding(target, "SolutionData writes differently the second time");
  }
  return 0;
}
