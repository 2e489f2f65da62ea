// The text forms' buffered writer: what reaches a string or a stream is exactly what was put,
// whatever falls on a buffer's end, and a failed write is reported by finish().
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_writer.h"
#include "tests/challenges/satisfiability/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using kel::test::read_all;

using kel::satisfiability::forms::TextWriter;
constexpr std::size_t kBuffer = TextWriter::kBufferSize;

// The same puts into a string and into a stream; both must hold `expected`.
template <typename Puts> void expect_written(const std::string& expected, Puts puts) {
  std::string text;
  {
    TextWriter w(text);
    puts(w);
    EXPECT_TRUE(w.finish());
  }
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected) << "string sink";

  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    TextWriter w(f);
    puts(w);
    EXPECT_TRUE(w.finish());
  }
  EXPECT_TRUE(read_all(f) == expected) << "stream sink";
  std::fclose(f);
}

// A number of each kind and width put so that it ends on, just before or just after the end of
// the first buffer.
TEST(TextWriter, NumbersAtTheBufferEndComeOutWhole) {
  const std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
  const std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
  const std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();
  for (std::size_t gap = 0; gap <= 22; ++gap) {
    SCOPED_TRACE("the number starts " + std::to_string(gap) + " bytes before the buffer's end");
    const std::string filler(kBuffer - gap, 'x');
    const std::string expected = filler + std::to_string(i64_min) + " " + std::to_string(u64_max) +
                                 " " + std::to_string(i32_min) + " 0 7 -1234567\n";
    expect_written(expected, [&](TextWriter& w) {
      w.put(filler);
      w.put_number(i64_min);
      w.put(' ');
      w.put_number(u64_max);
      w.put(' ');
      w.put_number(i32_min);
      w.put(" 0 ");
      w.put_number(std::uint32_t{7});
      w.put(' ');
      w.put_number(std::int32_t{-1234567});
      w.put('\n');
    });
  }
}

// Every digit count, at both its ends, in each width the writer formats separately (32-bit
// values, and 64-bit ones above 2^32), negative values too.
TEST(TextWriter, NumbersOfEveryDigitCount) {
  std::string expected;
  std::vector<std::uint64_t> values{0, 1, 9};
  for (std::uint64_t p = 10;; p *= 10) {
    values.insert(values.end(), {p - 1, p, p + 1});
    if (p > std::numeric_limits<std::uint64_t>::max() / 10) break;
  }
  values.insert(values.end(), {std::uint64_t{UINT32_MAX}, std::uint64_t{UINT32_MAX} + 1,
                               std::numeric_limits<std::uint64_t>::max()});
  for (std::uint64_t v : values) {
    expected += std::to_string(v) + " ";
    if (v <= UINT32_MAX) expected += std::to_string(static_cast<std::uint32_t>(v)) + " ";
    if (v <= static_cast<std::uint64_t>(INT64_MAX))
      expected += std::to_string(-static_cast<std::int64_t>(v)) + " ";
    if (v <= static_cast<std::uint64_t>(INT32_MAX))
      expected += std::to_string(-static_cast<std::int32_t>(v)) + " ";
  }
  expect_written(expected, [&](TextWriter& w) {
    for (std::uint64_t v : values) {
      w.put_number(v);
      w.put(' ');
      if (v <= UINT32_MAX) {
        w.put_number(static_cast<std::uint32_t>(v));
        w.put(' ');
      }
      if (v <= static_cast<std::uint64_t>(INT64_MAX)) {
        w.put_number(-static_cast<std::int64_t>(v));
        w.put(' ');
      }
      if (v <= static_cast<std::uint64_t>(INT32_MAX)) {
        w.put_number(-static_cast<std::int32_t>(v));
        w.put(' ');
      }
    }
  });
}

TEST(TextWriter, TextLongerThanTheBufferAndManySmallPieces) {
  std::string long_text(2 * kBuffer + 12345, '\0');
  for (std::size_t i = 0; i < long_text.size(); ++i)
    long_text[i] = static_cast<char>('a' + i % 26);
  std::string expected = "head " + long_text;
  for (int i = 0; i < 300000; ++i)
    expected += std::to_string(i * 37 - 5000000) + (i % 10 == 9 ? "\n" : ",");
  expect_written(expected, [&](TextWriter& w) {
    w.put("head ");
    w.put(long_text);
    for (int i = 0; i < 300000; ++i) {
      w.put_number(i * 37 - 5000000);
      w.put(i % 10 == 9 ? '\n' : ',');
    }
  });
  expect_written("", [](TextWriter&) {});
}

// /dev/full refuses every write (ENOSPC): the writer says so, and so do the text forms that
// write a challenge through it.
TEST(TextWriter, AFailedWriteIsReportedByFinish) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  {
    TextWriter small(full);
    small.put("a few bytes, written only by finish()");
    EXPECT_FALSE(small.finish());
  }
  std::clearerr(full);
  {
    TextWriter large(full);
    large.put(std::string(kBuffer + 1, 'y')); // the first buffer fails on its way out
    large.put("more");
    EXPECT_FALSE(large.finish());
    EXPECT_FALSE(large.finish()) << "a failure stays reported";
  }
  std::clearerr(full);
  kel::satisfiability::Challenge c{};
  c.num_variables = 3;
  kel::satisfiability::Literal l[3] = {1, -2, 3};
  c.clauses.push(kel::satisfiability::Clause::from(l, 3));
  EXPECT_FALSE(kel::satisfiability::write_challenge_record(c, full));
  std::fclose(full);
}

} // namespace
