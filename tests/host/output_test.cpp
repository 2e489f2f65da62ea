// Where `kel` writes: a report that cannot be written is exit status 4 (the help text ends the
// process abnormally), and -o / --plot files appear whole or not at all.
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kel::test {
namespace {

const std::string kSeed = "2a" + std::string(62, '0');
const std::string kTrack = "num_variables=50,clauses_to_variables_ratio=4000";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool one_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// The names in `dir` other than those in `known`.
std::vector<std::string> strays(const std::string& dir, const std::vector<std::string>& known) {
  std::vector<std::string> found;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (std::find(known.begin(), known.end(), name) == known.end()) found.push_back(name);
  }
  closedir(d);
  return found;
}

TEST(KelOutput, AReportThatCannotBeWrittenIsStatus4) {
  const std::string cnf = temp_file("full.cnf", "p cnf 3 2\n-1 -2 0\n-3 0\n");
  const std::string unsat = temp_file("unsat.cnf", "p cnf 1 2\n1 0\n-1 0\n");
  const std::string solution = run_kel({"solve", "--dimacs", cnf, "--format", "json"}).out;
  const std::string text = solution.substr(solution.find("\"solution_text\":\"") + 17, 16);
  const std::vector<std::vector<std::string>> commands = {
      {"solve", "--dimacs", cnf},
      {"solve", "--dimacs", cnf, "--format", "json", "--repeat", "3"},
      {"solve", "--dimacs", cnf, "--format", "competition"},
      {"solve", "--dimacs", unsat, "--fuel", "100000", "--format", "competition"},
      {"verify", "--dimacs", cnf, "--solution", text},
      {"generate", "--seed", kSeed, "--track", kTrack},
      {"generate", "--seed", kSeed, "--track", kTrack, "--format", "dimacs", "-o", "-"},
      {"bench", "--track", kTrack, "--count", "2", "--fuel", "1000000", "--format", "csv"},
      {"bench", "--track", kTrack, "--count", "2", "--fuel", "1000000"},
      {"solve", "--help"},
      {"--help"},
  };
  for (const auto& args : commands) {
    std::string name = args[0] + " " + args[args.size() - 1];
    KelRun run = run_kel(args, "", {.stdout_path = "/dev/full"});
    EXPECT_EQ(run.status, 4) << name << ": " << run.err;
    EXPECT_TRUE(one_line(run.err)) << name << ": " << run.err;
    EXPECT_EQ(run.err, "kel: cannot write to standard output: No space left on device\n") << name;
  }
}

TEST(KelOutput, AHelpTextThatCannotBeWrittenEndsTheProcessAbnormally) {
  KelRun run = run_kel({"help"}, "", {.stdout_path = "/dev/full"});
  EXPECT_EQ(run.status, -1) << "ended by a signal, not an exit status";
  EXPECT_TRUE(one_line(run.err)) << run.err;
  EXPECT_EQ(run.err.rfind("kel: cannot write the help text to standard output", 0), 0u) << run.err;
}

// Every subcommand's --help names status 4 (help: its abnormal end instead).
TEST(KelOutput, EveryFooterNamesTheStatusOfAnUnwrittenOutput) {
  for (const char* sub : {"solve", "verify", "generate", "bench"}) {
    KelRun run = run_kel({sub, "--help"});
    EXPECT_NE(run.out.find("4 output not written"), std::string::npos) << sub << "\n" << run.out;
  }
  EXPECT_NE(run_kel({"--help"}).out.find("4 output not written"), std::string::npos);
  EXPECT_NE(run_kel({"help", "--help"}).out.find("abnormally"), std::string::npos);
}

class OutputFiles : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = temp_dir() + "/out-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(dir_.c_str(), 0755);
    expected_ = run_kel({"generate", "--seed", kSeed, "--track", kTrack}).out;
    ASSERT_GT(expected_.size(), 1000u);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  KelRun generate(const std::string& target, const KelLimits& limits = {},
                  const std::string& format = "json") {
    return run_kel(
        {"generate", "--seed", kSeed, "--track", kTrack, "--format", format, "-o", target}, "",
        limits);
  }
  std::string dir_;
  std::string expected_;
};

// A write that fails half-way leaves the old file whole and no temporary file behind, whether
// the instance was held first (JSON) or is written while it is drawn (DIMACS).
TEST_F(OutputFiles, AFailedWriteLeavesTheTargetAsItWas) {
  const char* olds[] = {"old contents\n", nullptr};
  for (const std::string format : {"json", "dimacs"}) {
    for (const char* old : olds) {
      const std::string target = path(old ? "existing." + format : "new." + format);
      if (old) std::ofstream(target) << old;
      KelRun run = generate(target, {.file_size = 512}, format);
      EXPECT_EQ(run.status, 4) << format << ": " << run.err;
      EXPECT_TRUE(one_line(run.err)) << run.err;
      EXPECT_NE(run.err.find("-o " + target + ": cannot write: File too large"), std::string::npos)
          << run.err;
      if (old)
        EXPECT_EQ(read_file(target), old) << format;
      else
        EXPECT_NE(access(target.c_str(), F_OK), 0) << format << ": no partial new file";
      EXPECT_EQ(strays(dir_, {"existing.json", "existing.dimacs"}), std::vector<std::string>{})
          << format;
    }
  }
}

// The new contents replace the file by a rename: a reader that opened the old file goes on
// reading the old contents whole, and the file's permissions stay.
TEST_F(OutputFiles, ACompleteFileReplacesTheOldOneAtOnce) {
  const std::string target = path("target.json");
  std::ofstream(target) << "old contents\n";
  chmod(target.c_str(), 0640);
  int reader = open(target.c_str(), O_RDONLY);
  KelRun run = generate(target);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(target), expected_);
  char old[64] = {};
  EXPECT_EQ(read(reader, old, sizeof old), 13);
  EXPECT_STREQ(old, "old contents\n");
  close(reader);
  struct stat st {};
  stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(strays(dir_, {"target.json"}), std::vector<std::string>{});
}

