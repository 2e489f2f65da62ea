// The content hash of an instance: its normal form spelled out by hand, its independence of how
// a DIMACS file spells the clauses, and its sensitivity to anything the clauses are.
#include "host/instance_hash.h"

#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"

#include <gtest/gtest.h>

#include <climits>

namespace kel::host {
namespace {

using satisfiability::Challenge;
using satisfiability::Literal;

std::string sha256_of(const std::string& text) {
  Sha256 sha;
  sha.update(text);
  return hex_digest(sha.finish());
}

Challenge read(const std::string& dimacs) {
  std::string error;
  std::optional<Challenge> challenge = satisfiability::read_dimacs(dimacs, error);
  EXPECT_TRUE(challenge) << error << "\n" << dimacs;
  return challenge ? std::move(*challenge) : Challenge{};
}

TEST(InstanceHash, IsTheHashOfTheNormalForm) {
  // Written out by hand: one line a clause, single spaces, " 0\n" at the end, "0\n" for the
  // empty clause, the extremes of the literals' range in plain decimal.
  const std::string normal_form = "1 -2 0\n"
                                  "0\n"
                                  "2147483647 -2147483647 3 0\n"
                                  "-1 0\n";
  const Challenge challenge = read("p cnf 2147483647 4\n1 -2 0\n0\n2147483647 -2147483647 3 0\n"
                                   "-1 0\n");
  EXPECT_EQ(instance_hash(challenge), sha256_of(normal_form));
  EXPECT_EQ(instance_hash(read("p cnf 0 0\n")), sha256_of(""));
}

TEST(InstanceHash, SpellingsOfTheSameClausesAgree) {
  const std::string reference = instance_hash(read("p cnf 3 3\n1 -2 0\n2 3 0\n-3 0\n"));
  const std::pair<const char*, const char*> spellings[] = {
      {"comments everywhere", "c a\np cnf 3 3\nc b\n1 -2 0\nc c\n2 3 0\n-3 0\nc d\n"},
      {"clauses sharing and spanning lines", "p cnf 3 3\n1\n-2 0 2\n3 0 -3\n0\n"},
      {"tabs, runs of spaces, CRLF", "p cnf 3 3\r\n\t1   -2\t0\r\n 2 3 0 \r\n-3 0"},
      {"another variable count in the header", "p  cnf 30 3\n1 -2 0\n2 3 0\n-3 0\n"},
      {"the SATLIB end marker", "p cnf 3 3\n1 -2 0\n2 3 0\n-3 0\n%\n0\n"},
      {"leading zeros", "p cnf 3 3\n01 -002 0\n2 3 00\n-3 0\n"},
  };
  for (const auto& [name, text] : spellings)
    EXPECT_EQ(instance_hash(read(text)), reference) << name;

  const std::pair<const char*, const char*> others[] = {
      {"two clauses swapped", "p cnf 3 3\n2 3 0\n1 -2 0\n-3 0\n"},
      {"two literals swapped", "p cnf 3 3\n-2 1 0\n2 3 0\n-3 0\n"},
      {"a sign flipped", "p cnf 3 3\n1 2 0\n2 3 0\n-3 0\n"},
      {"an empty clause more", "p cnf 3 4\n1 -2 0\n2 3 0\n-3 0\n0\n"},
      {"a literal repeated", "p cnf 3 3\n1 -2 -2 0\n2 3 0\n-3 0\n"},
      {"two clauses joined", "p cnf 3 2\n1 -2 2 3 0\n-3 0\n"},
  };
  for (const auto& [name, text] : others)
    EXPECT_NE(instance_hash(read(text)), reference) << name;
}

TEST(InstanceHash, OfAGeneratedChallengeIsThatOfItsDimacsClauseLines) {
  satisfiability::Seed seed{};
  seed.bytes[0] = 7;
  const Challenge generated = Challenge::generate_instance(seed, satisfiability::Track{200, 4200});
  std::string text;
  satisfiability::write_dimacs(generated, text, "a comment line");
  // The recipe for files kel wrote: drop the comment and header lines, hash the rest.
  const std::size_t body = text.find('\n', text.find("p cnf")) + 1;
  EXPECT_EQ(instance_hash(generated), sha256_of(text.substr(body)));
  EXPECT_EQ(instance_hash(read(text)), instance_hash(generated));
}

TEST(InstanceHash, ClausesLongerThanTheWritersBuffer) {
  // 400,000 literals make a line of about 3 MB: the writer hands it over in several buffers.
  std::vector<Literal> literals;
  std::string normal_form = "5 0\n";
  for (Literal i = 1; i <= 400000; ++i) {
    literals.push_back(i % 2 == 0 ? -i : i);
    normal_form += std::to_string(literals.back()) + " ";
  }
  normal_form += "0\n-4 0\n";
  InstanceHasher hasher;
  const Literal five = 5, minus_four = -4;
  hasher.add_clause(&five, 1);
  hasher.add_clause(literals.data(), literals.size());
  hasher.add_clause(&minus_four, 1);
  EXPECT_EQ(hasher.finish(), sha256_of(normal_form));
}

} // namespace
} // namespace kel::host
