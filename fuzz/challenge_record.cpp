// Fuzzes the keyed Challenge record reader, on the text and through a stream. A refused input
// gives a short one-line error (the same from both); an accepted one a Challenge whose written
// record reads back to the same Challenge and writes again to the same text.
#include "fuzz/text_form_checks.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kel::satisfiability;
  kel::fuzz::check_challenge_form(
      "challenge_record", "record", kel::fuzz::as_text(data, size),
      [](auto in, std::string& error) { return read_challenge_record(in, error); },
      [](const Challenge& challenge, std::string& out) { write_challenge_record(challenge, out); });
  return 0;
}
