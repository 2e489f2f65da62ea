// kel verify: check a Solution text against a challenge, without loading any module.
#include "host/challenge_input.h"
#include "host/cli.h"
#include "host/lib/module.h"
#include "host/output_file.h"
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

std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

std::string clause_text(const satisfiability::Clause& clause) {
  std::string out;
  for (satisfiability::Literal l : clause)
    out += std::to_string(l) + " ";
  return out + "0";
}

int run_verify(const VerifyOptions& options) {
  // The challenge comes first: it says how many variables the Solution text must hold, so a
  // text of any other count is refused from its first 8 inflated bytes, and one longer than
  // any text of that count is refused before it is read.
  satisfiability::Challenge challenge = load_challenge(options.challenge);
  const std::uint64_t longest = satisfiability::max_solution_text_size(challenge.num_variables);
  Activity reading("reading the Solution text");
  std::string text = options.solution;
  std::string source = "--solution";
  if (!text.empty() && text[0] == '@') {
    source = "--solution " + shown_path(text);
    // Room for the line breaks and spaces a text file may wrap it in.
    text = read_input_file(text.substr(1), "--solution", longest + longest / 64 + 4096);
  }
  text = trimmed(text);
  if (text.size() > longest) {
    input_error(source + ": a Solution text of " + std::to_string(text.size()) +
                " characters is longer than any for " + std::to_string(challenge.num_variables) +
                " variables");
  }
  std::string error;
  std::optional<satisfiability::Solution> solution =
      satisfiability::read_solution_text(text, challenge.num_variables, error);
  if (!solution) input_error(source + ": " + error);

  Activity activity("checking the solution");
  const auto& vars = solution->variables;
  satisfiability::AssignmentCheck check =
      satisfiability::check_assignment(challenge.record(), vars);
  if (check.unsatisfied == 0) {
    write_stdout("satisfied\n");
    return exit_ok;
  }
  write_stdout("not satisfied: " + std::to_string(check.unsatisfied) + " of " +
               std::to_string(challenge.clauses.size()) +
               " clauses unsatisfied; the first is clause " +
               std::to_string(check.first_unsatisfied + 1) + ": " +
               clause_text(challenge.clauses[check.first_unsatisfied]) + "\n");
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
                   "the Solution text (base64), or @FILE to read it from FILE (@- standard input)")
      ->type_name("TEXT|@FILE")
      ->required();
  verify->footer(exit_status_footer("verify"));
  set_action(verify, [options] { return run_verify(*options); });
}

} // namespace kel::host
