// The host allocator's tally (requests, bytes handed out, bytes outstanding), its refusals (the
// n-th request, the memory limit, what the heap itself cannot give) and its blocks, on one
// thread and on many.
#include "host/lib/host_allocator.h"
#include "kel-binary/include/kel/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedHeap = true;
#else
constexpr bool kSanitizedHeap = false;
#endif
#else
// A compiler without __has_feature counts as unsanitized. The feature test has its own inner #if
// because such a preprocessor could not parse the call.
constexpr bool kSanitizedHeap = false;
#endif

using kel::host::allocator_tally;
using kel::host::AllocatorTally;
using kel::host::RefusedRequest;

// Every test starts from a zero tally, no limit and no refusal, and leaves them so.
class HostAllocator : public testing::Test {
protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  // The limit, the refusal and the tally outlive the fixture object, so they are cleared on both
  // sides of a test; TearDown runs even after a failed ASSERT.
  static void clear() {
    kel::host::set_memory_limit(-1);
    kel::host::refuse_request_number(0);
    kel::host::reset_allocator_tally();
  }
};

// Checks the three figures separately, so one wrong figure does not hide the others.
void expect_tally(const AllocatorTally& t, std::int64_t requests, std::int64_t allocated,
                  std::int64_t outstanding, const std::string& after) {
  EXPECT_EQ(t.requests, requests) << "requests after " << after;
  EXPECT_EQ(t.allocated_bytes, allocated) << "bytes handed out after " << after;
  EXPECT_EQ(t.outstanding_bytes, outstanding) << "bytes outstanding after " << after;
}

TEST_F(HostAllocator, TallyFollowsEveryKindOfRequest) {
  void* a = nullptr;
  void* b = nullptr;
  struct Step {
    const char* what;
    std::function<void()> run;
    std::int64_t requests, allocated, outstanding;
  };
  // One block through its whole life, a second beside it.
  const Step steps[] = {
      {"allocate 100", [&] { a = __kel_alloc(100, 8); }, 1, 100, 100},
      {"allocate zeroed 50", [&] { b = __kel_alloc_zeroed(50, 1); }, 2, 150, 150},
      {"grow 100 to 300", [&] { a = __kel_realloc(a, 100, 8, 300); }, 3, 350, 350},
      {"shrink 300 to 120", [&] { a = __kel_realloc(a, 300, 8, 120); }, 4, 350, 170},
      {"release the 120", [&] { __kel_dealloc(a, 120, 8); }, 4, 350, 50},
      {"release the 50", [&] { __kel_dealloc(b, 50, 1); }, 4, 350, 0},
  };
  // The steps must run in this order, since each uses the pointer the earlier ones left in a or b.
  // Growing from 100 to 300 hands out only the 200 extra bytes (150 + 200 = 350). Shrinking to 120
  // hands out nothing and takes 180 off the outstanding bytes (350 - 180 = 170). Releases do not
  // count as requests.
  for (const Step& step : steps) {
    step.run();
    expect_tally(allocator_tally(), step.requests, step.allocated, step.outstanding, step.what);
  }
}

