// An assignment as `kel verify --solution` reads it, in any of three forms, told apart by their
// characters:
//
//   competition  a solver's output as the SAT competitions define it: "c" comment lines, one
//                "s SATISFIABLE" line, "v" lines of literals ending with 0. Variables that no
//                literal names are not given: a literal of theirs satisfies no clause.
//   0/1 string   one character a variable, variable 1 first, as `kel solve --format json`
//                prints it in "solution".
//   Solution     the base64 Solution text (the rows' solution_text, `--format json`'s
//                solution_text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kel::host {

struct Assignment {
  const char* form = "";
  std::vector<std::int8_t> values; // per variable, variable 1 first: 1 true, 0 false, -1 not given
  std::uint64_t not_given = 0;
};

// The assignment `text` holds for a challenge of `num_variables` variables; none, with `error`
// set (one line), when it is none of the forms or does not fit the challenge.
std::optional<Assignment> read_assignment(const std::string& text, std::uint64_t num_variables,
                                          std::string& error);

// The most bytes a text of any form can take for `num_variables` variables (the bound of a file
// that holds one).
std::uint64_t longest_assignment_text(std::uint64_t num_variables);

} // namespace kel::host
