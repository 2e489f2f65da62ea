// The lines of the DIMACS text, as both of its writers put them: write_dimacs from a Challenge
// and write_generated_dimacs from the generator's draws, which must agree byte for byte.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/text_forms/text_writer.h"

#include <cstdint>
#include <string_view>

namespace kel::satisfiability::forms {

// "c <comment>" when there is a comment, then "p cnf V C".
inline void put_dimacs_header(TextWriter& out, std::string_view comment, std::uint64_t variables,
                              std::uint64_t clauses) {
  if (!comment.empty()) {
    out.put("c ");
    out.put(comment);
    out.put('\n');
  }
  out.put("p cnf ");
  out.put_number(variables);
  out.put(' ');
  out.put_number(clauses);
  out.put('\n');
}

// One literal of a clause line, with the blank after it.
inline void put_dimacs_literal(TextWriter& out, Literal literal) {
  out.put_number(literal);
  out.put(' ');
}

// The 0 that ends a clause line.
inline void put_dimacs_clause_end(TextWriter& out) {
  out.put('0');
  out.put('\n');
}

} // namespace kel::satisfiability::forms
