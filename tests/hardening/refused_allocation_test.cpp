// Refused allocations, one at a time: this test binary hosts the real metered module with the
// host allocator, whose log lists a refusal-free call's requests and whose refusal hook then
// refuses each of them in turn. For every k, a child process repeats the call with request k
// refused and must end in the allocation-failure handler (status 3) with exactly that request's
// size and alignment, the module's counters already including it.
//
// Every run starts from one parent state (forked after a warm-up call that created the
// thread's hash-key cell), so the hashed containers get the same keys in every child and the
// call's requests are the same sequence each time.
#include "host/lib/host_allocator.h"
#include "host/lib/module.h"
#include "tests/hardening/host_calls.h"
#include "tests/support/child_process.h"
#include "tests/support/error_value.h"
#include "tests/support/loaded_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kel::host::AllocatorEvent;
using kel::test::run_in_child;
using kel::test::write_all;

const kel::host::Module& module() {
  return kel::test::loaded_module(KEL_MODULE_PATH);
}

// One call of the representative kind; returns the error message, or "" on success. `arm` runs
// once the host has made its text buffer and the counters and the allocator's tally are reset,
// just before the module is called: the requests counted from there are the module's own.
std::string representative_call(const std::function<void()>& arm) {
  using namespace kel::hardening;
  const auto& challenge = restarting_challenge();
  HostAllocatedText text = HostAllocatedText::from(kNestedHyperparameters);
  module().set_fuel(INT64_MAX / 2);
  module().reset_memory_counters();
  kel::host::reset_allocator_tally();
  Deliveries deliveries;
  arm();
  kel_error* error =
      module().entry_point(&challenge.record, &deliveries, &deliveries.table(), &text.record);
  return kel::test::take_error(error);
}

// Reported from the child's exit handlers, after the allocation-failure handler has run: the
// module's counters, the bytes the host still has out, and the request the host refused.
int report_fd = -1;

void report_at_exit() {
  const kel::host::Counters counters = module().counters();
  const kel::host::RefusedRequest refused = kel::host::last_refused_request();
  write_all(report_fd, std::to_string(counters.total_memory_usage) + " " +
                           std::to_string(counters.curr_memory_usage) + " " +
                           std::to_string(kel::host::allocator_tally().outstanding_bytes) + " " +
                           std::to_string(refused.size) + " " + std::to_string(refused.align));
}

struct Request {
  char kind; // 'a' allocate, 'z' allocate zeroed, 'r' reallocate
  std::size_t size;
};

TEST(RefusedAllocation, EveryRequestOfACallEndsInTheHandlerWithTheRequestCounted) {
  ASSERT_EQ(representative_call([] {}), ""); // creates this thread's hash-key cell

  auto reference = run_in_child([](int fd) {
    std::vector<AllocatorEvent> events;
    std::string result = representative_call([&] { kel::host::log_allocator_events(&events); });
    kel::host::log_allocator_events(nullptr);
    std::string lines = "result " + result + "\n";
    for (const AllocatorEvent& e : events) {
      if (e.kind == AllocatorEvent::release) continue;
      const char kind = e.kind == AllocatorEvent::allocate          ? 'a'
                        : e.kind == AllocatorEvent::allocate_zeroed ? 'z'
                                                                    : 'r';
      lines += std::string(1, kind) + " " + std::to_string(e.size) + "\n";
    }
    write_all(fd, lines);
  });
  ASSERT_TRUE(reference.exited && reference.exit_code == 0) << reference.err;
  std::istringstream lines(reference.report);
  std::string word, result;
  lines >> word;
  std::getline(lines, result);
  ASSERT_EQ(result, " ") << "the refusal-free call failed:" << result;
  std::vector<Request> requests;
  Request r{};
  while (lines >> r.kind >> r.size)
    requests.push_back(r);
  // Text intake, preprocessing, set-up, learned clauses and a restart: well over a hundred.
  ASSERT_GE(requests.size(), 100u);

  std::int64_t previous_total = 0;
  for (std::size_t k = 1; k <= requests.size(); ++k) {
    auto child = run_in_child([k](int fd) {
      report_fd = fd;
      std::atexit(report_at_exit);
      representative_call([k] { kel::host::refuse_request_number(static_cast<std::int64_t>(k)); });
      std::_Exit(0); // returned: no report
    });
    const Request& q = requests[k - 1];
    SCOPED_TRACE("request " + std::to_string(k) + " (" + q.kind + " " + std::to_string(q.size) +
                 ")");
    ASSERT_TRUE(child.exited && child.exit_code == 3)
        << "exit " << child.exit_code << " signal " << child.signal << "\nstderr: " << child.err;
    std::int64_t total = 0, curr = 0, outstanding = 0;
    std::size_t size = 0, align = 0;
    ASSERT_TRUE(std::istringstream(child.report) >> total >> curr >> outstanding >> size >> align)
        << child.report;
    // The request the host refused is the k-th of the reference, and the handler was called
    // with exactly its size and alignment.
    ASSERT_EQ(size, q.size);
    ASSERT_EQ(child.err, "kel: the host refused an allocation of " + std::to_string(size) +
                             " bytes (alignment " + std::to_string(align) + ")\n");
    ASSERT_EQ(child.out, "");
    // Counted before the host saw it: the module counts the request's growth, which the host
    // never handed out, and its total grew by that much (by its size for a new block).
    const std::int64_t growth = curr - outstanding;
    if (q.kind != 'r') ASSERT_EQ(growth, static_cast<std::int64_t>(q.size));
    ASSERT_EQ(total - previous_total, growth > 0 ? growth : 0);
    previous_total = total;
  }
  std::printf("allocation-failure points covered: %zu\n", requests.size());
}

} // namespace
