// Two copies of the instance's generator walk its draws side by side: one through the variables,
// the other, which has first been run past every variable draw, through the signs. Each clause
// is formatted as soon as its three literals are known.
#include "kel-challenges/src/satisfiability/text_forms/generated_dimacs.h"

#include "kel-challenges/src/satisfiability/text_forms/dimacs_lines.h"
#include "kel-challenges/src/satisfiability/text_forms/text_writer.h"

#include <cstdint>

namespace kel::satisfiability {
namespace {

void write_text(const InstanceDraws& draws, std::string_view comment, forms::TextWriter& out) {
  forms::put_dimacs_header(out, comment, draws.num_variables, draws.clauses);

  // The signs begin where the last variable draw ends; rejected draws make that point known
  // only by drawing every variable once, unkept.
  random::Xoshiro256ppGenerator signs = draws.generator;
  const std::size_t cells = draws.cells();
  for (std::size_t i = 0; i < cells; ++i)
    draw_variable(draws.variables, signs);

  random::Xoshiro256ppGenerator variables = draws.generator;
  for (std::uint64_t clause = 0; clause < draws.clauses; ++clause) {
    Literal literals[kLiteralsPerClause];
    for (Literal& literal : literals) {
      const Literal variable = draw_variable(draws.variables, variables);
      literal = variable * draw_sign(signs);
    }
    forms::put_dimacs_clause(out, literals, kLiteralsPerClause);
  }
}

} // namespace

void write_generated_dimacs(const InstanceDraws& draws, std::string& out,
                            std::string_view comment) {
  forms::TextWriter writer(out);
  write_text(draws, comment, writer);
  writer.finish();
}

bool write_generated_dimacs(const InstanceDraws& draws, std::FILE* out, std::string_view comment) {
  forms::TextWriter writer(out);
  write_text(draws, comment, writer);
  return writer.finish();
}

} // namespace kel::satisfiability
