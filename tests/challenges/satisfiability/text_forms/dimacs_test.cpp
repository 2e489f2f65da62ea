/*
 * Checks that DIMACS CNF text and Challenge objects convert into each other without loss. Tables
 * of good and malformed texts go through read_dimacs, which returns a challenge or leaves a
 * one-line message in the error string. write_dimacs is then held against literal text, against
 * text built with std::to_string and against what the reader makes of its output. Both directions
 * are exercised on strings and on C streams, with instances large enough to pass through several
 * buffers.
 */
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kel::satisfiability {
namespace {

// Copying into standard vectors lets two instances be compared with one ==, including clause
// order, literal order and empty clauses.
std::vector<std::vector<Literal>> clauses_of(const Challenge& c) {
  std::vector<std::vector<Literal>> out;
  for (const Clause& clause : c.clauses)
    out.emplace_back(clause.begin(), clause.end());
  return out;
}

// The expected clauses are in text order with their literals as written, because the reader is
// expected neither to sort nor to merge them.
struct GoodCase {
  const char* name;
  const char* text;
  std::uint64_t variables;
  std::vector<std::vector<Literal>> clauses;
};

// Clauses are delimited by 0 and not by line ends, so one may span lines or share a line. A lone 0
// is an empty clause, which differs from having no clauses.
TEST(DimacsReader, AcceptsTheUsualLayouts) {
  const GoodCase cases[] = {
      {"one clause per line", "p cnf 3 2\n1 -2 0\n2 3 -1 0\n", 3, {{1, -2}, {2, 3, -1}}},
      {"comments before, between and after clauses",
       "c first\nc\np cnf 2 2\nc between\n1 0\n-2 0\nc after\n",
       2,
       {{1}, {-2}}},
      {"a clause spanning lines", "p cnf 4 1\n1 2\n  -3\n4 0\n", 4, {{1, 2, -3, 4}}},
      {"clauses sharing a line", "p cnf 3 3\n1 0 -2 0 3 0\n", 3, {{1}, {-2}, {3}}},
      {"SATLIB ending: % then 0",
       "c x\np cnf 3  2 \n 1 -3 2 0\n3 0\n%\n0\n\n",
       3,
       {{1, -3, 2}, {3}}},
      {"tabs, CRLF and a last line without newline",
       "p\tcnf 2 2\r\n1\t-2 0\r\n2 0",
       2,
       {{1, -2}, {2}}},
      {"an empty clause and no clauses at all", "p cnf 5 1\n0\n", 5, {{}}},
      {"zero clauses", "p cnf 7 0\n", 7, {}},
  };
  for (const GoodCase& c : cases) {
    std::string error;
    std::optional<Challenge> challenge = read_dimacs(c.text, error);
    ASSERT_TRUE(challenge) << c.name << ": " << error;
    EXPECT_EQ(challenge->num_variables, c.variables) << c.name;
    EXPECT_EQ(clauses_of(*challenge), c.clauses) << c.name;
    // The format has no field for a seed, so a challenge read from it must carry zero bytes there.
    for (std::uint8_t b : challenge->seed.bytes)
      EXPECT_EQ(b, 0) << c.name;
  }
}

struct BadCase {
  const char* text;
  const char* error; // the whole message
};

// A wrong clause count is reported on the header's line, since that is where the number stands. An
// unfinished clause is reported where the clauses end, with the line it began on in the text.
TEST(DimacsReader, RefusesMalformedInputNamingTheLine) {
  const BadCase cases[] = {
      {"", "line 1: the input ended before the 'p cnf' header"},
      {"c only a comment\n", "line 1: the input ended before the 'p cnf' header"},
      {"c x\n1 2 0\np cnf 2 1\n", "line 2: a clause before the 'p cnf' header"},
      {"p cnf 2 1\np cnf 2 1\n1 0\n", "line 2: a second 'p cnf' header (the first is on line 1)"},
      {"p cnf 2\n", "line 1: malformed header (expected 'p cnf VARIABLES CLAUSES')"},
      {"p dnf 2 1\n", "line 1: malformed header (expected 'p cnf VARIABLES CLAUSES')"},
      {"p cnf -2 1\n", "line 1: malformed header (expected 'p cnf VARIABLES CLAUSES')"},
      {"p cnf 2 1 9\n", "line 1: malformed header (expected 'p cnf VARIABLES CLAUSES')"},
      {"c\np cnf 3 3\n1 0\n2 0\n", "line 2: the header announces 3 clauses but the input holds 2"},
      {"p cnf 3 1\n1 0\n2 0\n", "line 1: the header announces 1 clauses but the input holds 2"},
      {"p cnf 3 2\n1 2 0\n3 -4 0\n", "line 3: literal -4 is beyond the 3 variables of the header"},
      {"p cnf 3 1\n1 x 0\n", "line 2: 'x' is not a number"},
      {"p cnf 3 1\n1 2a 0\n", "line 2: '2a' is not a number"},
      {"p cnf 3 1\n1 - 0\n", "line 2: '-' is not a number"},
      {"p cnf 3 1\n1 +2 0\n", "line 2: '+2' is not a number"},
      {"p cnf 3 1\n4294967297 0\n", "line 2: literal 4294967297 is outside the 32-bit range"},
      {"p cnf 3 1\n1 2\n3\n", "line 3: the clause begun on line 2 is not ended by 0"},
      {"p cnf 3 2\n1 0\n2\n%\n0\n", "line 4: the clause begun on line 3 is not ended by 0"},
  };
  for (const BadCase& c : cases) {
    std::string error;
    EXPECT_FALSE(read_dimacs(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The sample has an empty clause and a clause with a repeated and an opposite literal; the writer
// must keep them all, not simplify them. The comment argument becomes a leading "c " line.
TEST(DimacsWriter, WritesWhatTheReaderReadsBack) {
  std::string error;
  std::optional<Challenge> original =
      read_dimacs("p cnf 6 4\n1 -2 3 0\n-6 0\n0\n5 5 -5 0\n", error);
  ASSERT_TRUE(original) << error;
  std::string text;
  write_dimacs(*original, text, "seed 00 track t");
  EXPECT_EQ(text, "c seed 00 track t\np cnf 6 4\n1 -2 3 0\n-6 0\n0\n5 5 -5 0\n");
  std::optional<Challenge> again = read_dimacs(text, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(clauses_of(*again), clauses_of(*original));
  EXPECT_EQ(again->num_variables, 6u);
}

// Several buffers' worth of text: the stream gets the same bytes as the string, and the text
// reads back as the instance.
TEST(DimacsWriter, ALargeInstanceIsTheSameOnAStreamAndReadsBack) {
  Challenge c{};
  c.num_variables = 2147483646;
  for (int i = 0; i < 300000; ++i) {
    // The product reaches 2375692081 for the last i, beyond 32 bits, hence the 64-bit factor.
    // Adding 1 after the remainder avoids 0, which would end the clause early.
    const auto spread = static_cast<Literal>(std::int64_t{i} * 7919 % 2147483 + 1);
    Literal l[3] = {i + 1, -spread, (i % 5 == 0) ? 2147483646 : 9};
    c.clauses.push(Clause::from(l, 3));
  }
  std::string text;
  write_dimacs(c, text, "seed 01 track large");
  ASSERT_GT(text.size(), std::size_t{4} << 20);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(write_dimacs(c, f, "seed 01 track large"));
  std::rewind(f);
  // The extra byte leaves room to notice a stream that is longer than the string; with an exact
  // size, surplus output would go unseen.
  std::string streamed(text.size() + 1, '\0');
  streamed.resize(std::fread(streamed.data(), 1, streamed.size(), f));
  std::fclose(f);
  // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of text.
  EXPECT_TRUE(streamed == text);
  std::string error;
  std::optional<Challenge> back = read_dimacs(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(clauses_of(*back), clauses_of(c));
  EXPECT_EQ(back->num_variables, c.num_variables);
}

// Clause lines of every length the writer formats in pieces (long clauses take several checks
// of the buffer's room), with literals of every width, over several buffers: the text is what
// std::to_string makes of them.
TEST(DimacsWriter, ClausesOfAnyLengthAcrossBuffers) {
  Challenge c{};
  c.num_variables = 2147483647;
  std::string expected = "p cnf 2147483647 ";
  std::string lines;
  // One round holds 105132 literals in ten clauses. Lengths 1023, 1024 and 1025 sit on both sides
  // of a power of two, and the zeros check empty clauses between long ones.
  const std::size_t lengths[] = {0, 1, 3, 1023, 1024, 1025, 2049, 100000, 0, 7};
  std::uint64_t next = 1;
  for (int round = 0; round < 4; ++round) {
    for (std::size_t length : lengths) {
      Clause clause;
      for (std::size_t k = 0; k < length; ++k) {
        next = next * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 31 bits, and the remainder plus 1 gives 1 to 2147483647. The magnitude
        // is therefore never 0 and always negatable.
        const auto magnitude = static_cast<Literal>((next >> 33) % 2147483647 + 1);
        const Literal l = (next >> 20) & 1 ? magnitude : -magnitude;
        clause.push(l);
        lines += std::to_string(l) + " ";
      }
      lines += "0\n";
      c.clauses.push(std::move(clause));
    }
  }
  // The header needs the clause count, known only now, so the clause lines were collected
  // separately and are joined here.
  expected += std::to_string(c.clauses.size()) + "\n" + lines;
  ASSERT_GT(expected.size(), std::size_t{4} << 20);
  std::string text;
  write_dimacs(c, text);
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected);
}

// Every write refused (ENOSPC): the writer reports it.
TEST(DimacsWriter, ReportsAStreamThatRefusesTheText) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  std::string error;
  std::optional<Challenge> c = read_dimacs("p cnf 3 2\n1 -2 3 0\n-1 0\n", error);
  ASSERT_TRUE(c) << error;
  // These few bytes would fit in a stdio buffer, so returning false here requires the writer to
  // push them out before it reports.
  EXPECT_FALSE(write_dimacs(*c, full, "seed 00"));
  std::fclose(full);
}

// uf20-01.cnf of SATLIB's uniform random 3-SAT set, as distributed (comments, header with
// trailing blanks, the "%" and "0" lines after the clauses).
TEST(DimacsReader, ReadsTheSatlibSample) {
  std::FILE* in = std::fopen(KEL_FIXTURES "/uf20-01.cnf", "rb");
  ASSERT_NE(in, nullptr) << "cannot open " KEL_FIXTURES "/uf20-01.cnf";
  std::string error;
  std::optional<Challenge> challenge = read_dimacs(in, error);
  // Closing before the assertions means that a failed one, which leaves the test at once, does not
  // leak the stream.
  std::fclose(in);
  ASSERT_TRUE(challenge) << error;
  EXPECT_EQ(challenge->num_variables, 20u);
  ASSERT_EQ(challenge->clauses.size(), 91u);
  EXPECT_EQ(clauses_of(*challenge).front(), (std::vector<Literal>{4, -18, 19}));
  for (const Clause& clause : challenge->clauses)
    EXPECT_EQ(clause.size(), 3u);
}

} // namespace
} // namespace kel::satisfiability
