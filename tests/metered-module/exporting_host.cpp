// A host that carries its own plain copy of the challenge code and exports every symbol of it
// (-rdynamic), as `kel` does. It loads the metered module, makes one call and prints
// "<fuel used> <signature change> <exported copies found> <fuel at load> <signature at load>":
// the module must charge exactly what it charges in a host that exports nothing of the kind.
#include "tests/metered-module/metering_support.h"
#include "tests/support/loaded_module.h"

#include <cstdio>
#include <dlfcn.h>

// Names that the module defines for itself and this host exports too.
static const char* const kSharedNames[] = {
    "_ZN3kel4json4readESt17basic_string_viewIcSt11char_traitsIcEERNS0_7HandlerERNS0_10ParseErrorE",
    "_ZN3kel3VecIcE4pushEc",
    "_ZN3kel4TextD2Ev",
};

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODULE HYPERPARAMETERS\n", argv[0]);
    return 2;
  }
  int exported = 0;
  for (const char* name : kSharedNames)
    if (dlsym(RTLD_DEFAULT, name) != nullptr) ++exported;

  const auto& module = kel::test::loaded_module(argv[1]);
  const kel::test::TestChallenge challenge = kel::metering::unit_challenge(40);
  auto loaded = module.counters();
  std::uint64_t before = loaded.runtime_signature;
  auto outcome = kel::host::call_module(module, challenge.record, std::string(argv[2]),
                                        kel::metering::kAmpleBudget);
  if (outcome.error) {
    std::fprintf(stderr, "call failed: %s\n", outcome.error->c_str());
    return 1;
  }
  std::printf("%lld %llu %d %lld %llu\n",
              static_cast<long long>(kel::metering::kAmpleBudget - outcome.after.fuel_remaining),
              static_cast<unsigned long long>(outcome.after.runtime_signature ^ before), exported,
              static_cast<long long>(loaded.fuel_remaining),
              static_cast<unsigned long long>(loaded.runtime_signature));
  return 0;
}
