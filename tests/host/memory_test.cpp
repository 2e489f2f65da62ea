// `kel` short of memory: whatever runs out, inside a module call (the host's copy of a delivery)
// or in the host's own code (reading, reporting), the process ends with status 3 and one line
// saying what could not be allocated, never with an abort or a trace.
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace kel::test {
namespace {

bool one_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

std::string record(const std::string& num_variables) {
  return R"({"seed":")" + std::string(64, '0') + R"(","num_variables":)" + num_variables +
         R"(,"clauses":[]})";
}

// A delivery that the host cannot copy, handed over from inside a module that lets nothing
// unwind through it: the copy's failure must not unwind into the module.
TEST(KelMemory, ACopyOfADeliveryThatFailsIsStatus3NotAnAbort) {
  struct Case {
    const char* bytes;
    bool needs_a_failing_allocator;
  } cases[] = {
      {"9223372036854775808", false}, // more than a vector can hold: no allocation is tried
      {"4611686018427387904", true},  // 2^62 bytes: the allocation fails
  };
  for (const Case& c : cases) {
    if (c.needs_a_failing_allocator && kSanitizedBuild) continue;
    KelRun run =
        run_kel({"solve", "--challenge", "-", "--module", KEL_FAKE_MODULE}, record(c.bytes));
    EXPECT_EQ(run.status, 3) << c.bytes << ": " << run.err;
    EXPECT_EQ(run.err, std::string("kel: the host could not allocate ") + c.bytes +
                           " bytes to copy a delivery\n");
  }
}

// The issue's attack: one large challenge under a range of address-space caps. Each cap runs out
// somewhere else (the module's allocations, the copy of a delivery, the report); every run
// either succeeds or ends with status 3 and one line.
TEST(KelMemory, UnderAnyAddressSpaceCapTheEndIsStatus3AndOneLine) {
  if (kSanitizedBuild) GTEST_SKIP() << "address-space caps need the plain build";
  const std::string cnf = temp_file("wide.cnf", "p cnf 20000000 0\n");
  int succeeded = 0, refused = 0;
  for (long long mib = 40; mib <= 200; mib += 16) {
    for (const char* format : {"json", "text"}) {
      KelRun run =
          run_kel({"solve", "--dimacs", cnf, "--format", format}, "", {.address_space = mib << 20});
      SCOPED_TRACE(std::to_string(mib) + " MiB, " + format + ": " + run.err);
      if (run.status == 0) {
        ++succeeded;
        continue;
      }
      ++refused;
      EXPECT_EQ(run.status, 3);
      EXPECT_TRUE(one_line(run.err));
      EXPECT_EQ(run.err.rfind("kel: ", 0), 0u);
      EXPECT_TRUE(run.err.find("refused an allocation of") != std::string::npos ||
                  run.err.find("could not allocate") != std::string::npos ||
                  run.err.find("out of memory while ") != std::string::npos);
    }
  }
  EXPECT_GT(succeeded, 0) << "the largest cap is enough";
  EXPECT_GT(refused, 0) << "the smallest cap is not";
}

// Under an address-space cap too small for mimalloc's 32 MiB segments kel takes the C library's
// heap, so that it starts at all: --version and help work in 16 MiB, and a solve that cannot
// fit in 8 MiB ends with status 3 and one line, not an abort before main.
TEST(KelMemory, UnderATightCapKelStartsAndSaysWhatRanOut) {
  if (kSanitizedBuild) GTEST_SKIP() << "address-space caps need the plain build";
  struct Case {
    std::vector<std::string> args;
    long long kib;
    int status;
    std::string out; // standard output's start
  } cases[] = {
      {{"--version"}, 16384, 0, "kel "},
      {{"help"}, 16384, 0, "No help information available.\n"},
      {{"solve", "--seed", std::string(64, '2'), "--track",
        "num_variables=20000,clauses_to_variables_ratio=4200"},
       8192,
       3,
       ""},
  };
  for (const Case& c : cases) {
    KelRun run = run_kel(c.args, "", {.address_space = c.kib << 10});
    SCOPED_TRACE(c.args[0] + " in " + std::to_string(c.kib) + " KiB: " + run.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    if (c.status == 0) EXPECT_EQ(run.err, "");
    if (c.status != 0) EXPECT_TRUE(one_line(run.err));
    if (c.status != 0) EXPECT_EQ(run.err.rfind("kel: ", 0), 0u);
  }
}

// kel generate writes DIMACS as it draws the clauses: under a cap that the held instance
// (about 100 MB for these 1.28 million clauses) does not fit in, the DIMACS text still comes out
// whole, the same as without the cap, while the JSON record, built from the held instance, ends
// with status 3 and one line, leaving no file.
TEST(KelMemory, GeneratedDimacsIsWrittenWithoutHoldingTheInstance) {
  if (kSanitizedBuild) GTEST_SKIP() << "address-space caps need the plain build";
  const std::string seed(64, '7');
  const std::string track = "num_variables=300000,clauses_to_variables_ratio=4267";
  const KelLimits capped{.address_space = 64ll << 20};
  const std::string dir = temp_dir();

  const std::string json = dir + "/capped.json";
  KelRun refused = run_kel({"generate", "--seed", seed, "--track", track, "-o", json}, "", capped);
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_TRUE(one_line(refused.err)) << refused.err;
  EXPECT_EQ(refused.err.rfind("kel: out of memory", 0), 0u) << refused.err;
  EXPECT_NE(access(json.c_str(), F_OK), 0) << "no file";

  const std::string cnf = dir + "/capped.cnf";
  KelRun streamed = run_kel(
      {"generate", "--seed", seed, "--track", track, "--format", "dimacs", "-o", cnf}, "", capped);
  ASSERT_EQ(streamed.status, 0) << streamed.err;
  const KelRun whole =
      run_kel({"generate", "--seed", seed, "--track", track, "--format", "dimacs"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_NE(whole.out.find("\np cnf 300000 1280100\n"), std::string::npos);
  std::ifstream in(cnf, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.size(), whole.out.size());
  EXPECT_TRUE(written == whole.out);
  std::remove(cnf.c_str());
}

} // namespace
} // namespace kel::test
