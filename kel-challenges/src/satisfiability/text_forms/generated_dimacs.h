// The DIMACS text of a generated instance, written while it is drawn: the same bytes as
// write_dimacs(Challenge::generate_instance(seed, track), out, comment), holding neither the
// instance nor its tables (the writer's 1 MiB buffer is all it keeps). This is what
// `kel generate --format dimacs` writes, at the speed of the disk rather than of the heap.
//
// Construct the InstanceDraws first (instance_draws.h): that is where a track the generator
// refuses fails, before anything is written.
#pragma once

#include "kel-challenges/src/satisfiability/instance_draws.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace kel::satisfiability {

// Appends the text to `out`.
void write_generated_dimacs(const InstanceDraws& draws, std::string& out,
                            std::string_view comment = {});
// The same to a stream; false when the stream reports an error.
bool write_generated_dimacs(const InstanceDraws& draws, std::FILE* out,
                            std::string_view comment = {});

} // namespace kel::satisfiability
