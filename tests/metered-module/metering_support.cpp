#include "tests/metered-module/metering_support.h"

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kel::metering {

UnitChallenge::UnitChallenge(std::uint64_t num_variables) {
  for (std::uint64_t v = 1; v <= num_variables; ++v) {
    auto literal = static_cast<std::int32_t>(v);
    clauses_.push_back({v % 3 == 0 ? -literal : literal});
    if (v % 5 == 0) clauses_.push_back(clauses_.back());
  }
  for (auto& clause : clauses_)
    lists_.push_back({clause.size(), clause.data(), clause.size()});
  record_.clauses = {lists_.size(), lists_.data(), lists_.size()};
  for (int i = 0; i < 32; ++i)
    record_.seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
  record_.num_variables = num_variables;
}

const host::Module& module_at(const std::string& path) {
  static std::map<std::string, std::unique_ptr<host::Module>> loaded;
  auto& slot = loaded[path];
  if (!slot) {
    std::string error;
    slot = host::Module::load(path, error);
    if (!slot) throw std::runtime_error(error);
  }
  return *slot;
}

std::int64_t fuel_of_call(const host::Module& module, const kel_challenge& challenge) {
  auto outcome = host::call_module(module, challenge, std::nullopt, kAmpleBudget);
  if (outcome.error) throw std::runtime_error("call failed: " + *outcome.error);
  return kAmpleBudget - outcome.after.fuel_remaining;
}

namespace {

std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

} // namespace

ChildOutcome run_in_child(const std::function<std::string()>& body) {
  int output[2], report[2];
  if (pipe(output) != 0 || pipe(report) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr); // nothing buffered may be written twice
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(output[0]);
    close(report[0]);
    dup2(output[1], STDOUT_FILENO);
    close(output[1]);
    std::string text = body();
    std::fflush(stdout);
    if (write(report[1], text.data(), text.size()) < 0) _exit(3);
    _exit(0);
  }
  close(output[1]);
  close(report[1]);
  ChildOutcome outcome;
  outcome.output = read_all(output[0]);
  outcome.report = read_all(report[0]);
  close(output[0]);
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return outcome;
}

std::string signature_line(std::uint64_t signature) {
  return "\nRuntime signature: " + std::to_string(signature) + "\n";
}

Probe::Probe(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(dlerror());
  fuel_ = static_cast<std::int64_t*>(dlsym(handle_, "__fuel_remaining"));
  signature_ = static_cast<std::uint64_t*>(dlsym(handle_, "__runtime_signature"));
  if (fuel_ == nullptr || signature_ == nullptr)
    throw std::runtime_error(path + " lacks the counters");
}

Probe::~Probe() {
  dlclose(handle_);
}

void* Probe::symbol(const char* name) const {
  return dlsym(handle_, name);
}

std::uint64_t Probe::call(const char* name, std::uint64_t arg) const {
  auto* f = reinterpret_cast<std::uint64_t (*)(std::uint64_t)>(dlsym(handle_, name));
  if (f == nullptr) throw std::runtime_error(std::string("probe lacks ") + name);
  return f(arg);
}

} // namespace kel::metering
