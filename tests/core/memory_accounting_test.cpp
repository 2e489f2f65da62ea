// The module's memory counters move before each host allocator call, in the order current,
// total, peak, with the peak taken from the current value before the request.
#include "kel/host.h"
#include "kel/runtime/allocator.h"
#include "kel/runtime/counters.h"
#include "tests/support/test_allocator.h"

#include <gtest/gtest.h>

namespace {

struct Figures {
  std::int64_t current, total, peak;
  // Compares all three members, so one EXPECT_EQ checks the counters together.
  bool operator==(const Figures&) const = default;
};
Figures figures() {
  return {__curr_memory_usage, __total_memory_usage, __max_memory_usage};
}
// The counters are shared by the whole process; each test clears them so that it can expect
// absolute figures.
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
  // The peak is 100, the figure before this request, although 150 bytes are now held. The releases
  // below do not raise it either.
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
  // Cleared so that the shrink has to set it again: it becomes 200, the size held before, while
  // the total stays as it was.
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
  // __kel_alloc leaves the module's counters alone, but the release subtracts 30 from zero.
  EXPECT_EQ(figures(), (Figures{-30, 0, 0}));
}

// The statement runs in a child process, so its counters and refusal do not reach other tests. The
// second request is counted before it is refused: 10 + 64 = 74.
TEST(MemoryAccountingDeathTest, ARefusedRequestStaysCountedAndReachesTheHandler) {
  EXPECT_EXIT(
      {
        zero_counters();
        kel::test::reset_tally();
        kel::test::refuse_request(2);
        void* first = kel::rt::allocate(10, 1);
        (void)first;
        kel::rt::allocate(64, 16);
      },
      testing::ExitedWithCode(3),
      "refused an allocation of 64 bytes \\(alignment 16\\); module counters: current 74, total "
      "74");
}

} // namespace
