// Fuzzes the Track and seed readers: the bare key=value text, the same as a JSON string value,
// and the 64-digit hexadecimal seed. A refused input gives a one-line error; an accepted one a
// value whose written text reads back to the same value and writes again to the same text.
// Lower-case seed text is the canonical form and must come back unchanged.
#include "fuzz/text_form_checks.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <cctype>

namespace {

using namespace kel::satisfiability;
using kel::fuzz::finding;

constexpr const char* kTarget = "text_track";

void check_track(const std::optional<Track>& track, const std::string& error) {
  if (!track) return kel::fuzz::check_error(kTarget, error);
  std::string written = write_track(*track);
  std::string again_error;
  auto again = read_track(written, again_error);
  if (!again) finding(kTarget, "written track is refused: " + written + ": " + again_error);
  if (again->num_variables != track->num_variables ||
      again->clauses_to_variables_ratio != track->clauses_to_variables_ratio)
    finding(kTarget, "written track reads back to another value: " + written);
  if (write_track(*again) != written) finding(kTarget, "track writes differently the second time");
  // The JSON string form of the written text reads the same.
  auto quoted = read_track_value("\"" + written + "\"", again_error);
  if (!quoted || quoted->num_variables != track->num_variables)
    finding(kTarget, "the quoted written track is refused or differs: " + written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = kel::fuzz::as_text(data, size);
  std::string error;
  check_track(read_track(text, error), error);
  error.clear();
  check_track(read_track_value(text, error), error);

  error.clear();
  auto seed = parse_seed_hex(text, error);
  if (!seed) {
    kel::fuzz::check_error(kTarget, error);
  } else {
    std::string written = format_seed_hex(*seed);
    std::string again_error;
    auto again = parse_seed_hex(written, again_error);
    if (!again || std::memcmp(again->bytes, seed->bytes, 32) != 0)
      finding(kTarget, "written seed does not read back: " + written);
    bool lower = true;
    for (char c : text)
      lower &= !std::isupper(static_cast<unsigned char>(c));
    if (lower && written != text) finding(kTarget, "canonical seed text changed: " + written);
  }
  return 0;
}
