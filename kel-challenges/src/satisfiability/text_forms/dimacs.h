// DIMACS CNF, the plain-text clause format that SAT solvers exchange. Host-side only (allocates
// through the C library), like the other text forms.
//
// For `kel generate --format dimacs` and anyone else who writes instances for other solvers:
// write_dimacs() below is the writer to call; it is stable.
//
// Reading accepts:
//   - comment lines starting with 'c' (anywhere, also between clauses);
//   - exactly one header "p cnf V C" before the first clause;
//   - clauses as literals ended by 0, spanning several lines or several on one line;
//     a lone 0 is an empty clause;
//   - a line starting with '%' ends the clauses (classic SATLIB files end "%\n0\n");
//   - words (numbers, "p", "cnf") of at most kMaxTokenBytes bytes.
// Errors are one line beginning "line N: " (the line where the problem shows) or, for problems
// of the whole file, naming the header's line: missing or repeated header, a clause count that
// disagrees with the header, a literal beyond V or outside the 32-bit range, a word that is not a
// number, a clause still open at the end.
//
// The Challenge read from DIMACS has an all-zero seed: DIMACS carries none. Set it yourself.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kel::satisfiability {

// A word longer than kMaxTokenBytes is refused; so is a challenge whose clauses would take
// more than budget->max_bytes (then budget->exhausted is set).
std::optional<Challenge> read_dimacs(std::string_view text, std::string& error);
// Reads the stream piece by piece, holding only the word being read; stops at '%'.
std::optional<Challenge> read_dimacs(std::FILE* in, std::string& error,
                                     ReadBudget* budget = nullptr);

// "p cnf V C" and one line "l1 l2 ... 0" per clause. `comment`, when not empty, is written first
// as one "c <comment>" line (e.g. the seed and track an instance was generated from).
void write_dimacs(const Challenge& challenge, std::string& out, std::string_view comment = {});
// The same to a stream; false when the stream reports an error.
bool write_dimacs(const Challenge& challenge, std::FILE* out, std::string_view comment = {});

} // namespace kel::satisfiability
