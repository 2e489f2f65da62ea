/*
 * Builds unit-clause inputs, measures the fuel of a module call and gives tests direct access to
 * the counters of a loaded probe library. A Probe resolves both counters once, when it opens the
 * library, and reads and writes them through those pointers until its destructor closes the
 * library.
 */
#include "tests/metered-module/metering_support.h"

#include <cstdio>
#include <dlfcn.h>
#include <stdexcept>

namespace kel::metering {

test::TestChallenge unit_challenge(std::uint64_t num_variables) {
  std::vector<std::vector<std::int32_t>> clauses;
  // Multiples of 3 are negated and multiples of 5 get their clause twice, so 15 variables end with
  // {-15}, {-15}.
  for (std::uint64_t v = 1; v <= num_variables; ++v) {
    auto literal = static_cast<std::int32_t>(v);
    clauses.push_back({v % 3 == 0 ? -literal : literal});
    if (v % 5 == 0) clauses.push_back(clauses.back());
  }
  test::TestChallenge challenge(std::move(clauses), num_variables);
  for (int i = 0; i < 32; ++i)
    challenge.record.seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return challenge;
}

std::int64_t fuel_of_call(const host::Module& module, const kel_challenge& challenge) {
  auto outcome = host::call_module(module, challenge, std::nullopt, kAmpleBudget);
  if (outcome.error) throw std::runtime_error("call failed: " + *outcome.error);
  return kAmpleBudget - outcome.after.fuel_remaining;
}

std::string signature_line(std::uint64_t signature) {
  return "\nRuntime signature: " + std::to_string(signature) + "\n";
}

Probe::Probe(const std::string& path) {
  // RTLD_LOCAL keeps these symbols out of the resolution of libraries loaded later, so probes
  // exporting the same names can coexist, each with its own counters.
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
