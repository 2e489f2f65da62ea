// Fuzzes the DIMACS reader, on the text and through a stream. A refused input gives a short
// one-line error (the same from both); an accepted one a Challenge whose written DIMACS text
// reads back to the same Challenge and writes again to the same text, and whose literals all lie
// within the header's variable count.
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"
#include "fuzz/text_form_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kel::satisfiability;
  constexpr const char* kTarget = "dimacs";
  std::string error;
  auto challenge = read_dimacs(kel::fuzz::as_text(data, size), error);
  // Read through a stream, as the host reads a file, the text gives the same outcome.
  std::string stream_error;
  auto streamed = kel::fuzz::read_through_stream(
      kel::fuzz::as_text(data, size), [&](std::FILE* in) { return read_dimacs(in, stream_error); });
  if (streamed.has_value() != challenge.has_value() || stream_error != error)
    kel::fuzz::finding(kTarget, "the stream reader disagrees: " + error + " / " + stream_error);
  if (challenge && !kel::fuzz::same_challenge(*challenge, *streamed))
    kel::fuzz::finding(kTarget, "the stream reader reads another Challenge");
  if (!challenge) {
    kel::fuzz::check_error(kTarget, error);
    return 0;
  }
  for (const auto& clause : challenge->clauses)
    for (Literal l : clause) {
      std::uint64_t v = l < 0 ? -static_cast<std::uint64_t>(static_cast<std::int64_t>(l))
                              : static_cast<std::uint64_t>(l);
      if (v == 0 || v > challenge->num_variables)
        kel::fuzz::finding(kTarget, "accepted a literal outside 1..V");
    }
  std::string written;
  write_dimacs(*challenge, written);
  std::string again_error;
  auto again = read_dimacs(written, again_error);
  if (!again) kel::fuzz::finding(kTarget, "written DIMACS is refused: " + again_error);
  if (!kel::fuzz::same_challenge(*again, *challenge))
    kel::fuzz::finding(kTarget, "written DIMACS reads back to another Challenge");
  std::string rewritten;
  write_dimacs(*again, rewritten);
  if (rewritten != written)
    kel::fuzz::finding(kTarget, "DIMACS writes differently the second time");
  return 0;
}
