// Vec: exact-size blocks through the metered allocator, growth by reallocation, checked
// indexing, and the boundary layout.
#include "host/lib/host_allocator.h"
#include "kel-core/include/kel/core/text.h"
#include "kel-core/include/kel/core/vec.h"
#include "runtime/include/kel/runtime/counters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using kel::Vec;

std::int64_t current() {
  return __curr_memory_usage;
}

// Gives the text of the failure that f raises, or "no failure" when f returns, so a missing
// failure shows up as a mismatch of texts.
template <typename F> std::string failure_message(F&& f) {
  try {
    f();
  } catch (const kel::Failure& failure) {
    return failure.message;
  }
  return "no failure";
}

TEST(Vec, HoldsExactlyItsCapacityInBytes) {
  std::int64_t before = current();
  {
    auto v = Vec<std::uint32_t>::with_capacity(5);
    EXPECT_EQ(current() - before, 20);
    for (std::uint32_t i = 0; i < 5; ++i)
      v.push(i);
    EXPECT_EQ(current() - before, 20) << "no growth within the reserved room";
    // The sixth element does not fit in 5, so the capacity becomes 10 and the block 10 * 4 = 40
    // bytes.
    v.push(5); // grows by reallocation to twice the capacity
    EXPECT_EQ(v.capacity(), 10u);
    EXPECT_EQ(current() - before, 40);
    auto copy = v.clone();
    // A clone reserves only for the elements present, 6 and not 10: 40 + 6 * 4 = 64 bytes for both
    // lists.
    EXPECT_EQ(copy.capacity(), 6u);
    EXPECT_EQ(current() - before, 64);
  }
  EXPECT_EQ(current(), before);
}

TEST(Vec, EmptyListsTouchNoAllocator) {
  kel::host::reset_allocator_tally();
  {
    Vec<std::uint64_t> a;
    auto b = Vec<std::uint8_t>::with_capacity(0);
    auto c = Vec<std::uint8_t>::zeroed(0);
    auto d = a.clone();
    // Even without a block the data address must be aligned for the element type.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % alignof(std::uint64_t), 0u);
  }
  EXPECT_EQ(kel::host::allocator_tally().requests, 0);
}

TEST(Vec, ZeroedListsComeFromOneZeroFilledBlock) {
  auto v = Vec<std::uint8_t>::zeroed(1000);
  ASSERT_EQ(v.size(), 1000u);
  for (auto b : v)
    ASSERT_EQ(b, 0);
}

TEST(Vec, NestedListsReleaseEveryBlock) {
  std::int64_t before = current();
  {
    Vec<Vec<std::int32_t>> clauses;
    for (int i = 0; i < 100; ++i)
      clauses.push(Vec<std::int32_t>::filled(3, i));
    auto copy = clauses.clone();
    EXPECT_EQ(copy[99][2], 99);
  }
  // Exact balance in both directions: a block left behind would raise the figure, and an inner
  // block shared by both lists and released twice would lower it.
  EXPECT_EQ(current(), before);
}

TEST(Vec, IndexingIsChecked) {
  auto v = Vec<int>::filled(3, 7);
  // An index equal to the length is the first one refused.
  EXPECT_EQ(failure_message([&] { (void)v[3]; }),
            "index out of bounds: the len is 3 but the index is 3");
  Vec<int> empty;
  EXPECT_STREQ(failure_message([&] { empty.pop(); }).c_str(), "pop from an empty list");
}

TEST(Vec, ByteSizesBeyondTheSignedRangeAreCapacityOverflow) {
  kel::host::reset_allocator_tally();
  // 2^61 elements of 8 bytes are 2^64 bytes, which would wrap to 0 in 64 bits. The 2^63 bytes
  // below do not wrap but are one more than the largest signed value.
  EXPECT_EQ(failure_message([] { Vec<std::uint64_t>::with_capacity(std::size_t{1} << 61); }),
            "capacity overflow");
  EXPECT_EQ(failure_message([] { Vec<std::uint8_t>::zeroed(std::size_t{1} << 63); }),
            "capacity overflow");
  EXPECT_EQ(kel::host::allocator_tally().requests, 0)
      << "an overflowing request never reaches the host";
}

TEST(Vec, LayoutIsTheBoundaryDescriptor) {
  auto v = Vec<std::int32_t>::filled(2, -1);
  std::uint64_t words[3];
  // Reads the object's own bytes as three words. Length and capacity are both 2 here, so the outer
  // words match whichever of them comes first.
  std::memcpy(words, &v, sizeof words);
  EXPECT_EQ(words[0], 2u);
  EXPECT_EQ(words[1], reinterpret_cast<std::uint64_t>(v.data()));
  EXPECT_EQ(words[2], 2u);
}

TEST(Text, OrdersBytewise) {
  auto upper = kel::Text::from("B"), a = kel::Text::from("a"), b = kel::Text::from("b");
  auto ab = kel::Text::from("ab");
  EXPECT_LT(upper, a);
  EXPECT_LT(a, b);
  EXPECT_LT(a, ab);
  // Holds only when bytes compare as unsigned; as a signed byte 0x80 is -128 and would come first.
  EXPECT_LT(kel::Text::from("\x7f"), kel::Text::from("\x80"));
}

} // namespace
