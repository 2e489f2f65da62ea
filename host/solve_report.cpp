/*
 * Runs one solve call, judges its last delivery and turns the outcome into text. solve_once fills
 * a SolveResult, which json_report, text_report and competition_report then format without
 * changing it. json_cut_short_report has no such result to work from, since its call never
 * returned, and builds the same object from the budget, the elapsed seconds and whatever counters
 * could be read. The reports are returned as strings; printing them is left to the caller.
 */
#include "host/solve_report.h"

#include "host/output_file.h"
#include "host/report_text.h"
#include "kel-challenges/src/satisfiability/assignment_check.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <cinttypes>
#include <cstdio>

namespace kel::host {

SolveResult solve_once(const Module& module, const satisfiability::Challenge& challenge,
                       const std::optional<std::string>& hyperparameters, std::int64_t budget) {
  flush_stdout();
  std::fflush(stderr);
  SolveResult result;
  result.outcome = call_module(module, challenge.record(), hyperparameters, budget);
  result.num_variables = challenge.num_variables;
  result.num_clauses = challenge.clauses.size();
  const auto& last = result.outcome.last_delivery;
  // Judged on the last delivery alone, and also when the call returned an error, so satisfied can
  // be true beside an error. With no delivery it is false.
  result.satisfied = last && satisfiability::satisfies(challenge.record(), *last);
  return result;
}

std::string bits_of(const std::vector<std::uint8_t>& variables) {
  std::string bits(variables.size(), '0');
  // Any nonzero byte counts as true, as in competition_report: {1, 0, 2} gives "101".
  for (std::size_t i = 0; i < variables.size(); ++i)
    if (variables[i] != 0) bits[i] = '1';
  return bits;
}

std::string solution_text_of(const std::vector<std::uint8_t>& variables) {
  satisfiability::Solution solution{Vec<std::uint8_t>::from(variables.data(), variables.size())};
  return satisfiability::write_solution_text(solution);
}

namespace {

std::string number(std::int64_t value) {
  return std::to_string(value);
}

} // namespace

std::string json_report(const SolveResult& r) {
  const CallOutcome& o = r.outcome;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", o.seconds);
  // An error outranks a satisfying delivery: the outcome is then "error" while the satisfied field
  // below still says true.
  const char* outcome = o.error ? "error" : r.satisfied ? "solved" : "unsolved";
  std::string out = std::string("{\"outcome\":\"") + outcome + "\"";
  out += ",\"deliveries\":" + std::to_string(o.deliveries);
  // null means that nothing was delivered; a delivery of zero variables gives an empty string
  // instead.
  out += ",\"solution\":" + (o.last_delivery ? "\"" + bits_of(*o.last_delivery) + "\"" : "null");
  out += ",\"solution_text\":" +
         (o.last_delivery ? json_string(solution_text_of(*o.last_delivery)) : "null");
  out += std::string(",\"satisfied\":") + (r.satisfied ? "true" : "false");
  out += ",\"error\":" + (o.error ? json_string(*o.error) : "null");
  out += ",\"fuel_budget\":" + number(o.fuel_budget);
  out += ",\"fuel_remaining\":" + number(o.after.fuel_remaining);
  out += ",\"fuel_used\":" + number(r.fuel_used());
  // Written as a string, so that a JSON reader holding numbers as doubles cannot round it.
  out += ",\"runtime_signature\":\"" + std::to_string(o.after.runtime_signature) + "\"";
  out += ",\"total_memory_usage\":" + number(o.after.total_memory_usage);
  out += ",\"curr_memory_usage\":" + number(o.after.curr_memory_usage);
  out += ",\"max_memory_usage\":" + number(o.after.max_memory_usage);
  out += ",\"host_allocated_bytes\":" + number(o.host_allocated_bytes);
  out += ",\"host_outstanding_bytes\":" + number(o.host_outstanding_bytes);
  out += std::string(",\"seconds\":") + seconds + "}";
  return out;
}

// Keys and their order match json_report, so a field added there has to be added here too. The
// outcome is inserted without escaping and must be a plain word.
std::string json_cut_short_report(const char* outcome, std::int64_t budget,
                                  const std::optional<Counters>& counters, double seconds) {
  // Picks one counter by member pointer, or null when the counters could not be read.
  auto known = [&](std::int64_t Counters::*field) {
    return counters ? number((*counters).*field) : std::string("null");
  };
  std::string out = std::string("{\"outcome\":\"") + outcome + "\"";
  out += ",\"deliveries\":null,\"solution\":null,\"solution_text\":null,\"satisfied\":null";
  out += ",\"error\":null,\"fuel_budget\":" + number(budget);
  // An exhausted budget is spent whole; the counter has gone below zero by then.
  const bool exhausted = std::string(outcome) == "fuel";
  // With a budget of 1000, "fuel" reports 0 remaining and 1000 used; any other outcome reports
  // null for both, even when counters were read.
  out += ",\"fuel_remaining\":" + std::string(exhausted ? "0" : "null");
  out += ",\"fuel_used\":" + (exhausted ? number(budget) : std::string("null"));
  out +=
      ",\"runtime_signature\":" +
      (counters ? "\"" + std::to_string(counters->runtime_signature) + "\"" : std::string("null"));
  out += ",\"total_memory_usage\":" + known(&Counters::total_memory_usage);
  out += ",\"curr_memory_usage\":" + known(&Counters::curr_memory_usage);
  out += ",\"max_memory_usage\":" + known(&Counters::max_memory_usage);
  out += ",\"host_allocated_bytes\":null,\"host_outstanding_bytes\":null";
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", seconds);
  return out + ",\"seconds\":" + text + "}";
}

std::string text_report(const SolveResult& r) {
  const CallOutcome& o = r.outcome;
  std::string result;
  // Same precedence as the JSON outcome, but "unsolved" is split in two: a delivery that failed
  // the check, and no delivery at all.
  if (o.error)
    result = "error: " + *o.error;
  else if (r.satisfied)
    result = "satisfied";
  else if (o.last_delivery)
    result = "not satisfied";
  else
    result = "no assignment delivered";
  // Holds just the lines made of fixed words and numbers; the error text, whose length is not
  // bounded here, is appended to the string directly and so is not cut.
  char line[512];
  std::string out;
  std::snprintf(line, sizeof line, "challenge:  %s variables, %s clauses\n",
                grouped(static_cast<std::int64_t>(r.num_variables)).c_str(),
                grouped(static_cast<std::int64_t>(r.num_clauses)).c_str());
  out += line;
  out += "result:     " + result + " (" + std::to_string(o.deliveries) +
         (o.deliveries == 1 ? " delivery" : " deliveries") + ")\n";
  out += "fuel:       " + grouped(r.fuel_used()) + " used of " + grouped(o.fuel_budget) + "\n";
  out += "signature:  " + std::to_string(o.after.runtime_signature) + "\n";
  out += "memory:     peak " + human_bytes(static_cast<double>(o.after.max_memory_usage)) +
         ", total " + human_bytes(static_cast<double>(o.after.total_memory_usage)) + "\n";
  std::snprintf(line, sizeof line, "time:       %.3f s\n", o.seconds);
  out += line;
  return out;
}

std::string competition_report(const SolveResult& r) {
  // Every failure is UNKNOWN, since a search that found nothing does not prove the formula
  // unsatisfiable. Past this line a last delivery exists, because solve_once sets satisfied only
  // when there is one.
  if (!r.succeeded()) return "s UNKNOWN\n";
  std::string out = "s SATISFIABLE\n";
  std::string line = "v";
  const std::vector<std::uint8_t>& vars = *r.outcome.last_delivery;
  // Runs one step past the last variable to emit the closing 0 through the same wrapping code.
  // Variables are numbered from 1, so {1, 0, 1} becomes "v 1 -2 3 0".
  for (std::size_t i = 0; i <= vars.size(); ++i) {
    std::string literal = i == vars.size() ? "0" : (vars[i] ? "" : "-") + std::to_string(i + 1);
    // Keeps lines to 78 characters, counting the space before the literal: at 75 characters "12"
    // still fits (78), while "-12" would make 79 and starts a new "v" line.
    if (line.size() + 1 + literal.size() > 78) {
      out += line + "\n";
      line = "v";
    }
    line += " " + literal;
  }
  return out + line + "\n";
}

} // namespace kel::host
