// Refused allocations, one at a time: this test binary is the host of the real metered module
// and its allocator records every request. A refusal-free run of a representative call counts
// the requests; then, for every k, a child process repeats the call with request k refused and
// must end in __kel_alloc_error with that request's size and alignment, the module's counters
// already including it.
//
// Every run starts from one parent state (forked after a warm-up call that created the
// thread's hash-key cell), so the hashed containers get the same keys in every child and the
// call's requests are the same sequence each time.
#include "kel-binary/include/kel/host.h"
#include "tests/hardening/child_process.h"
#include "tests/hardening/host_calls.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct ModuleSymbols {
  decltype(&::entry_point) entry_point = nullptr;
  std::int64_t* fuel_remaining = nullptr;
  std::int64_t* total_memory_usage = nullptr;
  std::int64_t* curr_memory_usage = nullptr;
};

ModuleSymbols* module = nullptr;

// The allocator's state. Requests are numbered from 1 since the last reset.
std::int64_t request_number = 0;
std::int64_t refused = 0; // 0: refuse none
int report_fd = -1;       // where the handler reports (set in children)
bool recording = false;
std::string record; // one line per request while recording

void* admit(char kind, std::size_t size, std::size_t align) {
  ++request_number;
  if (recording) {
    char line[128];
    std::snprintf(line, sizeof line, "%c %zu %zu %" PRId64 " %" PRId64 "\n", kind, size, align,
                  *module->total_memory_usage, *module->curr_memory_usage);
    record += line;
  }
  if (request_number == refused) return nullptr;
  return reinterpret_cast<void*>(1);
}

void* raw(std::size_t size, std::size_t align) {
  if (size == 0) size = 1;
  if (align <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

} // namespace

extern "C" {
KEL_EXPORT void* __kel_alloc(std::size_t size, std::size_t align) {
  if (admit('a', size, align) == nullptr) return nullptr;
  return raw(size, align);
}
KEL_EXPORT void* __kel_alloc_zeroed(std::size_t size, std::size_t align) {
  if (admit('z', size, align) == nullptr) return nullptr;
  void* p = raw(size, align);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}
KEL_EXPORT void* __kel_realloc(void* ptr, std::size_t old_size, std::size_t align,
                               std::size_t new_size) {
  if (admit('r', new_size, align) == nullptr) return nullptr;
  void* p = raw(new_size, align);
  if (p != nullptr) std::memcpy(p, ptr, old_size < new_size ? old_size : new_size);
  std::free(ptr);
  return p;
}
KEL_EXPORT void __kel_dealloc(void* ptr, std::size_t, std::size_t) {
  std::free(ptr);
}
KEL_EXPORT void __kel_alloc_error(std::size_t size, std::size_t align) {
  char line[128];
  int n = std::snprintf(line, sizeof line, "%zu %zu %" PRId64 " %" PRId64 "\n", size, align,
                        *module->total_memory_usage, *module->curr_memory_usage);
  if (report_fd >= 0) kel::hardening::write_all(report_fd, std::string(line, n));
  // The call's blocks are still held: the process ends without exit handlers or leak check.
  ::_exit(3);
}
}

namespace {

void load_module() {
  if (module != nullptr) return;
  void* handle = dlopen(KEL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  module = new ModuleSymbols;
  module->entry_point = reinterpret_cast<decltype(&::entry_point)>(dlsym(handle, "entry_point"));
  module->fuel_remaining = static_cast<std::int64_t*>(dlsym(handle, "__fuel_remaining"));
  module->total_memory_usage = static_cast<std::int64_t*>(dlsym(handle, "__total_memory_usage"));
  module->curr_memory_usage = static_cast<std::int64_t*>(dlsym(handle, "__curr_memory_usage"));
  ASSERT_TRUE(module->entry_point && module->fuel_remaining && module->total_memory_usage &&
              module->curr_memory_usage);
}

// One call of the representative kind; returns the error message, or "" on success. `arm` runs
// once the host has made its text buffer, just before the module is called.
std::string representative_call(void (*arm)() = [] {}) {
  using namespace kel::hardening;
  const auto& challenge = restarting_challenge();
  HostText text = HostText::from(kNestedHyperparameters);
  *module->fuel_remaining = INT64_MAX / 2;
  Deliveries deliveries;
  arm();
  kel_error* error =
      module->entry_point(&challenge.record, &deliveries, &deliveries.table(), &text.record);
  return take_error(error);
}

struct Request {
  char kind;
  std::size_t size, align;
  std::int64_t total, curr;
};

TEST(RefusedAllocation, EveryRequestOfACallEndsInTheHandlerWithTheRequestCounted) {
  load_module();
  ASSERT_EQ(representative_call(), ""); // creates this thread's hash-key cell

  auto reference = kel::hardening::run_in_child([](int fd) {
    std::string result = representative_call([] {
      *module->total_memory_usage = 0;
      *module->curr_memory_usage = 0;
      request_number = 0;
      recording = true;
    });
    recording = false;
    kel::hardening::write_all(fd, "result " + result + "\n" + record);
  });
  ASSERT_TRUE(reference.exited && reference.exit_code == 0) << reference.err;
  std::istringstream lines(reference.report);
  std::string word, result;
  lines >> word;
  std::getline(lines, result);
  ASSERT_EQ(result, " ") << "the refusal-free call failed:" << result;
  std::vector<Request> requests;
  Request r{};
  while (lines >> r.kind >> r.size >> r.align >> r.total >> r.curr)
    requests.push_back(r);
  // Text intake, preprocessing, set-up, learned clauses and a restart: well over a hundred.
  ASSERT_GE(requests.size(), 100u);

  // Each request is counted before the allocator sees it.
  std::int64_t previous_total = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i].kind != 'r')
      EXPECT_EQ(requests[i].total - previous_total, static_cast<std::int64_t>(requests[i].size))
          << "request " << i + 1;
    else
      EXPECT_GE(requests[i].total, previous_total);
    previous_total = requests[i].total;
  }

  for (std::size_t k = 1; k <= requests.size(); ++k) {
    auto child = kel::hardening::run_in_child([k](int fd) {
      refused = static_cast<std::int64_t>(k);
      report_fd = fd;
      std::string result = representative_call([] {
        *module->total_memory_usage = 0;
        *module->curr_memory_usage = 0;
        request_number = 0;
      });
      kel::hardening::write_all(fd, "returned " + result + "\n");
    });
    const Request& q = requests[k - 1];
    char expected[128];
    std::snprintf(expected, sizeof expected, "%zu %zu %" PRId64 " %" PRId64 "\n", q.size, q.align,
                  q.total, q.curr);
    ASSERT_TRUE(child.exited && child.exit_code == 3)
        << "request " << k << ": exit " << child.exit_code << " signal " << child.signal
        << "\nreport: " << child.report << "\nstderr: " << child.err;
    ASSERT_EQ(child.report, expected) << "request " << k << " (" << q.kind << ")";
    ASSERT_EQ(child.out, "") << "request " << k;
  }
  std::printf("allocation-failure points covered: %zu\n", requests.size());
}

} // namespace
