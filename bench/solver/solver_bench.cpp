// solver_bench [--variables N[,N...]] [--steps S[,S...]] [--ratio R] [--seed HEX64]
//              [--hash-keys K0,K1] [--rounds K] [--callgrind-steps A,B] [--no-callgrind]
//              [--callgrind-every-size] [--callgrind-runs] [--memory-limit BYTES]
//              [--format text|json]
//
// The local search, plain against metered, on generated instances: by default num_variables
// 10^4 (twice), 10^5 and 10^6 at clauses_to_variables_ratio 4200 (--ratio), with a step limit
// per size (--steps: one value for every size or one per size; default 300000, 1000000,
// 1000000, 200000; restarts included). Every instance comes from the same seed (--seed, 64 hex
// digits, default 3c4d5e6f...: byte i is 0x3c + 17 i). Each instance is generated once; the
// two libraries built for this benchmark from the module sources (libvelunder_bench_plain.so,
// libvelunder_bench.so, metered) then run it interleaved for K rounds (default 3): in each
// round, per library, set-up alone (a step limit of 0) and set-up plus the steps. Per size it
// prints the median of each figure:
//
//   ns/step     (time of the run - time of set-up) / steps, plain and metered, and their ratio
//   fuel/step   (fuel of the run - fuel of set-up) / steps, the budget being INT64_MAX
//   peak_B/cl   the metered library's __max_memory_usage over the run (counters reset before
//               each call; the instance is the host's and not counted) per clause
//
// A search's course depends only on the instance (the learned clauses join the working list in
// the order they were recorded), but the work inside the learned set's table, and so the fuel
// and signature, depends on the set's hash keys, which each thread draws from the system's
// random source: --hash-keys K0,K1 (16 hex digits each) sets them before every call instead, so
// that every call's fuel and signature repeat. --memory-limit makes the host refuse any request
// that would take the bytes outstanding (the instance's included) past BYTES; a refusal ends
// the program with status 3.
//
// Then, unless --no-callgrind, instructions per step of each library: this program runs itself
// under `valgrind --tool=callgrind --toggle-collect=kel_bench_search` on the first size's
// instance with the two step limits A < B (default 50000, 250000; below the first restart at
// 10^4 variables, so the work is the same in every process) and prints the difference of the
// two counts per step. --callgrind-every-size counts them on every size's instance instead.
//
// --callgrind-runs also counts each size's whole run (set-up included, to its step limit) of the
// plain library under callgrind, and prints its instructions per step: figures that compare a
// late part of a search with an early one exactly, whatever the machine's load.
//
// --format json prints each size as one JSON object on a line of its own instead, the first
// size's with the instruction counts when callgrind ran. Its "fuel" and "runtime_signature" are
// the last metered run's (the fuel beyond its set-up's; the signature of the whole call, the
// counter set to 0 before it), to compare builds by.
#include "bench/callgrind_totals.h"
#include "bench/command_line.h"
#include "bench/solver/bench_entry.h"
#include "host/lib/host_allocator.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using kel::bench::median;
using kel::bench::parse_decimal;
using kel::bench::parse_list;
using kel::bench::parse_positive_list;
using kel::bench::self_path;

using Clock = std::chrono::steady_clock;
using kel::satisfiability::Challenge;
using kel::satisfiability::Seed;
using kel::satisfiability::Track;

constexpr std::int64_t kFullBudget = INT64_MAX;

struct HashKeys {
  std::uint64_t k0;
  std::uint64_t k1;
};

// One of the benchmark's libraries: its two functions and the counters it exports.
struct Library {
  const char* name;
  void* handle = nullptr;
  decltype(&kel_bench_search) search = nullptr;
  decltype(&kel_bench_set_hash_keys) set_hash_keys = nullptr;
  std::int64_t* fuel_remaining = nullptr;
  std::uint64_t* runtime_signature = nullptr;
  std::int64_t* total_memory_usage = nullptr;
  std::int64_t* curr_memory_usage = nullptr;
  std::int64_t* max_memory_usage = nullptr;

