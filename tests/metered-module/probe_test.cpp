// The probe library, metered in every form: what one commit does, loops charged on every pass
// and committed once, and the forms' agreement through calls, loops and unwinding.
#include "tests/metered-module/metering_support.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using kel::metering::Probe;
using kel::metering::signature_line;
using kel::test::run_in_child;
using kel::test::write_all;

constexpr std::uint64_t kStartSignature = 0xfeedfacecafebeefULL;
constexpr std::int64_t kPlenty = std::int64_t{1} << 40;

const Probe& probe(const std::string& path) {
  static std::map<std::string, std::unique_ptr<Probe>> loaded;
  auto& slot = loaded[path];
  if (!slot) slot = std::make_unique<Probe>(path);
  return *slot;
}

// Fuel used and signature change of one call.
struct Figures {
  std::int64_t fuel;
  std::uint64_t signature_change;
  bool operator==(const Figures&) const = default;
};

Figures figures_of(const Probe& p, const char* function, std::uint64_t arg) {
  p.set_fuel(kPlenty);
  p.set_signature(kStartSignature);
  p.call(function, arg);
  return {kPlenty - p.fuel(), p.signature() ^ kStartSignature};
}

// One probe library: the pass form it was built with, and its path.
struct ProbeLibrary {
  const char* form;
  const char* path;
};

void PrintTo(const ProbeLibrary& library, std::ostream* os) {
  *os << library.form;
}

class ProbeForm : public testing::TestWithParam<ProbeLibrary> {
protected:
  const Probe& p() const { return probe(GetParam().path); }
};

TEST_P(ProbeForm, FunctionWithoutChargeLeavesTheCountersAlone) {
  // Even a budget already below zero: the commit has nothing to check.
  for (std::int64_t budget : {std::int64_t{5}, std::int64_t{0}, std::int64_t{-3}}) {
    p().set_fuel(budget);
    p().set_signature(kStartSignature);
    EXPECT_EQ(p().call("probe_constant", 1), 7u);
    EXPECT_EQ(p().fuel(), budget);
    EXPECT_EQ(p().signature(), kStartSignature);
  }
}

TEST_P(ProbeForm, OneCommitChargesItsBlockAndExhaustsBeforeItsSignature) {
  Figures leaf = figures_of(p(), "probe_leaf", 3);
  ASSERT_GT(leaf.fuel, 1);
  ASSERT_NE(leaf.signature_change, 0u);
  // Twice: twice the fuel, and the signature is back.
  p().call("probe_leaf", 4);
  EXPECT_EQ(kPlenty - p().fuel(), 2 * leaf.fuel);
  EXPECT_EQ(p().signature(), kStartSignature);

  auto exact = run_in_child([&](int report) {
    p().set_fuel(leaf.fuel);
    p().set_signature(kStartSignature);
    p().call("probe_leaf", 3);
    write_all(report, std::to_string(p().fuel()));
  });
  EXPECT_EQ(exact.status(), 0);
  EXPECT_EQ(exact.report, "0");

  auto short_by_one = run_in_child([&](int report) {
    p().set_fuel(leaf.fuel - 1);
    p().set_signature(kStartSignature);
    p().call("probe_leaf", 3);
    write_all(report, "returned");
  });
  EXPECT_EQ(short_by_one.status(), 87);
  // Exactly one line, and the signature without the commit in progress.
  EXPECT_EQ(short_by_one.out, signature_line(kStartSignature));
  EXPECT_EQ(short_by_one.report, "");
}

TEST_P(ProbeForm, LoopIsChargedOnEveryPassAndCheckedOnlyAtTheReturn) {
  std::int64_t f1 = figures_of(p(), "probe_loop", 100).fuel;
  std::int64_t f2 = figures_of(p(), "probe_loop", 200).fuel;
  std::int64_t f3 = figures_of(p(), "probe_loop", 300).fuel;
  EXPECT_GT(f2, f1);
  EXPECT_EQ(f3 - f2, f2 - f1);

  // The budget runs out during the loop, but only the return checks it: nothing was committed
  // before, so the line shows the starting signature.
  auto outcome = run_in_child([&](int report) {
    p().set_fuel(1);
    p().set_signature(kStartSignature);
    p().call("probe_loop", 100000);
    write_all(report, "returned");
  });
  EXPECT_EQ(outcome.status(), 87);
  EXPECT_EQ(outcome.out, signature_line(kStartSignature));
}

const ProbeLibrary kProbeLibraries[] = {{"register", KEL_PROBE_REGISTER},
                                        {"chord", KEL_PROBE_CHORD},
                                        {"every", KEL_PROBE_EVERY},
                                        {"rmw", KEL_PROBE_RMW}};

INSTANTIATE_TEST_SUITE_P(Forms, ProbeForm, testing::ValuesIn(kProbeLibraries),
                         [](const auto& info) { return std::string(info.param.form); });

// The register forms keep pending figures in registers, stack slots or counts of runs and add
// them before calls, resumes and returns; the rmw form adds them in every block. Every commit
// must see the same figures: the same totals, and the same outcome at every budget, through
// calls, loops and unwinding.
struct ProbeCall {
  const char* function;
  std::uint64_t arg;
};

void PrintTo(const ProbeCall& c, std::ostream* os) {
  *os << c.function << "(" << c.arg << ")";
}

class MeterFormsOnTheProbe : public testing::TestWithParam<ProbeCall> {};

TEST_P(MeterFormsOnTheProbe, AgreeOnTotalsAndOnEveryBudget) {
  const ProbeCall& c = GetParam();
  const Probe& rmw = probe(KEL_PROBE_RMW);
  Figures total = figures_of(rmw, c.function, c.arg);
  ASSERT_GT(total.fuel, 0);
  for (const ProbeLibrary& library : kProbeLibraries)
    ASSERT_EQ(figures_of(probe(library.path), c.function, c.arg), total) << library.form;

  for (int k = 0; k <= 10; ++k) {
    std::int64_t budget = total.fuel * k / 10 - (k % 2);
    auto outcome_of = [&](const Probe& p) {
      auto child = run_in_child([&](int report) {
        p.set_fuel(budget);
        p.set_signature(kStartSignature);
        p.call(c.function, c.arg);
        write_all(report, std::to_string(p.fuel()) + " " + std::to_string(p.signature()));
      });
      return std::to_string(child.status()) + "|" + child.out + "|" + child.report;
    };
    const std::string expected = outcome_of(rmw);
    for (const ProbeLibrary& library : kProbeLibraries)
      EXPECT_EQ(outcome_of(probe(library.path)), expected) << library.form << ", budget " << budget;
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, MeterFormsOnTheProbe,
                         testing::Values(ProbeCall{"probe_leaf", 9}, ProbeCall{"probe_loop", 50},
                                         ProbeCall{"probe_calls", 40}, ProbeCall{"probe_catch", 12},
                                         ProbeCall{"probe_exits", 60},
                                         ProbeCall{"probe_branches", 30}),
                         [](const auto& info) { return std::string(info.param.function); });

} // namespace
