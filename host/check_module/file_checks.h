// The checks of kel check-module that read the module's file alone: the seven exports of the host
// contract with their kinds, sizes and load values, the other exports, the imports.
#pragma once

#include "host/check_module/check_line.h"
#include "host/check_module/module_file.h"

#include <string>

namespace kel::host::check {

// Whether the file exports any of the seven names: one that exports none is no kel module.
bool exports_any_contract_name(const ModuleFile& file);

// entry_point and help functions, the five counters 8-byte objects with their load values in
// the file. When the host cannot drive the module (a name missing, or of the wrong kind), sets
// `undrivable` to the one line that says so.
Line check_exports(const ModuleFile& file, const std::string& path, std::string& undrivable);
// The exports beyond the seven, listed.
Line check_other_exports(const ModuleFile& file);
// No import of an allocator other than the host's __kel_* functions.
Line check_imports(const ModuleFile& file);

} // namespace kel::host::check
