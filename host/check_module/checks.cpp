/*
 * Reads the module file, judges its exports and imports from that, then drives the module through
 * a table of checks, each of which becomes one printed line. Code of the module runs only in child
 * processes, and what the parent learns is a child's exit status, its captured output and a short
 * report string. The solve check leaves its call record and fuel behind as the baseline that most
 * later checks compare with or skip without, so it has to run before them. A module that cannot be
 * driven is remembered in one string: it turns the remaining checks into skipped lines and ends
 * the run with an input error.
 */
#include "host/check_module/checks.h"

#include "host/check_module/challenges.h"
#include "host/check_module/check_line.h"
#include "host/check_module/child_run.h"
#include "host/check_module/file_checks.h"
#include "host/check_module/module_file.h"
#include "host/check_module/probe_call.h"
#include "host/cli.h"
#include "host/lib/module.h"
#include "host/output_file.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace kel::host::check {
namespace {

// Every call of the checks starts from this signature, so that two calls compare.
constexpr std::uint64_t kStartSignature = 0x0123456789abcdefULL;
// A budget no refusal of a text comes near.
constexpr std::int64_t kAmpleBudget = std::int64_t{1} << 50;

// Texts that are not one JSON object: each must give an error value, and no delivery.
std::vector<std::string> malformed_texts() {
  // Each text breaks the grammar in one way: no value at all, a value that is not an object, an
  // unclosed brace, a trailing comma, a missing colon, an unquoted key, or bytes after the closing
  // brace.
  std::vector<std::string> texts = {"",           "   ",       "[]",  "null", "{", R"({"a": 1,})",
                                    R"({"a" 1})", R"({1: 2})", "{} x"};
  // Lists nested deeper than a reader's 127 levels.
  texts.push_back(R"({"a": )" + std::string(140, '[') + std::string(140, ']') + "}");
  return texts;
}

// Well-formed objects whose values no solver expects: each call must end normally (with an error
// value or without) or on its budget, never by a crash.
const char* const kUnexpectedTexts[] = {
    R"({"cb": "fast"})",     R"({"cb": -1, "eps": 1e300})",   R"({"max_flips": 0})",
    R"({"max_flips": 1.5})", R"({"cb": {"eps": [1, null]}})", R"({"": null, "seed": true})"};

// Holds what passes from one check to the next. A check's body runs in a child, so a member
// changed there would stay unchanged here; results have to come back through the child's report
// and be stored by the parent.
class Checker {
public:
  explicit Checker(const CheckOptions& options)
      : options_(options), early_(early_challenge()), restart_(restart_challenge()) {}

  int run();

private:
  // The checks, in the order they print.
  Line load();
  Line help();
  Line solve();
  Line exact_budget();
  Line one_less();
  Line twice();
  Line memory_without_text();
  Line memory_with_text();
  Line refused_allocations();
  Line malformed_hyperparameters();
  Line unexpected_hyperparameters();
  Line fresh_processes();
  Line through_restarts();

  void print(const char* name, const Line& line);

  // A child that loads the module and runs `body` with it.
  ChildRun in_child(const std::function<std::string(const Module&)>& body) const;
  // A child that makes one call; the record when the call returned and the child reported it.
  std::optional<CallRecord> call(const CallSetup& setup, ChildRun& run) const;
  CallSetup setup_for(const satisfiability::Challenge& challenge, std::int64_t budget) const;
  std::string ended(const ChildRun& run) const { return how_it_ended(run, options_.timeout_ms); }
  // What went wrong in a child that did not return a record: how it ended, and its last line
  // on standard error.
  std::string why_no_record(const ChildRun& run) const;