  bool load(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
      return false;
    }
    search = reinterpret_cast<decltype(search)>(dlsym(handle, "kel_bench_search"));
    set_hash_keys =
        reinterpret_cast<decltype(set_hash_keys)>(dlsym(handle, "kel_bench_set_hash_keys"));
    fuel_remaining = static_cast<std::int64_t*>(dlsym(handle, "__fuel_remaining"));
    runtime_signature = static_cast<std::uint64_t*>(dlsym(handle, "__runtime_signature"));
    total_memory_usage = static_cast<std::int64_t*>(dlsym(handle, "__total_memory_usage"));
    curr_memory_usage = static_cast<std::int64_t*>(dlsym(handle, "__curr_memory_usage"));
    max_memory_usage = static_cast<std::int64_t*>(dlsym(handle, "__max_memory_usage"));
    if (!search || !set_hash_keys || !fuel_remaining || !runtime_signature || !total_memory_usage ||
        !curr_memory_usage || !max_memory_usage) {
      std::fprintf(stderr, "%s does not export the benchmark's functions and the counters\n", path);
      return false;
    }
    return true;
  }
};

// What one call did.
struct Run {
  double seconds = 0;
  std::int64_t fuel = 0;
  std::uint64_t signature = 0; // of the call alone: the counter starts from 0
  std::int64_t peak_bytes = 0;
  kel_bench_outcome outcome{};
};

Run run(const Library& lib, const Challenge& c, std::uint64_t steps,
        const std::optional<HashKeys>& keys) {
  *lib.total_memory_usage = 0;
  *lib.curr_memory_usage = 0;
  *lib.max_memory_usage = 0;
  *lib.fuel_remaining = kFullBudget;
  *lib.runtime_signature = 0;
  if (keys) lib.set_hash_keys(keys->k0, keys->k1);
  const std::int64_t outstanding = kel::host::allocator_tally().outstanding_bytes;
  Run r;
  const auto start = Clock::now();
  lib.search(&c.record(), steps, &r.outcome);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.fuel = kFullBudget - *lib.fuel_remaining;
  r.signature = *lib.runtime_signature;
  r.peak_bytes = *lib.max_memory_usage;
  if (r.outcome.failed) {
    std::fprintf(stderr, "%s: the search failed\n", lib.name);
    std::exit(1);
  }
  if (kel::host::allocator_tally().outstanding_bytes != outstanding) {
    std::fprintf(stderr, "%s: the call left host memory allocated\n", lib.name);
    std::exit(1);
  }
  return r;
}

Seed default_seed() {
  Seed seed;
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(0x3C + 17 * i);
  return seed;
}

// ---- Arguments: every value is checked whole; anything else is a usage error.

bool parse_hex16(std::string_view text, std::uint64_t& value) {
  if (text.size() != 16) return false;
  auto [stop, ec] = std::from_chars(text.data(), text.data() + 16, value, 16);
  return ec == std::errc() && stop == text.data() + 16;
}

bool parse_hash_keys(std::string_view text, HashKeys& keys) {
  const std::size_t comma = text.find(',');
  return comma != std::string_view::npos && parse_hex16(text.substr(0, comma), keys.k0) &&
         parse_hex16(text.substr(comma + 1), keys.k1);
}

std::string hash_keys_text(const HashKeys& keys) {
  char text[40];
  std::snprintf(text, sizeof text, "%016" PRIx64 ",%016" PRIx64, keys.k0, keys.k1);
  return text;
}

constexpr const char* kUsageText =
    "[--variables N[,N...]] [--steps S[,S...]] [--ratio R] [--seed HEX64] [--hash-keys K0,K1] "
    "[--rounds K] [--callgrind-steps A,B] [--no-callgrind] [--callgrind-every-size] "
    "[--callgrind-runs] [--memory-limit BYTES] "
    "[--format text|json]";

