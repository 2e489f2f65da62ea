// train_profile --module LIB --source-root DIR -o PROFILE
//
// Runs the training workloads through the counting build of a module (METERED count: every
// block and counted edge counts its runs, nothing is charged) and writes the profile that
// chooses the chord counters of the metered build (meter/Profile.h has the format):
//
//   the search at 10^4 variables, ratio 4200, 400,000 steps (through its first restart)
//   the search at 10^5 variables, ratio 4200, 400,000 steps
//   entry_point on an instance of 10^4 variables, ratio 3000, with a hyperparameters text,
//   which it solves and delivers
//
// The hash keys are fixed, so the same module always gives the same profile. A function is
// listed when its blocks ran at least one run in 10^5 of all; the rest of a unit's functions
// ran too rarely for counters to pay. `make profile` runs it on the velunder module.
#include "bench/solver/bench_entry.h"
#include "host/lib/module.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "runtime/include/kel/runtime/abi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using kel::abi::RunFunction;
using kel::abi::RunUnit;
using kel::satisfiability::Challenge;
using kel::satisfiability::Seed;
using kel::satisfiability::Track;

// A run is listed when its function's share of all runs is at least this.
constexpr double kListedShare = 1e-5;

Seed training_seed(std::uint8_t base) {
  Seed seed{};
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(base + 29 * i);
  return seed;
}

struct Library {
  void* handle = nullptr;
  decltype(&kel_bench_search) search = nullptr;
  decltype(&kel_bench_set_hash_keys) set_hash_keys = nullptr;
  void (*run_units)(const RunUnit* const**, const RunUnit* const**) = nullptr;
};

bool open_library(const std::string& path, Library& library, std::string& error) {
  library.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library.handle == nullptr) {
    error = dlerror();
    return false;
  }
  library.search =
      reinterpret_cast<decltype(library.search)>(dlsym(library.handle, "kel_bench_search"));
  library.set_hash_keys = reinterpret_cast<decltype(library.set_hash_keys)>(
      dlsym(library.handle, "kel_bench_set_hash_keys"));
  library.run_units =
      reinterpret_cast<decltype(library.run_units)>(dlsym(library.handle, KEL_ABI_RUN_UNITS));
  if (library.search == nullptr || library.set_hash_keys == nullptr ||
      library.run_units == nullptr) {
    error = path + " is not a counting build with kel_bench_search";
    return false;
  }
  return true;
}

bool search(const Library& library, std::uint64_t n, std::uint8_t seed, std::uint64_t steps) {
  const Challenge challenge = Challenge::generate_instance(training_seed(seed), Track{n, 4200});
  library.set_hash_keys(0x6b656c2d70726f66ULL, 0x696c652d6b657973ULL);
  kel_bench_outcome outcome{};
  library.search(&challenge.record(), steps, &outcome);
  std::printf("  %llu variables: %llu steps, %llu restarts\n", static_cast<unsigned long long>(n),
              static_cast<unsigned long long>(outcome.steps),
              static_cast<unsigned long long>(outcome.restarts));
  return outcome.failed == 0;
}

bool solve(const std::string& path, std::uint64_t n, std::uint8_t seed) {
  std::string error;
  auto module = kel::host::Module::load(path, error);
  if (!module) {
    std::fprintf(stderr, "train_profile: %s\n", error.c_str());
    return false;
  }
  const Challenge challenge = Challenge::generate_instance(training_seed(seed), Track{n, 3000});
  auto outcome = kel::host::call_module(*module, challenge.record(),
                                        std::string(R"({"training": [1, 2.5, "three"]})"),
                                        std::int64_t{1} << 62);
  std::printf("  entry_point at %llu variables: %zu deliveries%s\n",
              static_cast<unsigned long long>(n), outcome.deliveries,
              outcome.error ? (", error " + *outcome.error).c_str() : "");
  return !outcome.error && outcome.deliveries == 2;
}

std::string relative_to(const std::string& path, const std::string& root) {
  const std::string prefix = root.back() == '/' ? root : root + "/";
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

void write_function(std::ofstream& out, const RunFunction& f) {
  char fingerprint[17];
  std::snprintf(fingerprint, sizeof fingerprint, "%016llx",
                static_cast<unsigned long long>(f.fingerprint));
  out << "function " << f.name << " " << fingerprint << "\n";
  for (std::uint64_t i = 0; i < f.blocks; ++i)
    if (f.runs[i] != 0) out << "block " << i << " " << f.runs[i] << "\n";
  for (std::uint64_t e = 0; e < f.edges; ++e)
    if (f.runs[f.blocks + e] != 0)
      out << "edge " << (f.edge_keys[e] >> 32) << " " << (f.edge_keys[e] & 0xffffffffULL) << " "
          << f.runs[f.blocks + e] << "\n";
}

std::uint64_t runs_of(const RunFunction& f) {
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < f.blocks; ++i)
    total += f.runs[i];
  return total;
}

// Units by path, their functions by name.
bool write_profile(const Library& library, const std::string& root, const std::string& path) {
  const RunUnit* const* begin = nullptr;
  const RunUnit* const* end = nullptr;
  library.run_units(&begin, &end);
  std::map<std::string, std::map<std::string, const RunFunction*>> units;
  std::uint64_t total = 0;
  for (const RunUnit* const* unit = begin; unit != end; ++unit) {
    auto& functions = units[relative_to((*unit)->unit, root)];
    for (std::uint64_t i = 0; i < (*unit)->function_count; ++i) {
      const RunFunction& f = (*unit)->functions[i];
      functions[f.name] = &f;
      total += runs_of(f);
    }
  }
  std::ofstream out(path, std::ios::trunc);
  out << "# The runs of the velunder module's hot functions on the training workloads (make\n"
         "# profile, meter/profile/train_profile.cpp): they choose its chord counters.\n"
      << kel::abi::kProfileHeader << "\n";
  unsigned listed = 0;
  for (const auto& [unit, functions] : units) {
    out << "unit " << unit << "\n";
    for (const auto& [name, f] : functions) {
      if (static_cast<double>(runs_of(*f)) < kListedShare * static_cast<double>(total)) continue;
      write_function(out, *f);
      ++listed;
    }
  }
  out.close();
  std::printf("%s: %zu units, %u functions listed\n", path.c_str(), units.size(), listed);
  return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
  std::string module, root, output;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--module") == 0) module = argv[i + 1];
    if (std::strcmp(argv[i], "--source-root") == 0) root = argv[i + 1];
    if (std::strcmp(argv[i], "-o") == 0) output = argv[i + 1];
  }
  if (module.empty() || root.empty() || output.empty()) {
    std::fprintf(stderr, "usage: %s --module LIB --source-root DIR -o PROFILE\n", argv[0]);
    return 2;
  }
  Library library;
  std::string error;
  if (!open_library(module, library, error)) {
    std::fprintf(stderr, "train_profile: %s\n", error.c_str());
    return 1;
  }
  std::printf("training %s:\n", module.c_str());
  const bool ran = search(library, 10000, 0x51, 400000) && search(library, 100000, 0x52, 400000) &&
                   solve(module, 10000, 0x53);
  if (!ran) {
    std::fprintf(stderr, "train_profile: a training workload failed\n");
    return 1;
  }
  return write_profile(library, root, output) ? 0 : 1;
}
