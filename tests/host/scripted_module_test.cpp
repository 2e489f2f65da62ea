// The scripted stand-in module, driven through `kel solve` on the committed instances: each
// letter brings about the outcome or limit it is for, and the script picks the letter by the
// challenge's seed, so a batch can be given one of each.
#include "tests/host/bench_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kel::test {
namespace {

struct Ended {
  int status = -1; // the exit status, or -1 when a signal ended it
  int signal = 0;
  double seconds = 0;
  std::string out, err;
};

// `kel solve --module <scripted> ARGS`, with RLIMIT_CPU set to `cpu_seconds` when positive.
Ended kel_solve(const std::vector<std::string>& args, int cpu_seconds = 0) {
  TempFolder folder;
  const std::string out = folder.path() + "/out", err = folder.path() + "/err";
  std::vector<std::string> argv = {KEL_BINARY, "solve", "--module", KEL_SCRIPTED_MODULE};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto start = std::chrono::steady_clock::now();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (cpu_seconds > 0) {
      // SIGXCPU at the soft limit; SIGKILL a second later, should that be caught.
      const rlimit cpu{static_cast<rlim_t>(cpu_seconds), static_cast<rlim_t>(cpu_seconds + 1)};
      setrlimit(RLIMIT_CPU, &cpu);
    }
    std::vector<char*> pointers;
    for (std::string& a : argv)
      pointers.push_back(a.data());
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  Ended ended;
  ended.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) ended.signal = WTERMSIG(wstatus);
  ended.out = read_whole(out);
  ended.err = read_whole(err);
  return ended;
}

std::string script(const std::string& letters) {
  return R"({"script": ")" + letters + R"("})";
}

// The seed whose first 8 bytes, little-endian, are `index`.
std::string seed_of(unsigned index) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", index);
  return hex + std::string(62, '0');
}

const std::string sat = fixture("sat-plain.cnf");
const std::string unsat = fixture("more/unsat-pigeons.cnf");

TEST(ScriptedModule, EachLetterEndsTheCallItsWay) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    int signal;
    const char* printed; // on standard output or standard error
  };
  const Case cases[] = {
      {"s solves a satisfiable instance",
       {"--dimacs", sat, "--hyperparameters", script("s")},
       0,
       0,
       "satisfied"},
      {"no script: s", {"--dimacs", sat}, 0, 0, "satisfied"},
      {"s finds nothing on the pigeons", {"--dimacs", unsat}, 1, 0, "not satisfied"},
      {"u delivers all-false only",
       {"--dimacs", sat, "--hyperparameters", script("u")},
       1,
       0,
       "not satisfied"},
      {"e returns an error",
       {"--dimacs", sat, "--hyperparameters", script("e")},
       1,
       0,
       "scripted error"},
      {"f exhausts the budget",
       {"--dimacs", sat, "--fuel", "100000", "--hyperparameters", script("f")},
       87,
       0,
       "Runtime signature: "},
      {"s charges fuel: a small budget ends it too",
       {"--dimacs", sat, "--fuel", "10"},
       87,
       0,
       "Runtime signature: "},
      {"m is refused at the memory limit",
       {"--dimacs", sat, "--memory-limit", "67108864", "--hyperparameters", script("m")},
       3,
       0,
       "kel: "},
      {"t outlasts a wall-clock limit",
       {"--dimacs", sat, "--timeout", "0.3", "--hyperparameters", script("t")},
       124,
       0,
       ""},
      {"c outlasts a wall-clock limit",
       {"--dimacs", sat, "--timeout", "0.3", "--hyperparameters", script("c")},
       124,
       0,
       ""},
      {"k aborts", {"--dimacs", sat, "--hyperparameters", script("k")}, -1, SIGABRT, ""},
      {"w delivers all-true as if it were a model",
       {"--dimacs", sat, "--hyperparameters", script("w"), "--format", "json"},
       1,
       0,
       R"("outcome":"unsolved","deliveries":2,"solution":"11111111111111111111")"},
  };
  for (const Case& c : cases) {
    const Ended ended = kel_solve(c.args);
    EXPECT_EQ(ended.status, c.status) << c.what << "\n" << ended.out << ended.err;
    EXPECT_EQ(ended.signal, c.signal) << c.what;
    EXPECT_NE((ended.out + ended.err).find(c.printed), std::string::npos)
        << c.what << ": no '" << c.printed << "' in\n"
        << ended.out << ended.err;
  }
}