int usage(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s; usage: %s %s\n", program, problem.c_str(), program, kUsageText);
  return 2;
}

// ---- Instructions per step under callgrind.

// What the process that callgrind runs needs to make the same call.
struct OneCall {
  std::uint64_t variables;
  std::uint32_t ratio;
  Seed seed;
  std::optional<HashKeys> keys;
};

// --one LIBRARY N RATIO STEPS SEED KEYS|-: one call of the library; prints its steps.
int one_call(char** argv) {
  std::uint64_t n = 0, ratio = 0, steps = 0;
  std::string error;
  const std::optional<Seed> seed = kel::satisfiability::parse_seed_hex(argv[5], error);
  HashKeys keys{};
  const bool keyed = std::strcmp(argv[6], "-") != 0;
  if (!parse_decimal(argv[2], n) || !parse_decimal(argv[3], ratio) ||
      !parse_decimal(argv[4], steps) || !seed || (keyed && !parse_hash_keys(argv[6], keys)))
    return 2;
  Library lib{"one"};
  if (!lib.load(argv[1])) return 1;
  const Challenge c =
      Challenge::generate_instance(*seed, Track{n, static_cast<std::uint32_t>(ratio)});
  const Run r = run(lib, c, steps, keyed ? std::optional<HashKeys>(keys) : std::nullopt);
  std::printf("%" PRIu64 "\n", r.outcome.steps);
  return 0;
}

struct Counted {
  double instructions;
  std::uint64_t steps;
};

// Instructions inside kel_bench_search (inclusive) for one call, counted by callgrind.
std::optional<Counted> callgrind_count(const char* path, const OneCall& call, std::uint64_t steps) {
  const std::string out = "/tmp/kel-solver-callgrind." + std::to_string(getpid());
  const std::string command =
      "valgrind --tool=callgrind --toggle-collect=kel_bench_search --callgrind-out-file=" + out +
      " " + self_path() + " --one " + path + " " + std::to_string(call.variables) + " " +
      std::to_string(call.ratio) + " " + std::to_string(steps) + " " +
      kel::satisfiability::format_seed_hex(call.seed) + " " +
      (call.keys ? hash_keys_text(*call.keys) : std::string("-")) + " 2>/dev/null";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  unsigned long long taken = 0;
  const bool read = std::fscanf(child, "%llu", &taken) == 1;
  if (pclose(child) != 0 || !read) return std::nullopt;
  std::optional<double> total = kel::bench::callgrind_total(out);
  if (!total) return std::nullopt;
  return Counted{*total, taken};
}

// Instructions per step of each library between the two step limits; absent for a library
// whose count failed or whose search ended before the higher limit's steps.
struct Instructions {
  std::optional<double> per_step[2]; // plain, metered
};

Instructions count_instructions(const OneCall& call, const std::vector<std::uint64_t>& steps) {
  Instructions result;
  const char* paths[2] = {KEL_BENCH_PLAIN_MODULE, KEL_BENCH_METERED_MODULE};
  for (int b = 0; b < 2; ++b) {
    auto low = callgrind_count(paths[b], call, steps[0]);
    auto high = low ? callgrind_count(paths[b], call, steps[1]) : std::nullopt;
    if (high && high->steps > low->steps)
      result.per_step[b] =
          (high->instructions - low->instructions) / static_cast<double>(high->steps - low->steps);
  }
  return result;
}

// ---- One size's figures, in either format.

struct Row {
  std::uint64_t variables = 0;
  std::uint64_t clauses = 0;
  std::uint64_t step_limit = 0;
  kel_bench_outcome outcome{}; // the last metered run's
  double setup_ms = 0;
  double plain_ns = 0;
  double metered_ns = 0;
  double ratio = 0;
  double fuel_per_step = 0;
  std::int64_t fuel = 0;       // the last metered run's, beyond its set-up's
  std::uint64_t signature = 0; // the last metered run's, set-up included
  double peak_bytes = 0;
  double peak_bytes_per_clause = 0;
  std::optional<double> plain_run_instructions; // --callgrind-runs: the whole plain run's
};

