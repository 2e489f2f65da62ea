// Fuzzes the keyed Challenge record reader, on the text and through a stream. A refused input
// gives a short one-line error (the same from both); an accepted one a Challenge whose written
// record reads back to the same Challenge and writes again to the same text.
#include "fuzz/text_form_checks.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kel::satisfiability;
  constexpr const char* kTarget = "challenge_record";
  std::string error;
  auto challenge = read_challenge_record(kel::fuzz::as_text(data, size), error);
  // Read through a stream, as the host reads a file, the text gives the same outcome.
  std::string stream_error;
  auto streamed =
      kel::fuzz::read_through_stream(kel::fuzz::as_text(data, size), [&](std::FILE* in) {
        return read_challenge_record(in, stream_error);
      });
  if (streamed.has_value() != challenge.has_value() || stream_error != error)
    kel::fuzz::finding(kTarget, "the stream reader disagrees: " + error + " / " + stream_error);
  if (challenge && !kel::fuzz::same_challenge(*challenge, *streamed))
    kel::fuzz::finding(kTarget, "the stream reader reads another Challenge");
  if (!challenge) {
    kel::fuzz::check_error(kTarget, error);
    return 0;
  }
  std::string written;
  write_challenge_record(*challenge, written);
  std::string again_error;
  auto again = read_challenge_record(written, again_error);
  if (!again) kel::fuzz::finding(kTarget, "written record is refused: " + again_error);
  if (!kel::fuzz::same_challenge(*again, *challenge))
    kel::fuzz::finding(kTarget, "written record reads back to another Challenge");
  std::string rewritten;
  write_challenge_record(*again, rewritten);
  if (rewritten != written)
    kel::fuzz::finding(kTarget, "record writes differently the second time");
  return 0;
}