TEST(ScriptedModule, SleepingUsesNoCpuTimeAndSpinningDoes) {
  // With one second of CPU time: t sleeps until a 1.5 s wall clock ends it (124); c is ended by
  // the kernel at its CPU-time limit (SIGXCPU) well before a 5 s wall clock, which leaves it
  // room to get its second of CPU on a loaded machine.
  const Ended sleeping =
      kel_solve({"--dimacs", sat, "--timeout", "1.5", "--hyperparameters", script("t")}, 1);
  EXPECT_EQ(sleeping.status, 124) << sleeping.err;
  const Ended spinning =
      kel_solve({"--dimacs", sat, "--timeout", "5", "--hyperparameters", script("c")}, 1);
  EXPECT_EQ(spinning.signal, SIGXCPU) << spinning.status << " " << spinning.err;
  EXPECT_LT(spinning.seconds, 4.9);
}

// A call that does not return is still reported in the format asked for, and the exit status
// stays what it is in the text format: 124 after --timeout, 87 after an exhausted budget.
TEST(ScriptedModule, ACallCutShortIsReportedInTheFormatAsked) {
  const std::vector<std::string> timeout = {"--dimacs",          sat,        "--timeout", "0.3",
                                            "--hyperparameters", script("t")};
  const std::vector<std::string> fuel = {"--dimacs",          sat,        "--fuel", "100000",
                                         "--hyperparameters", script("f")};
  auto with = [](std::vector<std::string> args, const char* format) {
    args.insert(args.end(), {"--format", format});
    return kel_solve(args);
  };
  const Ended competition_timeout = with(timeout, "competition");
  EXPECT_EQ(competition_timeout.status, 124);
  EXPECT_EQ(competition_timeout.out, "s UNKNOWN\n");
  EXPECT_EQ(competition_timeout.err, "kel: the call did not end within --timeout 0.3 s\n");

  const Ended json_timeout = with(timeout, "json");
  EXPECT_EQ(json_timeout.status, 124);
  EXPECT_EQ(json_timeout.out.rfind(R"({"outcome":"timeout","deliveries":null,)", 0), 0u)
      << json_timeout.out;
  EXPECT_NE(json_timeout.out.find(R"("runtime_signature":null,)"), std::string::npos);
  EXPECT_EQ(json_timeout.out.back(), '\n');
  EXPECT_EQ(std::count(json_timeout.out.begin(), json_timeout.out.end(), '\n'), 1);
  EXPECT_EQ(with(timeout, "text").out, "") << "the text format has no report of it";

  const Ended text_fuel = with(fuel, "text");
  EXPECT_EQ(text_fuel.status, 87);
  ASSERT_EQ(text_fuel.out.rfind("\nRuntime signature: ", 0), 0u) << text_fuel.out;
  const std::string signature = text_fuel.out.substr(20, text_fuel.out.size() - 21);
  const Ended competition_fuel = with(fuel, "competition");
  EXPECT_EQ(competition_fuel.status, 87);
  EXPECT_EQ(competition_fuel.out, "s UNKNOWN\nc Runtime signature: " + signature + "\n");
  const Ended json_fuel = with(fuel, "json");
  EXPECT_EQ(json_fuel.status, 87);
  EXPECT_EQ(json_fuel.out.rfind(R"({"outcome":"fuel",)", 0), 0u) << json_fuel.out;
  EXPECT_NE(json_fuel.out.find(R"("fuel_budget":100000,"fuel_remaining":0,"fuel_used":100000,)"
                               R"("runtime_signature":")" +
                               signature + "\""),
            std::string::npos)
      << json_fuel.out;
}

TEST(ScriptedModule, TheSeedPicksTheLetter) {
  // Letter i mod 3 of "seu": challenge 0 solves, 1 errs, 2 and 5 are unsolved, 3 solves again.
  const std::pair<unsigned, int> by_index[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {5, 1}};
  for (auto [index, status] : by_index) {
    const Ended ended =
        kel_solve({"--dimacs", sat, "--seed", seed_of(index), "--hyperparameters", script("seu")});
    EXPECT_EQ(ended.status, status) << "challenge " << index << "\n" << ended.out << ended.err;
    EXPECT_EQ(ended.out.find("scripted error") != std::string::npos ||
                  ended.err.find("scripted error") != std::string::npos,
              index % 3 == 1)
        << "challenge " << index;
  }
}

} // namespace
} // namespace kel::test
