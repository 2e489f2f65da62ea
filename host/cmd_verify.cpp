// kel verify: check an assignment (solution_input.h: a Solution text, a 0/1 string or a
// competition model) against a challenge, without loading any module.
#include "host/challenge_input.h"
#include "host/cli.h"
#include "host/lib/module.h"
#include "host/output_file.h"
#include "host/solution_input.h"
#include "kel-challenges/src/satisfiability/assignment_check.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <cstdio>
#include <memory>
#include <string>

namespace kel::host {

namespace {

struct VerifyOptions {
  ChallengeOptions challenge;
  std::string solution;
};

std::string clause_text(const satisfiability::Clause& clause) {
  std::string out;
  for (satisfiability::Literal l : clause)
    out += std::to_string(l) + " ";
  return out + "0";
}

// The clauses that `a` leaves unsatisfied: a literal of a variable it does not give is neither
// true nor false, and satisfies nothing.
satisfiability::AssignmentCheck check(const satisfiability::Challenge& challenge,
                                      const Assignment& a) {
  satisfiability::AssignmentCheck out;
  for (std::size_t i = 0; i < challenge.clauses.size(); ++i) {
    bool satisfied = false;
    for (satisfiability::Literal l : challenge.clauses[i]) {
      const std::uint64_t v = l < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(l))
                                    : static_cast<std::uint64_t>(l);
      if (v == 0 || v > a.values.size()) continue;
      if (a.values[v - 1] == (l > 0 ? 1 : 0)) {
        satisfied = true;
        break;
      }
    }
    if (satisfied) continue;
    if (out.unsatisfied++ == 0) out.first_unsatisfied = i;
  }
  return out;
}

int run_verify(const VerifyOptions& options) {
  // The challenge comes first: it says how many variables the assignment must hold, so a
  // Solution text of any other count is refused from its first 8 inflated bytes, and a file
  // longer than any text of that count is refused before it is read.
  satisfiability::Challenge challenge = load_challenge(options.challenge);
  Activity reading("reading the solution");
  std::string text = options.solution;
  std::string source = "--solution";
  if (!text.empty() && text[0] == '@') {
    source = "--solution " + shown_path(text);
    text = read_input_file(text.substr(1), "--solution",
                           longest_assignment_text(challenge.num_variables));
  }
  std::string error;
  std::optional<Assignment> assignment = read_assignment(text, challenge.num_variables, error);
  if (!assignment) input_error(source + ": " + error);

  Activity activity("checking the solution");
  const satisfiability::AssignmentCheck result = check(challenge, *assignment);
  const std::string not_given = assignment->not_given == 0
                                    ? ""
                                    : " (" + std::to_string(assignment->not_given) +
                                          " variables not given, whose literals satisfy nothing)";
  if (result.unsatisfied == 0) {
    write_stdout("satisfied" + not_given + "\n");
    return exit_ok;
  }
  write_stdout("not satisfied: " + std::to_string(result.unsatisfied) + " of " +
               std::to_string(challenge.clauses.size()) +
               " clauses unsatisfied; the first is clause " +
               std::to_string(result.first_unsatisfied + 1) + ": " +
               clause_text(challenge.clauses[result.first_unsatisfied]) + not_given + "\n");
  return exit_unsatisfied;
}

} // namespace

void add_verify_command(CLI::App& app) {
  auto options = std::make_shared<VerifyOptions>();
  CLI::App* verify =
      app.add_subcommand("verify", "check a solution (its Solution text) against a challenge");
  add_challenge_options(*verify, options->challenge);
  verify
      ->add_option("--solution", options->solution,
                   "the assignment: a Solution text (base64), a 0/1 string (variable 1 first) or "
                   "a competition output ('s SATISFIABLE' and 'v' lines), or @FILE to read it "
                   "from FILE (@- standard input)")
      ->type_name("TEXT|@FILE")
      ->required();
  verify->footer(exit_status_footer("verify"));
  set_action(verify, [options] { return run_verify(*options); });
}

} // namespace kel::host
