/*
 * Makes one entry_point call with chosen start values, records what can be seen of it, and carries
 * that record between processes as text. probe_call passes a Watch as the callback's context;
 * judge_delivery finds it there, samples the total counter and judges the solution while
 * entry_point is still running. The counters and the allocator tally are set before the call and
 * read in a fixed order after it. encode and decode must agree on the field names.
 */
#include "host/check_module/probe_call.h"

#include "host/lib/host_allocator.h"
#include "kel-challenges/src/satisfiability/assignment_check.h"

#include <map>
#include <sstream>

namespace kel::host::check {
namespace {

struct Watch {
  const Module* module;
  const satisfiability::Challenge* challenge;
  CallRecord* record;
  std::int64_t highest_total;

  void sample_total() {
    const std::int64_t total = module->counters().total_memory_usage;
    // highest_total is the peak so far, and total_fell_to the lowest sample that lay under the
    // peak of its time. Samples of 100, 40 and 60 keep the peak at 100 and store 40; 60 is below
    // the peak but not below 40.
    if (total < highest_total && (!record->total_fell_to || total < *record->total_fell_to))
      record->total_fell_to = total;
    if (total > highest_total) highest_total = total;
  }
};

// The rules every delivery keeps: num_variables bytes, each 0 or 1; the first all false; at most
// two in one call. The last one's unsatisfied clauses are counted.
kel_error* judge_delivery(void* context, const kel_solution* solution) noexcept {
  auto* watch = static_cast<Watch*>(context);
  CallRecord& record = *watch->record;
  watch->sample_total();
  const std::uint64_t index = record.deliveries++;
  const std::uint64_t n = watch->challenge->num_variables;
  const auto* bytes = static_cast<const std::uint8_t*>(solution->variables.ptr);
  const std::uint64_t len = solution->variables.len;
  auto problem = [&](const std::string& what) {
    if (record.delivery_problem.empty())
      record.delivery_problem = "delivery " + std::to_string(index + 1) + " " + what;
  };
  // Cleared at each delivery, so that one that breaks off below leaves no count from the delivery
  // before it.
  record.unsatisfied.reset();
  if (index >= 2) problem("is one more than the two a call may make");
  // nullptr is returned for a bad delivery too: the breach goes into the record and not back to
  // the module.
  if (len != n) {
    problem("holds " + std::to_string(len) + " variables, not " + std::to_string(n));
    return nullptr;
  }
  for (std::uint64_t i = 0; i < len; ++i) {
    if (bytes[i] > 1) {
      problem("gives variable " + std::to_string(i + 1) + " the byte " + std::to_string(bytes[i]));
      return nullptr;
    }
    if (index == 0 && bytes[i] != 0) {
      problem("(the placeholder) sets variable " + std::to_string(i + 1) + " true");
      return nullptr;
    }
  }
  record.unsatisfied =
      satisfiability::check_assignment(watch->challenge->record(), bytes, len).unsatisfied;
  return nullptr;
}

constexpr kel_callable_vtable kJudgeTable{{}, judge_delivery};

} // namespace

CallRecord probe_call(const Module& module, const CallSetup& setup) {
  CallRecord record;
  module.set_signature(setup.start_signature);
  module.reset_memory_counters();
  reset_allocator_tally();
  kel_hyperparameters text{KEL_HYPERPARAMETERS_ABSENT, nullptr, 0};
  if (setup.text) text = hyperparameters_record(*setup.text, setup.text_capacity);
  refuse_request_number(setup.refused_request);
  Watch watch{&module, setup.challenge, &record, 0};
  module.set_fuel(setup.budget);
  kel_error* error = module.entry_point(&setup.challenge->record(), &watch, &kJudgeTable, &text);
  // Read before take_error_message releases the error value, since the release can change the
  // memory counters; released below holds the state after it.
  const Counters after = module.counters();
  refuse_request_number(0);
  record.fuel_left = after.fuel_remaining;
  record.signature = after.runtime_signature;
  record.total_after = after.total_memory_usage;
  record.curr_after = after.curr_memory_usage;
  record.max_after = after.max_memory_usage;
  watch.sample_total();
  record.error = take_error_message(error);
  const Counters released = module.counters();
  record.total_released = released.total_memory_usage;
  record.curr_released = released.curr_memory_usage;
  watch.sample_total();
  // Read last, so that host_outstanding does not count an error value already given back.
  const AllocatorTally tally = allocator_tally();
  record.host_requests = tally.requests;
  record.host_allocated = tally.allocated_bytes;
  record.host_outstanding = tally.outstanding_bytes;
  return record;
}

namespace {

// One "key=value" line per field; values escape backslashes and line feeds.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The backslash must be escaped too, or text holding a backslash and an n would come back as a
    // line feed.
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The pair is consumed together, so an escaped backslash followed by n yields a backslash and
    // n, not a line feed. A lone backslash at the end is kept.
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

} // namespace

std::string encode(const CallRecord& r) {
  std::ostringstream out;
  out << "fuel_left=" << r.fuel_left << "\nsignature=" << r.signature
      << "\ntotal_after=" << r.total_after << "\ncurr_after=" << r.curr_after
      << "\nmax_after=" << r.max_after << "\ntotal_released=" << r.total_released
      << "\ncurr_released=" << r.curr_released << "\nhost_requests=" << r.host_requests
      << "\nhost_allocated=" << r.host_allocated << "\nhost_outstanding=" << r.host_outstanding
      << "\ndeliveries=" << r.deliveries << "\ndelivery_problem=" << escaped(r.delivery_problem)
      << "\n";
  // Optional fields get a line only when set; decode leaves r's own value in place for one that is
  // missing.
  if (r.total_fell_to) out << "total_fell_to=" << *r.total_fell_to << "\n";
  if (r.error) out << "error=" << escaped(*r.error) << "\n";
  if (r.unsatisfied) out << "unsatisfied=" << *r.unsatisfied << "\n";
  return out.str();
}

bool decode(const std::string& text, CallRecord& r) try {
  std::map<std::string, std::string> fields;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Only the first = separates, so a message may contain more of them.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    fields[line.substr(0, eq)] = unescaped(line.substr(eq + 1));
  }
  // encode writes this field even when it is empty, so text without it is no record.
  if (!fields.count("delivery_problem")) return false;
  // at throws for a missing field and stoll for text that is no number or is out of range; the
  // handler below turns both into false. r may then be partly filled, so use it only after true.
  auto i64 = [&](const char* key) { return std::stoll(fields.at(key)); };
  r.fuel_left = i64("fuel_left");
  r.signature = std::stoull(fields.at("signature"));
  r.total_after = i64("total_after");
  r.curr_after = i64("curr_after");
  r.max_after = i64("max_after");
  r.total_released = i64("total_released");
  r.curr_released = i64("curr_released");
  r.host_requests = i64("host_requests");
  r.host_allocated = i64("host_allocated");
  r.host_outstanding = i64("host_outstanding");
  r.deliveries = std::stoull(fields.at("deliveries"));
  r.delivery_problem = fields.at("delivery_problem");
  if (fields.count("total_fell_to")) r.total_fell_to = i64("total_fell_to");
  if (fields.count("error")) r.error = fields.at("error");
  if (fields.count("unsatisfied")) r.unsatisfied = std::stoull(fields.at("unsatisfied"));
  return true;
} catch (const std::exception&) { // a field missing or not a number: a record cut short
  return false;
}

} // namespace kel::host::check