// A link is followed (it stays a link, its target gets the file); what is not a regular file is
// written in place.
TEST_F(OutputFiles, LinksAreFollowedAndOtherTargetsWrittenInPlace) {
  const std::string real = path("real.json"), link = path("link.json");
  std::ofstream(real) << "old\n";
  ASSERT_EQ(symlink("real.json", link.c_str()), 0);
  ASSERT_EQ(generate(link).status, 0);
  struct stat st {};
  lstat(link.c_str(), &st);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(real), expected_);

  const std::string dangling = path("dangling.json");
  ASSERT_EQ(symlink("later.json", dangling.c_str()), 0);
  ASSERT_EQ(generate(dangling).status, 0);
  EXPECT_EQ(read_file(path("later.json")), expected_);

  // /dev/stdout is the process's own standard output, here a regular file: written in place.
  KelRun in_place = generate("/dev/stdout");
  EXPECT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_EQ(in_place.out, expected_);

  KelRun device = generate("/dev/full");
  EXPECT_EQ(device.status, 4);
  EXPECT_NE(device.err.find("-o /dev/full: cannot write: No space left on device"),
            std::string::npos)
      << device.err;
  EXPECT_EQ(strays(dir_, {"real.json", "link.json", "dangling.json", "later.json"}),
            std::vector<std::string>{});

  KelRun missing = generate(path("no/such/folder.json"));
  EXPECT_EQ(missing.status, 4);
  EXPECT_NE(missing.err.find("cannot open for writing"), std::string::npos) << missing.err;
}

// A plot that cannot be written is found before the work it would show: kel bench says so
// before its first child starts (this batch's children would run for ever), kel report before
// it prints anything.
TEST_F(OutputFiles, APlotThatCannotBeWrittenIsFoundBeforeTheWork) {
  const std::string file = path("a-file");
  std::ofstream(file) << "not a folder\n";
  const std::string rows = temp_file(
      "plot-rows.jsonl",
      run_kel({"bench", "--track", kTrack, "--count", "2", "--fuel", "1000000", "--format", "json"})
          .out);
  for (const std::string& plot : {path("no/such/folder/cactus.svg"), file + "/cactus.svg"}) {
    const std::vector<std::vector<std::string>> commands = {
        {"bench", "--track", "num_variables=20,clauses_to_variables_ratio=4267", "--count", "4",
         "--timeout", "0", "--format", "json", "--plot", plot},
        {"report", "--plot", plot, rows},
    };
    for (const auto& args : commands) {
      KelRun run = run_kel(args);
      EXPECT_EQ(run.status, 4) << args[0] << " " << plot << ": " << run.err;
      EXPECT_TRUE(one_line(run.err)) << run.err;
      EXPECT_EQ(run.err.rfind("kel: --plot " + plot + ": cannot open for writing: ", 0), 0u)
          << run.err;
      EXPECT_EQ(run.out, "") << args[0];
    }
  }
  EXPECT_EQ(strays(dir_, {"a-file"}), std::vector<std::string>{});
}

// SIGINT or SIGTERM while the new contents are being written: the temporary file goes, the
// target stays as it was, and the status says which signal ended it.
TEST_F(OutputFiles, AStopSignalRemovesTheTemporaryFile) {
  const std::string big = "num_variables=1000000,clauses_to_variables_ratio=4267"; // 103 MB
  struct Case {
    int signal;
    const char* name;
    int status;
  } cases[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143}};
  for (const Case& c : cases) {
    const std::string target = path("kept.cnf");
    std::ofstream(target) << "old contents\n";
    RunningKel kel(
        {"generate", "--seed", kSeed, "--track", big, "--format", "dimacs", "-o", target});
    ASSERT_TRUE(
        eventually("the temporary file", [&] { return strays(dir_, {"kept.cnf"}).size() == 1; }));
    kill(kel.pid(), c.signal);
    KelRun run = kel.wait();
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "kel: interrupted by " + std::string(c.name) + "; -o " + target +
                           " is left as it was\n");
    EXPECT_EQ(read_file(target), "old contents\n") << c.name;
    EXPECT_EQ(strays(dir_, {"kept.cnf"}), std::vector<std::string>{}) << c.name;
  }
}

// Eight writers of two different instances at once: each replaces the file whole, so it ends as
// one of the two, never a mixture (written in place, a short instance over a long one left the
// long one's tail behind).
TEST_F(OutputFiles, ConcurrentWritersLeaveOneWholeFile) {
  const std::string small_track = "num_variables=5,clauses_to_variables_ratio=1000";
  const std::string small = run_kel({"generate", "--seed", kSeed, "--track", small_track}).out;
  const std::string target = path("shared.json");
  std::vector<pid_t> writers;
  for (int i = 0; i < 8; ++i) {
    const std::string& t = i % 2 == 0 ? kTrack : small_track;
    const char* argv[] = {KEL_BINARY, "generate", "--seed",       kSeed.c_str(), "--track",
                          t.c_str(),  "-o",       target.c_str(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
      execv(KEL_BINARY, const_cast<char* const*>(argv));
      _exit(127);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string result = read_file(target);
  EXPECT_TRUE(result == expected_ || result == small) << result.size() << " bytes";
  EXPECT_EQ(strays(dir_, {"shared.json"}), std::vector<std::string>{});
}

} // namespace
} // namespace kel::test
