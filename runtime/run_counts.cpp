// __kel_run_units, the one routine of the counting build (make profile): where the tables of its
// units are, for the trainer that reads them after its workloads. Compiled without the pass.
#include "kel-binary/include/kel/host.h"
#include "runtime/include/kel/runtime/abi.h"

using kel::abi::RunUnit;

static_assert(kel::abi::kRunUnitsSection == "kel_meter_runs", "the bounds below name the section");

extern "C" {
// The linker's bounds of the section.
extern const RunUnit* const __start_kel_meter_runs[] __attribute__((visibility("hidden")));
extern const RunUnit* const __stop_kel_meter_runs[] __attribute__((visibility("hidden")));

KEL_EXPORT void __kel_run_units(const RunUnit* const** begin,
                                const RunUnit* const** end) __asm__(KEL_ABI_RUN_UNITS);

void __kel_run_units(const RunUnit* const** begin, const RunUnit* const** end) {
  *begin = __start_kel_meter_runs;
  *end = __stop_kel_meter_runs;
}
}