void print_text_header() {
  std::printf("%9s %9s %9s %8s %6s %9s %10s %10s %7s %10s %10s\n", "variables", "clauses", "steps",
              "restarts", "solved", "setup_ms", "plain_ns", "metered_ns", "ratio", "fuel/step",
              "peak_B/cl");
  std::printf("%9s %9s %9s %8s %6s %9s %10s %10s %7s %10s %10s\n", "", "", "", "", "", "(plain)",
              "/step", "/step", "", "", "");
}

void print_text_row(const Row& row) {
  std::printf("%9" PRIu64 " %9" PRIu64 " %9" PRIu64 " %8" PRIu64 " %6s %9.1f %10.1f %10.1f %7.3f "
              "%10.1f %10.1f\n",
              row.variables, row.clauses, row.outcome.steps, row.outcome.restarts,
              row.outcome.solved ? "yes" : "no", row.setup_ms, row.plain_ns, row.metered_ns,
              row.ratio, row.fuel_per_step, row.peak_bytes_per_clause);
}

void print_text_instructions(const Instructions& counted, std::uint64_t variables,
                             const std::vector<std::uint64_t>& steps) {
  std::printf("instructions per step (callgrind, %" PRIu64 " variables, steps %" PRIu64
              " and %" PRIu64 ", the difference per step):\n",
              variables, steps[0], steps[1]);
  const char* names[2] = {"plain", "metered"};
  for (int b = 0; b < 2; ++b) {
    if (counted.per_step[b]) {
      std::printf("  %-8s %10.1f instructions/step\n", names[b], *counted.per_step[b]);
    } else {
      std::printf("  %-8s n/a (valgrind failed, or the search ended before the steps)\n", names[b]);
    }
  }
  if (counted.per_step[0] && counted.per_step[1])
    std::printf("  ratio    %10.3f\n", *counted.per_step[1] / *counted.per_step[0]);
}

std::string json_number(const std::optional<double>& value) {
  if (!value) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", *value);
  return text;
}

void print_json_row(const Row& row, std::uint32_t ratio, const Seed& seed,
                    const std::optional<HashKeys>& keys, int rounds, const Instructions* counted,
                    const std::vector<std::uint64_t>& counted_steps) {
  std::printf("{\"variables\":%" PRIu64 ",\"clauses\":%" PRIu64 ",\"ratio\":%" PRIu32
              ",\"seed\":\"%s\",\"hash_keys\":%s,\"rounds\":%d,\"step_limit\":%" PRIu64
              ",\"steps\":%" PRIu64 ",\"restarts\":%" PRIu64 ",\"solved\":%s",
              row.variables, row.clauses, ratio, kel::satisfiability::format_seed_hex(seed).c_str(),
              keys ? ("\"" + hash_keys_text(*keys) + "\"").c_str() : "null", rounds, row.step_limit,
              row.outcome.steps, row.outcome.restarts, row.outcome.solved ? "true" : "false");
  std::printf(",\"setup_ms\":%s,\"plain_ns_per_step\":%s,\"metered_ns_per_step\":%s"
              ",\"metered_over_plain\":%s,\"fuel\":%" PRId64 ",\"runtime_signature\":\"%" PRIu64
              "\",\"fuel_per_step\":%s,\"peak_bytes\":%.0f"
              ",\"peak_bytes_per_clause\":%s",
              json_number(row.setup_ms).c_str(), json_number(row.plain_ns).c_str(),
              json_number(row.metered_ns).c_str(), json_number(row.ratio).c_str(), row.fuel,
              row.signature, json_number(row.fuel_per_step).c_str(), row.peak_bytes,
              json_number(row.peak_bytes_per_clause).c_str());
  if (row.plain_run_instructions)
    std::printf(
        ",\"plain_run_instructions_per_step\":%s",
        json_number(*row.plain_run_instructions / static_cast<double>(row.outcome.steps)).c_str());
  if (counted) {
    std::printf(",\"callgrind_steps\":[%" PRIu64 ",%" PRIu64 "]"
                ",\"plain_instructions_per_step\":%s,\"metered_instructions_per_step\":%s",
                counted_steps[0], counted_steps[1], json_number(counted->per_step[0]).c_str(),
                json_number(counted->per_step[1]).c_str());
  }
  std::printf("}\n");
}

