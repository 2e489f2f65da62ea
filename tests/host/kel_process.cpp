/*
 * Forks and executes KEL_BINARY with its standard streams tied to files in one temporary folder,
 * then polls for its end and reads the files back. run_kel does both halves in one call, while
 * RunningKel keeps the pid and the paths so that a test can read the growing output, signal the
 * process and collect it later. With files instead of pipes, a child that prints a lot never
 * blocks on a slow reader. The remaining functions turn printed text into lines and field maps,
 * and report malformed text as a test failure.
 */
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kel::test {

namespace {

// The test process's folder, removed with everything in it when the process ends (not when a
// forked child does).
struct TempDir {
  std::string path;
  pid_t owner;
  ~TempDir() {
    if (getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

} // namespace

std::string temp_dir() {
  // Made on the first call and kept until exit. The lambda's result is constructed directly in
  // `dir`; a temporary copy would delete the folder when destroyed.
  static const TempDir dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/kel-host-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) std::abort();
    return TempDir{std::string(buf.data()), getpid()};
  }();
  return dir.path;
}

namespace {

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

} // namespace

std::string temp_file(const std::string& name, const std::string& text) {
  std::string path = temp_dir() + "/" + name;
  // The unnamed stream closes at the end of this statement, so the text is written out before a
  // child can open the path. An existing file of that name is replaced.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

namespace {

struct Paths {
  std::string in, out, err;
};

Paths fresh_paths(const std::string& input) {
  static int counter = 0;
  // The counter keeps the runs apart: the first gets run1.in, run1.out and run1.err.
  std::string base = temp_dir() + "/run" + std::to_string(++counter);
  return {temp_file("run" + std::to_string(counter) + ".in", input), base + ".out", base + ".err"};
}

pid_t spawn_kel(const std::vector<std::string>& args, const Paths& paths, const KelLimits& limits) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(paths.in.c_str(), O_RDONLY);
    const std::string& out_to = limits.stdout_path.empty() ? paths.out : limits.stdout_path;
    int out = open(out_to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(paths.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(limits.stdout_fd >= 0 ? limits.stdout_fd : out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err})
      close(fd);
    // The limits come after the opens and dup2 calls, so they cannot get in the way of the
    // redirection, and they stay in force across execv.
    if (limits.file_size >= 0) {
      rlimit r{static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    if (limits.address_space >= 0) {
      rlimit r{static_cast<rlim_t>(limits.address_space),
               static_cast<rlim_t>(limits.address_space)};
      setrlimit(RLIMIT_AS, &r);
    }
    if (limits.open_files > 0) {
      rlimit r{static_cast<rlim_t>(limits.open_files), static_cast<rlim_t>(limits.open_files)};
      setrlimit(RLIMIT_NOFILE, &r);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(KEL_BINARY));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KEL_BINARY, argv.data());
    // Reached only when execv fails. _exit runs no static destructors in the forked copy, and the
    // parent sees status 127.
    _exit(127);
  }
  return pid;
}

// A call that never ends (a budget that does not stop an unsatisfiable search) fails the test
// instead of hanging the suite.
KelRun wait_kel(pid_t pid, const Paths& paths) {
  int wstatus = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child; wstatus then records the signal, so the run reports status -1.
      waitpid(pid, &wstatus, 0);
      ADD_FAILURE() << "kel did not end within 60 s";
      break;
    }
    usleep(2000);
  }
  KelRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = slurp(paths.out);
  run.err = slurp(paths.err);
  return run;
}

} // namespace

KelRun run_kel(const std::vector<std::string>& args, const std::string& input,
               const KelLimits& limits) {
  Paths paths = fresh_paths(input);
  return wait_kel(spawn_kel(args, paths, limits), paths);
}

RunningKel::RunningKel(const std::vector<std::string>& args, const KelLimits& limits) {
  Paths paths = fresh_paths("");
  // Kept because out() and wait() read these files after the constructor has returned.
  out_path_ = paths.out;
  err_path_ = paths.err;
  pid_ = spawn_kel(args, paths, limits);
}

std::string RunningKel::out() const {
  return slurp(out_path_);
}

std::vector<int> RunningKel::children() const {
  std::vector<int> pids;
  // The kernel lists here the children started by the main thread. Once the process is gone the
  // file cannot be read and the list is empty.
  std::istringstream in(
      slurp("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children"));
  for (int pid; in >> pid;)
    pids.push_back(pid);
  return pids;
}

KelRun RunningKel::wait() {
  // The input path can stay empty because wait_kel reads only the two output files.
  return wait_kel(pid_, Paths{"", out_path_, err_path_});
}

bool eventually(const char* what, const std::function<bool()>& ready) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The condition is tested before the clock, so it is tried at least once. A call to `ready` that
  // blocks is not cut short.
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << what << ": not within 60 s";
      return false;
    }
    usleep(5000);
  }
  return true;
}

Fields parse_flat_object(const std::string& line) {
  Fields fields;
  std::size_t i = 0;
  auto fail = [&](const char* what) {
    ADD_FAILURE() << what << " at " << i << " in " << line;
    return Fields{};
  };
  // Reads a quoted string at i and leaves i just past the closing quote; without an opening quote
  // it returns false and does not move.
  auto string_at = [&](std::string& out) {
    if (line[i] != '"') return false;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\') {
        ++i;
        char c = line[i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
      } else {
        out += line[i];
      }
    }
    ++i;
    return true;
  };
  if (line.empty() || line[0] != '{') return fail("no object");
  ++i;
  while (i < line.size() && line[i] != '}') {
    std::string key, value;
    if (!string_at(key)) return fail("no key");
    if (line[i++] != ':') return fail("no colon");
    if (line[i] == '"') {
      string_at(value);
    } else {
      // Numbers and literals are kept as written: {"a":12,"b":"x"} gives a = 12 and b = x.
      while (i < line.size() && line[i] != ',' && line[i] != '}')
        value += line[i++];
    }
    if (fields.count(key)) return fail("repeated key");
    fields[key] = value;
    if (line[i] == ',') ++i;
  }
  // i must stand on the closing brace, and that must be the last character: for {} it is 1 and the
  // size is 2. Even a trailing newline fails.
  if (i + 1 != line.size()) return fail("text after the object");
  return fields;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

Fields csv_record(const std::string& header, const std::string& line) {
  auto split = [](const std::string& text) {
    // Starts with one empty field, so a,,b gives three fields and an empty line gives one.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      // A doubled quote inside quotes stands for one quote, so this case must come before the one
      // that toggles `quoted`: "a,""b""" becomes a,"b" as a single field.
      if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        out.emplace_back();
      } else {
        out.back() += c;
      }
    }
    return out;
  };
  const std::vector<std::string> keys = split(header), values = split(line);
  if (keys.size() != values.size()) {
    ADD_FAILURE() << keys.size() << " columns but " << values.size() << " fields: " << line;
    return {};
  }
  Fields fields;
  for (std::size_t i = 0; i < keys.size(); ++i)
    fields[keys[i]] = values[i];
  return fields;
}

} // namespace kel::test
