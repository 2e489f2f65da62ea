// Fuzzes the DIMACS reader, on the text and through a stream. A refused input gives a short
// one-line error (the same from both); an accepted one a Challenge whose written DIMACS text
// reads back to the same Challenge and writes again to the same text, and whose literals all lie
// within the header's variable count.
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"
#include "fuzz/text_form_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kel::satisfiability;
  constexpr const char* kTarget = "dimacs";
  auto challenge = kel::fuzz::check_challenge_form(
      kTarget, "DIMACS", kel::fuzz::as_text(data, size),
      [](auto in, std::string& error) { return read_dimacs(in, error); },
      [](const Challenge& challenge, std::string& out) { write_dimacs(challenge, out); });
  if (!challenge) return 0;
  for (const auto& clause : challenge->clauses)
    for (Literal l : clause) {
      std::uint64_t v = l < 0 ? -static_cast<std::uint64_t>(static_cast<std::int64_t>(l))
                              : static_cast<std::uint64_t>(l);
      if (v == 0 || v > challenge->num_variables)
        kel::fuzz::finding(kTarget, "accepted a literal outside 1..V");
    }
  return 0;
}