Row measure(const Library& plain, const Library& metered, const Challenge& c, std::uint64_t steps,
            int rounds, const std::optional<HashKeys>& keys) {
  Row row;
  row.variables = c.num_variables;
  row.clauses = c.clauses.size();
  row.step_limit = steps;
  const double clauses = static_cast<double>(c.clauses.size());
  std::vector<double> setup_s, plain_ns, metered_ns, ratios, fuel, peak;
  for (int r = 0; r < rounds; ++r) {
    const Run plain_setup = run(plain, c, 0, keys);
    const Run plain_run = run(plain, c, steps, keys);
    const Run metered_setup = run(metered, c, 0, keys);
    const Run metered_run = run(metered, c, steps, keys);
    if (plain_run.outcome.steps == 0 || metered_run.outcome.steps == 0) {
      std::fprintf(stderr, "%" PRIu64 " variables: no search steps (preprocessing decided it)\n",
                   row.variables);
      std::exit(1);
    }
    const double p = (plain_run.seconds - plain_setup.seconds) * 1e9 /
                     static_cast<double>(plain_run.outcome.steps);
    const double m = (metered_run.seconds - metered_setup.seconds) * 1e9 /
                     static_cast<double>(metered_run.outcome.steps);
    setup_s.push_back(plain_setup.seconds);
    plain_ns.push_back(p);
    metered_ns.push_back(m);
    ratios.push_back(m / p);
    fuel.push_back(static_cast<double>(metered_run.fuel - metered_setup.fuel) /
                   static_cast<double>(metered_run.outcome.steps));
    peak.push_back(static_cast<double>(metered_run.peak_bytes));
    row.outcome = metered_run.outcome;
    row.fuel = metered_run.fuel - metered_setup.fuel;
    row.signature = metered_run.signature;
  }
  row.setup_ms = median(setup_s) * 1e3;
  row.plain_ns = median(plain_ns);
  row.metered_ns = median(metered_ns);
  row.ratio = median(ratios);
  row.fuel_per_step = median(fuel);
  row.peak_bytes = median(peak);
  row.peak_bytes_per_clause = row.peak_bytes / clauses;
  return row;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 8 && std::strcmp(argv[1], "--one") == 0) return one_call(argv + 1);

  // 10^4 twice: 300000 steps end before its first restart (at 35 x 10^4), 10^6 steps run
  // through two restarts, whose learned clauses make the later steps dearer.
  std::vector<std::uint64_t> sizes{10000, 10000, 100000, 1000000};
  std::vector<std::uint64_t> steps{300000, 1000000, 1000000, 200000};
  std::vector<std::uint64_t> callgrind_steps{50000, 250000};
  std::uint64_t ratio = 4200, rounds = 3;
  std::int64_t memory_limit = -1;
  Seed seed = default_seed();
  std::optional<HashKeys> keys;
  bool callgrind = true, json = false, steps_given = false, every_size = false, runs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--no-callgrind") {
      callgrind = false;
      continue;
    }
    if (option == "--callgrind-every-size") {
      every_size = true;
      continue;
    }
    if (option == "--callgrind-runs") {
      runs = true;
      continue;
    }
    if (option != "--variables" && option != "--steps" && option != "--ratio" &&
        option != "--seed" && option != "--hash-keys" && option != "--rounds" &&
        option != "--callgrind-steps" && option != "--memory-limit" && option != "--format")
      return usage(argv[0], "unknown argument '" + std::string(option) + "'");
    if (i + 1 == argc) return usage(argv[0], std::string(option) + " needs a value");
    const std::string_view value = argv[++i];
    bool ok = true;
    if (option == "--variables") {
      ok = parse_positive_list(value, sizes);
    } else if (option == "--steps") {
      ok = parse_positive_list(value, steps);
      steps_given = true;
    } else if (option == "--ratio") {
      ok = parse_decimal(value, ratio) && ratio > 0 && ratio <= UINT32_MAX;
    } else if (option == "--seed") {
      std::string error;
      const std::optional<Seed> parsed = kel::satisfiability::parse_seed_hex(value, error);
      ok = parsed.has_value();
      if (ok) seed = *parsed;
    } else if (option == "--hash-keys") {
      HashKeys parsed{};
      ok = parse_hash_keys(value, parsed);
      keys = parsed;
    } else if (option == "--rounds") {
      ok = parse_decimal(value, rounds) && rounds >= 1 && rounds <= 1000;
    } else if (option == "--callgrind-steps") {
      ok = parse_list(value, callgrind_steps) && callgrind_steps.size() == 2 &&
           callgrind_steps[0] < callgrind_steps[1];
    } else if (option == "--memory-limit") {
      std::uint64_t bytes = 0;
      ok = parse_decimal(value, bytes) && bytes <= INT64_MAX;
      memory_limit = static_cast<std::int64_t>(bytes);
    } else { // --format
      ok = value == "text" || value == "json";
      json = value == "json";
    }
    if (!ok)
      return usage(argv[0],
                   "malformed value '" + std::string(value) + "' for " + std::string(option));
  }
  // One step limit serves every size; the defaults follow the default sizes, else the first.
  if (steps.size() != sizes.size()) {
    if (steps.size() != 1 && steps_given)
      return usage(argv[0], "--steps needs one value or one per size");
    steps.resize(sizes.size(), steps[0]);
  }

  Library plain{"plain"}, metered{"metered"};
  if (!plain.load(KEL_BENCH_PLAIN_MODULE) || !metered.load(KEL_BENCH_METERED_MODULE)) return 1;
  kel::host::set_memory_limit(memory_limit);

  if (!json) {
    std::printf("seed %s, hash keys %s\n", kel::satisfiability::format_seed_hex(seed).c_str(),
                keys ? hash_keys_text(*keys).c_str() : "from the system's random source");
    print_text_header();
    std::fflush(stdout);
  }
  Instructions first_counted;
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    const Challenge c =
        Challenge::generate_instance(seed, Track{sizes[s], static_cast<std::uint32_t>(ratio)});
    Row row = measure(plain, metered, c, steps[s], static_cast<int>(rounds), keys);
    const OneCall call{sizes[s], static_cast<std::uint32_t>(ratio), seed, keys};
    if (runs) {
      const std::optional<Counted> whole = callgrind_count(KEL_BENCH_PLAIN_MODULE, call, steps[s]);
      if (whole && whole->steps == row.outcome.steps)
        row.plain_run_instructions = whole->instructions;
    }
    const bool with_counts = callgrind && (s == 0 || every_size);
    if (!json) {
      print_text_row(row);
      if (row.plain_run_instructions)
        std::printf("%9s plain run under callgrind: %.1f instructions/step\n", "",
                    *row.plain_run_instructions / static_cast<double>(row.outcome.steps));
    }
    std::fflush(stdout);
    Instructions counted;
    if (with_counts) counted = count_instructions(call, callgrind_steps);
    if (s == 0) first_counted = counted;
    if (json) {
      print_json_row(row, static_cast<std::uint32_t>(ratio), seed, keys, static_cast<int>(rounds),
                     with_counts ? &counted : nullptr, callgrind_steps);
    } else if (with_counts && s != 0) {
      print_text_instructions(counted, sizes[s], callgrind_steps);
    }
    std::fflush(stdout);
  }
  if (callgrind && !json) print_text_instructions(first_counted, sizes[0], callgrind_steps);
  return 0;
}
