// The lines of the DIMACS text, as both of its writers put them: write_dimacs from a Challenge
// and write_generated_dimacs from the generator's draws, which must agree byte for byte.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/text_forms/text_writer.h"

#include <algorithm>
#include <cstddef>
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

// One clause line, "l1 l2 ... 0" (a lone "0" for an empty clause). The literals are formatted
// straight into the buffer, up to kLiteralsAtOnce of them per check of the room left.
inline void put_dimacs_clause(TextWriter& out, const Literal* literals, std::size_t count) {
  constexpr std::size_t kLiteralBytes = 12; // "-2147483648 "
  constexpr std::size_t kLiteralsAtOnce = 1024;
  std::size_t i = 0;
  do {
    const std::size_t end = i + std::min(count - i, kLiteralsAtOnce);
    char* p = out.room((end - i) * kLiteralBytes + 2);
    for (; i < end; ++i) {
      p = TextWriter::format_number(p, literals[i]);
      *p++ = ' ';
    }
    if (i == count) {
      p[0] = '0';
      p[1] = '\n';
      p += 2;
    }
    out.advance_to(p);
  } while (i < count);
}

} // namespace kel::satisfiability::forms