TEST_F(HostAllocator, BlocksAreAlignedZeroedAndKeepTheirBytesThroughReallocation) {
  for (std::size_t align : {1, 2, 4, 8, 16, 32, 64, 256, 4096}) {
    for (const std::size_t first_size : {1, 3, 24, 1000, 70000}) {
      SCOPED_TRACE("size " + std::to_string(first_size) + ", alignment " + std::to_string(align));
      std::size_t size = first_size;
      auto* zeroed = static_cast<unsigned char*>(__kel_alloc_zeroed(size, align));
      ASSERT_NE(zeroed, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeroed) % align, 0u);
      // Counted first and checked once, so a bad block gives one failure instead of up to 70000.
      std::size_t nonzero = 0;
      for (std::size_t i = 0; i < size; ++i)
        nonzero += zeroed[i] != 0;
      EXPECT_EQ(nonzero, 0u);

      auto* p = static_cast<unsigned char*>(__kel_alloc(size, align));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
      // The pattern repeats only every 256 bytes, so bytes moved by a smaller offset are noticed
      // as well as lost ones.
      for (std::size_t i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(i * 7 + 1);
      // Both sizes are computed from the first size before the loop changes it: 1000 gives 3000,
      // then 501. The second is never larger than the first size, so the bytes compared always lie
      // in the part that was filled.
      for (std::size_t new_size : {size * 3, size / 2 + 1}) {
        const std::size_t kept = std::min(size, new_size);
        p = static_cast<unsigned char*>(__kel_realloc(p, size, align, new_size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < kept; ++i)
          changed += p[i] != static_cast<unsigned char>(i * 7 + 1);
        EXPECT_EQ(changed, 0u) << "after reallocating to " << new_size;
        // The next reallocation and the final release must be given the block's current size.
        size = new_size;
      }
      __kel_dealloc(p, size, align);
      __kel_dealloc(zeroed, first_size, align);
    }
  }
}

TEST_F(HostAllocator, RefusesExactlyTheNthRequestAndCountsIt) {
  kel::host::refuse_request_number(3);
  void* a = __kel_alloc(10, 1);
  void* b = __kel_alloc_zeroed(20, 1);
  // A reallocation takes a number like any other request, so this is the third.
  EXPECT_EQ(__kel_realloc(a, 10, 1, 40), nullptr) << "request 3";
  // The record holds the full new size, 40, and not the 30 bytes of growth.
  EXPECT_EQ(kel::host::last_refused_request(), (RefusedRequest{40, 1}));
  // A refused reallocation leaves the block as it was, still outstanding.
  expect_tally(allocator_tally(), 3, 30, 30, "the refused third request");
  void* c = __kel_alloc(5, 1);
  ASSERT_NE(c, nullptr) << "request 4";
  expect_tally(allocator_tally(), 4, 35, 35, "the fourth request");
  // a is released with its old size, 10, because its reallocation was refused.
  for (auto [p, size] : {std::pair{a, 10}, std::pair{b, 20}, std::pair{c, 5}})
    __kel_dealloc(p, size, 1);
  EXPECT_EQ(allocator_tally().outstanding_bytes, 0);
}

TEST_F(HostAllocator, MemoryLimitAdmitsUpToTheByteAndNeverRefusesAShrink) {
  kel::host::set_memory_limit(1000);
  void* a = __kel_alloc(600, 8);
  ASSERT_NE(a, nullptr);
  // 600 + 401 = 1001 bytes would be outstanding.
  EXPECT_EQ(__kel_alloc(401, 8), nullptr) << "one byte past the limit";
  EXPECT_EQ(kel::host::last_refused_request(), (RefusedRequest{401, 8}));
  // Only the growth counts against the limit: 401 bytes on top of the 600 held.
  EXPECT_EQ(__kel_realloc(a, 600, 8, 1001), nullptr) << "growth past the limit";
  EXPECT_EQ(kel::host::last_refused_request(), (RefusedRequest{1001, 8}));
  void* b = __kel_alloc_zeroed(400, 8);
  ASSERT_NE(b, nullptr) << "exactly up to the limit";
  // With 1000 bytes outstanding nothing more fits, yet the shrink must pass. It brings the total
  // down to 500, which the next request fills exactly.
  a = __kel_realloc(a, 600, 8, 100);
  ASSERT_NE(a, nullptr) << "a shrink at the limit";
  void* c = __kel_alloc(500, 8);
  ASSERT_NE(c, nullptr) << "room made by the shrink";
  // Refused requests are counted but hand nothing out.
  expect_tally(allocator_tally(), 6, 1500, 1000, "filling the limit again");
  __kel_dealloc(a, 100, 8);
  __kel_dealloc(b, 400, 8);
  __kel_dealloc(c, 500, 8);
  kel::host::set_memory_limit(-1);
  void* big = __kel_alloc(1 << 20, 8);
  ASSERT_NE(big, nullptr) << "no limit";
  __kel_dealloc(big, 1 << 20, 8);
}

// Sizes beyond the signed 64-bit range are refused before the heap is asked; 2^62 bytes is asked
// for and refused by the heap (a sanitizer's heap would end the process instead).
TEST_F(HostAllocator, RequestsTheHeapCannotMeetHandNothingOut) {
  // Read as signed 64-bit numbers, both sizes would be negative.
  std::vector<std::size_t> sizes{(std::size_t{1} << 63) + 8, ~std::size_t{0}};
  if (!kSanitizedHeap) sizes.push_back(std::size_t{1} << 62);
  // Stays valid through every refused reallocation below, so it is still released with size 64 at
  // the end.
  void* kept = __kel_alloc(64, 8);
  for (std::size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    EXPECT_EQ(__kel_alloc(size, 8), nullptr);
    // Alignment 16 here and 8 in the calls around it show which request the refusal record comes
    // from.
    EXPECT_EQ(__kel_alloc_zeroed(size, 16), nullptr);
    EXPECT_EQ(kel::host::last_refused_request(), (RefusedRequest{size, 16}));
    void* moved = __kel_realloc(kept, 64, 8, size);
    EXPECT_EQ(moved, nullptr);
    EXPECT_EQ(kel::host::last_refused_request(), (RefusedRequest{size, 8}));
  }
  // Three refusals for each size: nine with all three sizes, six without the 2^62 one. The block
  // in `kept` adds one more request.
  const auto refused = static_cast<std::int64_t>(3 * sizes.size());
  expect_tally(allocator_tally(), 1 + refused, 64, 64, "the refused requests");
  __kel_dealloc(kept, 64, 8);
}

// Many threads, each with its own requests, some of them ending before the tally is read: the
// per-thread figures add up exactly, a record given back by an ended thread included.
TEST_F(HostAllocator, TallyOfManyThreadsAddsUpExactly) {
  constexpr int kThreads = 8, kRounds = 2000;
  // One list for each thread number, none shared between running threads, so the pushes need no
  // lock.
  std::vector<std::vector<void*>> kept(2 * kThreads);
  auto work = [&](int t) {
    for (int i = 0; i < kRounds; ++i) {
      // Sizes run from 8 to 40 in steps of 8: thread 3 in round 4 asks for 24 bytes and grows the
      // block to 32.
      const std::size_t size = 8 + static_cast<std::size_t>((t + i) % 5) * 8;
      void* p = __kel_alloc(size, 8);
      p = __kel_realloc(p, size, 8, size + 8);
      if (i % 4 == 0)
        kept[t].push_back(p);
      else
        __kel_dealloc(p, size + 8, 8);
    }
  };
  // The expected sums are worked out on this thread by the same size formula, independently of the
  // allocator.
  std::int64_t kept_bytes = 0, handed_out = 0;
  for (int t = 0; t < 2 * kThreads; ++t)
    for (int i = 0; i < kRounds; ++i) {
      const std::int64_t size = 8 + ((t + i) % 5) * 8;
      // The first request hands out `size` bytes and the reallocation 8 more.
      handed_out += size + 8;
      if (i % 4 == 0) kept_bytes += size + 8;
    }
  // The first wave is joined before the second starts, so the final tally must include threads
  // that ended long before it is read. Thread numbers run from 0 to 7, then from 8 to 15.
  for (int wave = 0; wave < 2; ++wave) {
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
      pool.emplace_back(work, wave * kThreads + t);
    for (auto& th : pool)
      th.join();
  }
  // 16 threads make 2000 rounds of two requests each, 64000 in all.
  expect_tally(allocator_tally(), 2 * kThreads * kRounds * 2, handed_out, kept_bytes,
               "two waves of threads");
  // Blocks released on another thread than the one that made them.
  std::thread releaser([&] {
    for (int t = 0; t < 2 * kThreads; ++t)
      for (std::size_t j = 0; j < kept[t].size(); ++j) {
        // Every fourth round kept its block, so entry j comes from round 4 * j. This must match
        // the size formula in `work`, because a release is given the size.
        const std::size_t size = 8 + static_cast<std::size_t>((t + 4 * j) % 5) * 8;
        __kel_dealloc(kept[t][j], size + 8, 8);
      }
  });
  releaser.join();
  EXPECT_EQ(allocator_tally().outstanding_bytes, 0);
}

// Threads racing for the last bytes under a limit: together they get exactly as many blocks as
// fit, never one more.
TEST_F(HostAllocator, MemoryLimitIsExactAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr std::int64_t kBlock = 48, kFit = 1000;
  // 48047 bytes: 1000 blocks take 48000, and the 47 left are one byte short of another block.
  kel::host::set_memory_limit(kBlock * kFit + kBlock - 1);
  std::atomic<std::int64_t> admitted{0};
  std::vector<std::vector<void*>> held(kThreads);
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t)
    pool.emplace_back([&, t] {
      for (int i = 0; i < 400; ++i) {
        void* p = __kel_alloc(kBlock, 8);
        // A refused thread goes on asking, so the number of requests is the same however the
        // threads interleave.
        if (p == nullptr) continue;
        held[t].push_back(p);
        admitted.fetch_add(1);
      }
    });
  for (auto& th : pool)
    th.join();
  // 3200 requests compete for 1000 places. Nothing is released until all threads are joined, so no
  // place opens up a second time.
  EXPECT_EQ(admitted.load(), kFit);
  EXPECT_EQ(allocator_tally().outstanding_bytes, kBlock * kFit);
  // The 2200 refused requests are counted too.
  EXPECT_EQ(allocator_tally().requests, kThreads * 400);
  for (auto& blocks : held)
    for (void* p : blocks)
      __kel_dealloc(p, kBlock, 8);
  EXPECT_EQ(allocator_tally().outstanding_bytes, 0);
}

} // namespace