  // A reference, so the options must outlive the checker.
  const CheckOptions& options_;
  satisfiability::Challenge early_;
  satisfiability::Challenge restart_;
  // Set by run() before the first check; load() dereferences it without a test.
  std::optional<ModuleFile> file_;
  std::string missing_;              // the one line of a module the checks cannot drive
  std::optional<CallRecord> solved_; // the solve check's call, when it passed
  std::int64_t fuel_ = 0;            // its fuel
  // Set by print() for a FAIL line only: skipped and varies leave the exit status alone.
  bool failed_ = false;
};

// The module is loaded inside the lambda, hence in the child, and the temporary that holds it
// lives until `body` has returned. The string `body` returns becomes the child's report.
ChildRun Checker::in_child(const std::function<std::string(const Module&)>& body) const {
  return run_in_child([&] { return body(*load_module(options_.path)); }, options_.timeout_ms);
}

// The record crosses the process boundary as text, encoded in the child and decoded here. `run` is
// filled in either case, so that a caller left without a record can still tell an exhausted budget
// from a crash or a timeout.
std::optional<CallRecord> Checker::call(const CallSetup& setup, ChildRun& run) const {
  run = in_child([&](const Module& module) { return encode(probe_call(module, setup)); });
  CallRecord record;
  // A child that ended with another status and one whose report does not parse are treated alike:
  // neither gives figures to compare.
  if (!run.exited(0) || !decode(run.report, record)) return std::nullopt;
  return record;
}

CallSetup Checker::setup_for(const satisfiability::Challenge& challenge,
                             std::int64_t budget) const {
  CallSetup setup;
  // Only the address is kept, so the challenge must outlive the setup; the callers pass members of
  // the checker. The text and the refused request keep their defaults until a check sets them.
  setup.challenge = &challenge;
  setup.budget = budget;
  setup.start_signature = kStartSignature;
  return setup;
}

std::string Checker::why_no_record(const ChildRun& run) const {
  std::string errors = run.errors;
  while (!errors.empty() && errors.back() == '\n')
    errors.pop_back();
  // With no line feed left, find_last_of gives npos and adding 1 wraps to 0, so a single line is
  // taken whole. Errors of "a\nkel: b\n" give "kel: b" here, and a child that exited with
  // kChildFailed then yields just "b".
  std::string last = errors.substr(errors.find_last_of('\n') + 1);
  // A child that could not load the module, or whose own work failed, said why in one line.
  if (run.exited(kChildFailed) && last.rfind("kel: ", 0) == 0) return last.substr(5);
  return last.empty() ? ended(run) : ended(run) + ": " + last;
}

void Checker::print(const char* name, const Line& line) {
  // Indexed by the value of Outcome, so the words must stay in the order of its enumerators.
  static const char* const words[] = {"ok", "FAIL", "skipped", "varies"};
  const char* word = words[static_cast<int>(line.outcome)];
  if (line.outcome == Outcome::fail) failed_ = true;
  // Pads the word to 9 columns so that the names line up: "ok" gets 7 spaces, "skipped" 2. A word
  // longer than 9 would make the unsigned difference wrap to a huge count.
  std::string text = std::string(word) +
                     std::string(9 - std::char_traits<char>::length(word), ' ') + name + ": " +
                     line.detail;
  write_stdout(satisfiability::forms::printable(text, 400) + "\n");
  // Flushed line by line, so that finished checks can be seen while the next one is still running,
  // perhaps up to its timeout.
  flush_stdout();
}

// Reads the counters before any other call into the module, so they should still hold their
// initial values. Wrong counters or stray output fail this line only; a child that does not exit
// normally also sets missing_, which stops the checks after it.
Line Checker::load() {
  ChildRun run = in_child([](const Module& module) {
    const Counters c = module.counters();
    return std::to_string(c.fuel_remaining) + " " + std::to_string(c.runtime_signature) + " " +
           std::to_string(c.total_memory_usage) + " " + std::to_string(c.curr_memory_usage) + " " +
           std::to_string(c.max_memory_usage);
  });
  if (!run.exited(0)) {
    // A child that exited with kChildFailed has already worded the reason in its own line; for a
    // crash or a timeout the module's path is put in front of how the child ended.
    missing_ = run.status == kChildFailed
                   ? why_no_record(run)
                   : "module " + options_.path + " does not load: " + why_no_record(run);
    return fail(why_no_record(run));
  }
  // Compared as one string, so the order here must match the order in which the lambda writes the
  // counters: fuel, signature, total, current, maximum. The dereferences count on the signature's
  // export being present with a value, which is why run() skips this check once missing_ is set.
  const std::string expected =
      "10000 " + std::to_string(*file_->find("__runtime_signature")->value_at_load) + " 0 0 0";
  std::vector<std::string> problems;
  if (run.report != expected)
    problems.push_back("the counters after loading are " + run.report + ", not " + expected);
  if (!run.output.empty()) problems.push_back("loading wrote " + shown(run.output));
  if (!problems.empty()) return fail(joined(problems));
  return ok("the counters hold their file's values after loading; nothing was written");
}

Line Checker::help() {
  ChildRun run = in_child([](const Module& module) {
    module.help();
    return std::string();
  });
  if (!run.exited(0)) return fail(why_no_record(run));
  const std::string& out = run.output;
  // Exactly one line feed, and that one last: "a\nb\n" fails for its two, "a" for having none. The
  // test for empty output comes first because back() needs a character.
  if (out.empty() || out.back() != '\n' || std::count(out.begin(), out.end(), '\n') != 1)
    return fail("wrote " + shown(out) + ", not one line ending in a line feed");
  return ok("one line: " + shown(out.substr(0, out.size() - 1)));
}

// Provides the baseline for the checks below. The tests go from the call not returning, through an
// error value and a bad delivery, to a last delivery that leaves clauses unsatisfied, so the line
// names the earliest thing that went wrong.
Line Checker::solve() {
  ChildRun run;
  std::optional<CallRecord> record = call(setup_for(early_, options_.budget), run);
  const std::string what = std::to_string(early_.num_variables) + " variables, " +
                           std::to_string(early_.clauses.size()) + " clauses";
  if (!record) {
    // Told apart from other endings because the budget is the user's to raise: the module may be
    // in order and merely need more fuel.
    if (run.exited(exit_exhausted))
      return fail(what + ": the budget of " + std::to_string(options_.budget) +
                  " ran out (see --fuel)");
    return fail(what + ": " + why_no_record(run));
  }
  if (record->error) return fail(what + ": returned the error " + shown(*record->error));
  if (!record->delivery_problem.empty()) return fail(what + ": " + record->delivery_problem);
  if (record->deliveries < 2)
    return fail(what + ": " + std::to_string(record->deliveries) +
                " deliveries; a solved call delivers the placeholder, then what it found");
  if (record->unsatisfied != std::uint64_t{0})
    return fail(what + ": returned success, but the last delivery leaves " +
                std::to_string(*record->unsatisfied) + " clauses unsatisfied");
  // Stored only once every test above has passed, so a set solved_ stands for a call that returned
  // success with a satisfying last delivery.
  solved_ = record;
  fuel_ = record->fuel_used(options_.budget);
  return ok(what + ": returned after " + std::to_string(record->deliveries) +
            " deliveries (the all-false placeholder first), the last satisfying every clause; " +
            std::to_string(fuel_) + " fuel");
}

// Spending the last unit must not count as running out. If the solve check used 5000 fuel, a
// budget of 5000 has to return with 0 left, and with the same signature, since both calls start
// from kStartSignature.
Line Checker::exact_budget() {
  if (!solved_) return skipped("the solve check failed");
  ChildRun run;
  std::optional<CallRecord> record = call(setup_for(early_, fuel_), run);
  if (!record) return fail("a budget of " + std::to_string(fuel_) + ": " + why_no_record(run));
  if (record->fuel_left != 0 || record->signature != solved_->signature)
    return fail("a budget of " + std::to_string(fuel_) + " leaves " +
                std::to_string(record->fuel_left) + " and the signature " +
                std::to_string(record->signature) +
                " (with an ample budget: " + std::to_string(solved_->signature) + ")");
  if (fuel_ == 0)
    return ok("the call charges no fuel (an unmetered module): a budget of 0 leaves 0");
  return ok("a budget of " + std::to_string(fuel_) + " returns with 0 left and the same signature");
}

// The other side of the same boundary: if the call uses 5000 fuel, 4999 must end the process. A
// normal return is the failure here, so the child reports the word "returned" in place of a
// record.
Line Checker::one_less() {
  if (!solved_) return skipped("the solve check failed");
  // Without this the budget below would be -1.
  if (fuel_ == 0) return skipped("the call charges no fuel: an unmetered module never runs out");
  ChildRun run = in_child([&](const Module& module) {
    probe_call(module, setup_for(early_, fuel_ - 1));
    return std::string("returned");
  });
  // regex_match needs the whole output to fit, so anything the module prints before or after the
  // signature line fails the check.
  static const std::regex signature_line("\nRuntime signature: [0-9]+\n");
  const bool exhausted = run.exited(exit_exhausted);
  if (!exhausted || !std::regex_match(run.output, signature_line))
    return fail("a budget of " + std::to_string(fuel_ - 1) + ": " +
                (run.report == "returned" ? std::string("the call returned") : ended(run)) +
                ", output " + shown(run.output));
  // Drops the line feeds at both ends, which the match above guarantees are there. The 87 is
  // written out in the text and must be kept in step with exit_exhausted.
  return ok("a budget of " + std::to_string(fuel_ - 1) + " ends the process with status 87 after " +
            shown(run.output.substr(1, run.output.size() - 2)));
}

// Rests on equal calls cancelling out in the signature, as an exclusive-or would: s becomes s^d,
// and the second call brings it back to s. The two fuel figures are put in the line but not
// compared.
Line Checker::twice() {
  if (!solved_) return skipped("the solve check failed");
  // The first call of a process may do the process's one-time work (velunder keys its hash
  // tables then): the second and third calls are the ones that must match.
  ChildRun run = in_child([&](const Module& module) {
    CallSetup setup = setup_for(early_, options_.budget);
    // The record is dropped and the setup left as it is, so the first measured call also starts
    // from kStartSignature.
    probe_call(module, setup);
    std::string report;
    for (int i = 0; i < 2; ++i) {
      CallRecord record = probe_call(module, setup);
      report += std::to_string(record.fuel_used(setup.budget)) + " ";
      // Chains the calls: the second starts from the signature the first one left. Starting both
      // from the same value would show nothing about their cancelling.
      setup.start_signature = record.signature;
    }
    return report + std::to_string(setup.start_signature);
  });
  if (!run.exited(0)) return fail(why_no_record(run));
  long long first = 0, second = 0;
  unsigned long long signature = 0;
  // The report is "fuel fuel signature"; all three numbers must be read before any is used.
  if (std::sscanf(run.report.c_str(), "%lld %lld %llu", &first, &second, &signature) != 3)
    return fail("the child reported " + shown(run.report));
  const std::string calls = "two calls in one process, after a first (" + std::to_string(first) +
                            " and " + std::to_string(second) + " fuel)";
  if (signature != kStartSignature)
    return fail(calls + ", leave the signature " + std::to_string(signature) + ", not the " +
                std::to_string(kStartSignature) + " they started from");
  return ok(calls + ", bring the signature back to its start value");
}

namespace {

// What is wrong with the memory figures of a call whose text buffer, of `capacity` bytes, the
// module released: __curr_memory_usage ends `capacity` below its start (0), __total_memory_usage
// never falls and counts every byte the host handed out to the module, the host holds nothing.
std::vector<std::string> memory_problems(const CallRecord& r, std::int64_t capacity) {
  // Gathers every mismatch instead of stopping at the first, because the figures explain each
  // other: a block that is never released can show in both the module's counter and the host's.
  std::vector<std::string> problems;
  if (r.curr_released != -capacity)
    problems.push_back("__curr_memory_usage ends at " + std::to_string(r.curr_released) + ", not " +
                       std::to_string(-capacity));
  // Holds a value only when the total was seen to fall, so an empty one is the good case.
  if (r.total_fell_to)
    problems.push_back("__total_memory_usage fell to " + std::to_string(*r.total_fell_to));
  // The text buffer is part of the host's figure but is no request of the module, so it is taken
  // off. With 1000 bytes handed out, 40 of them for the buffer, the module's total must be 960.
  if (r.total_released != r.host_allocated - capacity)
    problems.push_back("__total_memory_usage counts " + std::to_string(r.total_released) +
                       " bytes, the host handed out " +
                       std::to_string(r.host_allocated - capacity));
  if (r.host_outstanding != 0)
    problems.push_back("the host still holds " + std::to_string(r.host_outstanding) +
                       " bytes of the call");
  return problems;
}

} // namespace

// Starts no child: it judges the figures the solve check's call already recorded. That call had no
// text, hence the capacity of 0.
Line Checker::memory_without_text() {
  if (!solved_) return skipped("the solve check failed");
  std::vector<std::string> problems = memory_problems(*solved_, 0);
  if (!problems.empty()) return fail(joined(problems));
  return ok("__curr_memory_usage back at its start, __total_memory_usage (" +
            std::to_string(solved_->total_released) +
            ") never fell and counts every byte, the host holds nothing afterwards");
}

Line Checker::memory_with_text() {
  if (!solved_) return skipped("the solve check failed");
  // Deliberately larger than the 2 bytes of text, so that capacity and length cannot be confused:
  // a module that releases by length ends at -2 where -40 is expected. The messages below spell
  // out 40 and must follow a change here.
  constexpr std::int64_t kCapacity = 40;
  CallSetup setup = setup_for(early_, options_.budget);
  setup.text = "{}";
  setup.text_capacity = kCapacity;
  ChildRun run;
  std::optional<CallRecord> record = call(setup, run);
  if (!record) return fail("the text '{}': " + why_no_record(run));
  std::vector<std::string> problems = memory_problems(*record, kCapacity);
  if (!problems.empty()) return fail("the text '{}' in 40 bytes: " + joined(problems));
  return ok("with the text '{}' in a buffer of 40 bytes, __curr_memory_usage ends 40 lower and "
            "the host holds nothing afterwards");
}

Line Checker::refused_allocations() {
  if (!solved_) return skipped("the solve check failed");
  // Requests are numbered from 1, and the solve check's call tells how many the same call can be
  // expected to make.
  const std::int64_t requests = solved_->host_requests;
  if (requests == 0) return skipped("the call makes no allocation request");
  // The first, the middle and the last request: 7 requests give 1, 4 and 7. Two give 1, 1, 2 and
  // one gives 1, 1, 1; the list is in ascending order, so equal numbers are neighbours and
  // unique() removes them.
  std::vector<std::int64_t> refused = {1, (requests + 1) / 2, requests};
  refused.erase(std::unique(refused.begin(), refused.end()), refused.end());
  // One child for each number, since a refusal is meant to end the process.
  for (std::int64_t n : refused) {
    CallSetup setup = setup_for(early_, options_.budget);
    setup.refused_request = n;
    ChildRun run = in_child([&](const Module& module) {
      probe_call(module, setup);
      return std::string("returned");
    });
    // Both the status and the handler's message are required, so a module that ends the process in
    // some other way does not pass. A report of "returned" means the call carried on after the
    // refusal.
    const bool handled =
        run.exited(exit_refused) && run.errors.find("refused an allocation") != std::string::npos;
    if (!handled)
      return fail(
          "request " + std::to_string(n) + " of " + std::to_string(requests) + " refused: " +
          (run.report == "returned" ? std::string("the call returned") : why_no_record(run)));
  }
  return ok("refusing request " + joined([&] {
              std::vector<std::string> names;
              for (std::int64_t n : refused)
                names.push_back(std::to_string(n));
              return names;
            }()) +
            " of " + std::to_string(requests) + " ends the call through the host's handler");
}

// Needs nothing from the solve check, so it runs even when that one failed. An exhausted budget is
// a failure here, because turning a text down should take very little fuel.
Line Checker::malformed_hyperparameters() {
  const std::vector<std::string> texts = malformed_texts();
  for (const std::string& text : texts) {
    // The solver must not run: the budget need only cover the text's refusal, whatever --fuel.
    CallSetup setup = setup_for(early_, std::max(options_.budget, kAmpleBudget));
    setup.text = text;
    // The buffer is exactly as long as the text, with no spare byte behind it.
    setup.text_capacity = text.size();
    ChildRun run;
    std::optional<CallRecord> record = call(setup, run);
    const std::string named = "the text " + shown(text);
    if (!record) return fail(named + ": " + why_no_record(run));
    if (!record->error) return fail(named + " was accepted");
    // A delivery, even of the placeholder, shows that solving began before the text was turned
    // down.
    if (record->deliveries != 0)
      return fail(named + ": the solver ran (" + std::to_string(record->deliveries) +
                  " deliveries) before the error");
    // The error path must release the text buffer and whatever the module allocated while reading
    // it.
    if (record->host_outstanding != 0)
      return fail(named + ": the host still holds " + std::to_string(record->host_outstanding) +
                  " bytes");
  }
  return ok(std::to_string(texts.size()) +
            " texts that are not one JSON object each give an error value before the solver runs");
}

// Limits each call to 1000 times the solve check's fuel, or to the full budget if that is less or
// there is no baseline. With a budget of 1000000000, a fuel of 5000 gives 5000000, while 2000000
// is above the limit of 1000000 and gives the full budget. Dividing the budget first keeps the
// product from overflowing.
Line Checker::unexpected_hyperparameters() {
  // Ample for any call that goes on solving, small enough to end one that does not.
  const std::int64_t budget =
      solved_ && fuel_ > 0 && fuel_ <= options_.budget / 1000 ? fuel_ * 1000 : options_.budget;
  // Only for the closing line: accepting a text and answering it with an error value are both good
  // outcomes.
  std::size_t errors = 0;
  for (const char* text : kUnexpectedTexts) {
    CallSetup setup = setup_for(early_, budget);
    setup.text = text;
    setup.text_capacity = setup.text->size();
    ChildRun run;
    std::optional<CallRecord> record = call(setup, run);
    const std::string named = "the text " + shown(text);
    if (!record) {
      // Odd settings may keep the solver from finishing, so running out of fuel is a normal end.
      // There is no record then, and the tests below do not apply.
      if (run.exited(exit_exhausted)) continue;
      return fail(named + ": " + why_no_record(run));
    }
    if (!record->delivery_problem.empty()) return fail(named + ": " + record->delivery_problem);
    if (record->host_outstanding != 0)
      return fail(named + ": the host still holds " + std::to_string(record->host_outstanding) +
                  " bytes");
    if (record->error) ++errors;
  }
  return ok(std::to_string(std::size(kUnexpectedTexts)) +
            " objects of unexpected values end normally (" + std::to_string(errors) +
            " with an error value)");
}

// The solve check's call is the first process and this one the second. It uses the early challenge
// because that one is solved before work that depends on per-process hash keys begins, so here a
// difference is a failure.
Line Checker::fresh_processes() {
  if (!solved_) return skipped("the solve check failed");
  ChildRun run;
  std::optional<CallRecord> again = call(setup_for(early_, options_.budget), run);
  if (!again) return fail("the second process: " + why_no_record(run));
  const std::int64_t fuel = again->fuel_used(options_.budget);
  if (fuel != fuel_ || again->signature != solved_->signature)
    return fail("fuel " + std::to_string(fuel_) + " and " + std::to_string(fuel) + ", signatures " +
                std::to_string(solved_->signature) + " and " + std::to_string(again->signature));
  return ok("the solve check's call in a second process: the same fuel and signature");
}

// Makes the same comparison on a challenge long enough to reach a restart, where per-process keys
// may change the work. A difference is therefore reported as varies, and a call without success as
// skipped; neither affects the exit status.
Line Checker::through_restarts() {
  if (!solved_) return skipped("the solve check failed");
  std::int64_t fuel[2];
  std::uint64_t signature[2];
  for (int i = 0; i < 2; ++i) {
    ChildRun run;
    std::optional<CallRecord> record = call(setup_for(restart_, options_.budget), run);
    // Leaving on the first bad call means that both array entries are filled whenever the loop
    // runs to its end.
    if (!record || record->error)
      return skipped("the call did not return success: " +
                     (record ? "the error " + shown(*record->error) : why_no_record(run)));
    fuel[i] = record->fuel_used(options_.budget);
    signature[i] = record->signature;
  }
  const std::string what = std::to_string(restart_.num_variables) + " variables, " +
                           std::to_string(restart_.clauses.size()) + " clauses";
  if (fuel[0] == fuel[1] && signature[0] == signature[1])
    return ok(what + ", in two processes: the same fuel (" + std::to_string(fuel[0]) +
              ") and signature");
  return {Outcome::varies, what + ", in two processes: fuel " + std::to_string(fuel[0]) + " and " +
                               std::to_string(fuel[1]) + ", signatures " +
                               std::to_string(signature[0]) + " and " +
                               std::to_string(signature[1])};
}

// Order matters: the file must be read before its exports can be judged, and those before any code
// is loaded. The dereferences of file_ count on input_error not returning.
int Checker::run() {
  std::string error;
  file_ = read_module_file(options_.path, error);
  if (!file_) input_error(error);
  // A file that exports none of the contract is not a module at all.
  if (!exports_any_contract_name(*file_))
    input_error(options_.path + " is not a kel module: it exports none of entry_point, help, "
                                "__fuel_remaining, __runtime_signature and the memory counters");
  // missing_ is handed over so that a missing export can be recorded there, which the loop below
  // then looks at.
  print("exports", check_exports(*file_, options_.path, missing_));
  print("other exports", check_other_exports(*file_));
  print("imports", check_imports(*file_));
  struct Named {
    const char* name;
    Line (Checker::*check)();
  };
  // The lines print in this order. "load" comes first because it can set missing_, and "solve"
  // stands before each check that reads solved_ or fuel_.
  static const Named driven[] = {
      {"load", &Checker::load},
      {"help", &Checker::help},
      {"solve", &Checker::solve},
      {"budget of the call's fuel", &Checker::exact_budget},
      {"budget one less", &Checker::one_less},
      {"the same call twice", &Checker::twice},
      {"memory without a text", &Checker::memory_without_text},
      {"memory with a text", &Checker::memory_with_text},
      {"refused allocations", &Checker::refused_allocations},
      {"malformed hyperparameters", &Checker::malformed_hyperparameters},
      {"unexpected hyperparameter values", &Checker::unexpected_hyperparameters},
      {"fresh processes", &Checker::fresh_processes},
      {"fresh processes, through restarts", &Checker::through_restarts},
  };
  // missing_ is tested again on each turn, since the load check may set it midway.
  for (const Named& check : driven) {
    // A module the host cannot drive (an export missing, or it does not load) runs nothing more.
    if (!missing_.empty()) {
      print(check.name, skipped("the module cannot be driven"));
      continue;
    }
    print(check.name, (this->*check.check)());
  }
  // Comes after the loop so that each check still gets its line, and before the return so that an
  // undrivable module ends as an input error and not as a mere failed check.
  if (!missing_.empty()) input_error(missing_);
  return failed_ ? exit_unsatisfied : exit_ok;
}

} // namespace

// Constructing the checker generates both challenges, so that work is done even when the module
// file then turns out to be unreadable.
int check_module(const CheckOptions& options) {
  Activity activity("checking the module");
  Checker checker(options);
  return checker.run();
}

} // namespace kel::host::check
