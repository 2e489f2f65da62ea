// The module's memory counters move before each host allocator call, in the order current,
// total, peak, with the peak taken from the current value before the request.
#include "host/lib/host_allocator.h"
#include "kel-binary/include/kel/host.h"
#include "runtime/include/kel/runtime/allocator.h"
#include "runtime/include/kel/runtime/counters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Figures {
  std::int64_t current, total, peak;
  bool operator==(const Figures&) const = default;
};
Figures figures() {
  return {__curr_memory_usage, __total_memory_usage, __max_memory_usage};
}
void zero_counters() {
  __curr_memory_usage = __total_memory_usage = __max_memory_usage = 0;
}

std::ostream& operator<<(std::ostream& os, const Figures& f) {
  return os << "{current " << f.current << ", total " << f.total << ", peak " << f.peak << "}";
}

TEST(MemoryAccounting, AllocationsAndReleases) {
  zero_counters();
  void* a = kel::rt::allocate(100, 8);
  EXPECT_EQ(figures(), (Figures{100, 100, 0}));
  void* b = kel::rt::allocate_zeroed(50, 1);
  EXPECT_EQ(figures(), (Figures{150, 150, 100}));
  kel::rt::deallocate(a, 100, 8);
  kel::rt::deallocate(b, 50, 1);
  EXPECT_EQ(figures(), (Figures{0, 150, 100}));
}

TEST(MemoryAccounting, GrowthAndShrinkRaiseThePeakToTheValueBefore) {
  zero_counters();
  void* p = kel::rt::allocate(100, 4);
  p = kel::rt::reallocate(p, 100, 4, 200);
  EXPECT_EQ(figures(), (Figures{200, 200, 100}));
  __max_memory_usage = 0;
  p = kel::rt::reallocate(p, 200, 4, 120);
  EXPECT_EQ(figures(), (Figures{120, 200, 200}));
  kel::rt::deallocate(p, 120, 4);
  EXPECT_EQ(figures(), (Figures{0, 200, 200}));
}

TEST(MemoryAccounting, ReleasingAHostBlockCanTakeCurrentBelowZero) {
  zero_counters();
  void* host_block = __kel_alloc(30, 1); // as the host allocates a hyperparameters text
  kel::rt::deallocate(host_block, 30, 1);
  EXPECT_EQ(figures(), (Figures{-30, 0, 0}));
}

// The handler ends the process; the module's counters are read after it, from an exit handler.
void report_counters_at_exit() {
  std::fprintf(stderr, "module counters: current %ld, total %ld\n",
               static_cast<long>(__curr_memory_usage), static_cast<long>(__total_memory_usage));
}

TEST(MemoryAccountingDeathTest, ARefusedRequestStaysCountedAndReachesTheHandler) {
  EXPECT_EXIT(
      {
        zero_counters();
        kel::host::reset_allocator_tally();
        kel::host::refuse_request_number(2);
        std::atexit(report_counters_at_exit);
        void* first = kel::rt::allocate(10, 1);
        (void)first;
        kel::rt::allocate(64, 16);
      },
      testing::ExitedWithCode(3),
      "refused an allocation of 64 bytes \\(alignment 16\\)\n"
      "module counters: current 74, total 74\n");
}

} // namespace
