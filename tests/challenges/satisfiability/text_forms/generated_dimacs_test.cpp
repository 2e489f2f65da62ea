// The DIMACS text streamed from the generator's draws is the text of the instance that
// Challenge::generate_instance holds, byte for byte, on a string and on a stream.
#include "kel-challenges/src/satisfiability/text_forms/generated_dimacs.h"

#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/instance_draws.h"
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"
#include "tests/challenges/satisfiability/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace kel::satisfiability {
namespace {

using kel::test::read_all;
using kel::test::seed_of;

// Where two texts part, for a failure message that does not print megabytes.
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    ++i;
  if (i == a.size() && i == b.size()) return "none";
  const std::size_t from = i < 40 ? 0 : i - 40;
  return "byte " + std::to_string(i) + ": ..." + a.substr(from, 60) + " vs ..." +
         b.substr(from, 60);
}

// True when drawing `cells` variables takes more raw draws than `cells`: the signs then begin
// later than a count of the cells would say.
bool some_variable_draw_is_rejected(const InstanceDraws& draws) {
  random::Xoshiro256ppGenerator by_value = draws.generator, by_count = draws.generator;
  for (std::size_t i = 0; i < draws.cells(); ++i) {
    draw_variable(draws.variables, by_value);
    by_count.draw_u32();
  }
  return by_value.draw_u64() != by_count.draw_u64();
}

TEST(GeneratedDimacs, IsTheTextOfTheGeneratedInstance) {
  struct Case {
    const char* name;
    Seed seed;
    Track track;
    const char* comment;
    bool rejects; // some variable draw is drawn again
  };
  const Case cases[] = {
      {"ratio 0: the header alone", seed_of(1, 1), {50, 0}, "seed 01 track t", false},
      {"below one clause", seed_of(2, 0), {999, 1}, "", false},
      {"num_variables above 32 bits, in full in the header",
       seed_of(3, 5),
       {(1ull << 32) + 5, 0},
       "",
       false},
      {"one variable: every draw accepted", seed_of(9, 3), {1, 60000}, "one", false},
      {"three variables, three clauses", seed_of(0xA5, 0x3B), {3, 1000}, "", false},
      {"the usual ratio", seed_of(0, 0), {1000, 4267}, "kel instance seed 00 track usual", false},
      // r = 1431655766 = (2^32 + 2) / 3 rejects 2^32 mod r = r - 2 of the 2^32 draw values: a
      // third of the variable draws are drawn again, and 1431655 clauses fill many buffers.
      {"a third of the variable draws rejected", seed_of(77, 13), {1431655766, 1}, "big", true},
  };
  for (const Case& c : cases) {
    const InstanceDraws draws(c.seed, c.track);
    EXPECT_EQ(some_variable_draw_is_rejected(draws), c.rejects) << c.name;

    std::string expected;
    write_dimacs(Challenge::generate_instance(c.seed, c.track), expected, c.comment);
    std::string streamed;
    write_generated_dimacs(draws, streamed, c.comment);
    EXPECT_EQ(streamed.size(), expected.size()) << c.name;
    EXPECT_TRUE(streamed == expected) << c.name << ": " << first_difference(streamed, expected);

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(write_generated_dimacs(draws, f, c.comment)) << c.name;
    const std::string on_stream = read_all(f);
    std::fclose(f);
    EXPECT_TRUE(on_stream == expected) << c.name << ": " << first_difference(on_stream, expected);
  }
}

// Every write refused (ENOSPC): the stream's failure is reported, not swallowed.
TEST(GeneratedDimacs, ReportsAStreamThatRefusesTheText) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  EXPECT_FALSE(write_generated_dimacs(InstanceDraws(seed_of(4, 4), {100, 4267}), full, "seed 04"));
  std::fclose(full);
}

} // namespace
} // namespace kel::satisfiability
