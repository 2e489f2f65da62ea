// train_profile --module LIB --source-root DIR -o PROFILE
//
// Runs the training workloads through the counting build of a module (METERED count: every
// block and counted edge counts its runs, nothing is charged) and writes the profile that
// chooses the chord counters of its metered build (meter/Profile.h has the format). The
// workloads are entry_point calls on generated instances that a solver solves:
//
//   three instances of 10^4 variables at ratio 3750, one with a hyperparameters text (an empty
//   object, which every module takes)
//   one of 10^5 variables at ratio 3750
//   one of 10^4 variables at ratio 4000, which velunder solves through several restarts
//
// The hash keys are fixed (fixed_random_source.cpp), so the same module always gives the same
// profile. A function is listed when its blocks ran at least one run in 10^5 of all; the rest
// of a unit's functions ran too rarely for counters to pay. `make profile` runs it on each
// module that has a profile.
#include "host/lib/module.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "runtime/include/kel/runtime/abi.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <string>

namespace {

using kel::abi::RunFunction;
using kel::abi::RunUnit;
using kel::satisfiability::Challenge;
using kel::satisfiability::Seed;
using kel::satisfiability::Track;

// A function is listed when its share of all runs is at least this.
constexpr double kListedShare = 1e-5;

struct Workload {
  std::uint64_t variables;
  std::uint32_t ratio;
  std::uint8_t seed;
  const char* text;
};

constexpr Workload kWorkloads[] = {{10000, 3750, 0x51, "{}"},
                                   {10000, 3750, 0x52, nullptr},
                                   {10000, 3750, 0x53, nullptr},
                                   {100000, 3750, 0x54, nullptr},
                                   {10000, 4000, 0x51, nullptr}};

Seed training_seed(std::uint8_t base) {
  Seed seed{};
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(base + 29 * i);
  return seed;
}

bool run(const kel::host::Module& module, const Workload& w) {
  const Challenge challenge =
      Challenge::generate_instance(training_seed(w.seed), Track{w.variables, w.ratio});
  std::optional<std::string> text;
  if (w.text != nullptr) text = w.text;
  auto outcome = kel::host::call_module(module, challenge.record(), text, std::int64_t{1} << 62);
  std::printf("  %llu variables, ratio %u: %zu deliveries%s\n",
              static_cast<unsigned long long>(w.variables), w.ratio, outcome.deliveries,
              outcome.error ? (", error " + *outcome.error).c_str() : "");
  return !outcome.error && outcome.deliveries == 2;
}

std::string relative_to(const std::string& path, const std::string& root) {
  const std::string prefix = root.back() == '/' ? root : root + "/";
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
}

std::uint64_t runs_of(const RunFunction& f) {
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < f.blocks; ++i)
    total += f.runs[i];
  return total;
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

// Units by path, their functions by name.
bool write_profile(void* library, const std::string& root, const std::string& path) {
  auto* run_units = reinterpret_cast<void (*)(const RunUnit* const**, const RunUnit* const**)>(
      dlsym(library, KEL_ABI_RUN_UNITS));
  if (run_units == nullptr) {
    std::fprintf(stderr, "train_profile: the module is not a counting build\n");
    return false;
  }
  const RunUnit* const* begin = nullptr;
  const RunUnit* const* end = nullptr;
  run_units(&begin, &end);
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
  out << "# The runs of the module's hot functions on the training workloads (make profile,\n"
         "# meter/profile/train_profile.cpp): they choose its chord counters.\n"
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
  std::string path, root, output;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--module") == 0) path = argv[i + 1];
    if (std::strcmp(argv[i], "--source-root") == 0) root = argv[i + 1];
    if (std::strcmp(argv[i], "-o") == 0) output = argv[i + 1];
  }
  if (path.empty() || root.empty() || output.empty()) {
    std::fprintf(stderr, "usage: %s --module LIB --source-root DIR -o PROFILE\n", argv[0]);
    return 2;
  }
  std::string error;
  auto module = kel::host::Module::load(path, error);
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!module || library == nullptr) {
    std::fprintf(stderr, "train_profile: %s\n", error.empty() ? dlerror() : error.c_str());
    return 1;
  }
  std::printf("training %s:\n", path.c_str());
  for (const Workload& w : kWorkloads) {
    if (!run(*module, w)) {
      std::fprintf(stderr, "train_profile: a training workload failed\n");
      return 1;
    }
  }
  return write_profile(library, root, output) ? 0 : 1;
}
