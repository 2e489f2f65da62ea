// solve_challenge: the first delivery, the settings, the literals' range, the search, the final
// delivery; and the help line.
#include "kel-algorithms/src/satisfiability/breakweight/mod.h"
#include "kel-algorithms/src/satisfiability/breakweight/search.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace kel::breakweight {
namespace {

// False, with `message` set, when a literal is 0 or names a variable beyond num_variables.
bool literals_in_range(const module::Challenge& challenge, Text& message) {
  const std::uint64_t n = challenge.num_variables;
  const module::Clause* const clauses = challenge.clauses.data();
  for (std::uint64_t i = 0; i < challenge.clauses.size(); ++i) {
    for (const module::Literal l : clauses[i]) {
      const std::int64_t wide = l;
      const std::uint64_t v = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
      if (v != 0 && v <= n) continue;
      char text[160];
      std::snprintf(text, sizeof text,
                    "literal %" PRId32 " of clause %" PRIu64 " is out of range for %" PRIu64
                    " variables",
                    l, i, n);
      message = Text::from(text);
      return false;
    }
  }
  return true;
}

} // namespace

kel_error* solve_challenge(const module::Challenge& challenge, module::SaveSolution save_solution,
                           module::Hyperparameters hyperparameters) {
  {
    module::Solution all_false{Vec<std::uint8_t>::zeroed(challenge.num_variables)};
    save_solution.deliver(all_false);
  }
  SearchOptions options;
  Text message;
  if (!read_settings(hyperparameters, options.settings, message) ||
      !literals_in_range(challenge, message))
    return module::make_error(message.view());
  SearchResult result = search(challenge, options);
  if (result.refuted) return nullptr;
  module::Solution found{std::move(result.assignment)};
  save_solution.deliver(found);
  return nullptr;
}

void help() {
  std::fputs("breakweight: flips a variable of a random unsatisfied clause with probability "
             "proportional to f(break) (Balint and Schoening, SAT 2012); hyperparameters: cb, "
             "eps (numbers above 0, replacing f's constants), max_flips (flips of a try, a whole "
             "number from 1; default no limit); f by the longest clause:",
             stdout);
  const std::size_t rows = sizeof kPublishedDistributions / sizeof kPublishedDistributions[0];
  for (std::size_t i = 0; i < rows; ++i) {
    const PublishedRow& row = kPublishedDistributions[i];
    const Distribution& d = row.distribution;
    const char* up_to = i == 0 ? "up to " : i + 1 == rows ? "from " : "";
    if (d.form == Form::polynomial) {
      std::printf(" %s%" PRIu64 " (eps + b)^-cb, cb %g, eps %g;", up_to, row.longest_clause, d.cb,
                  d.eps);
    } else {
      std::printf(" %s%" PRIu64 " cb^-b, cb %g%s", up_to, row.longest_clause, d.cb,
                  i + 1 == rows ? "." : ";");
    }
  }
  // The line ends with a line feed, so it goes out at once on a line-buffered stream; flush
  // anyway for a redirected one.
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

} // namespace kel::breakweight
