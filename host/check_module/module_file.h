// What a module's file says before anything of it runs: its dynamic symbols, read from the ELF
// file itself. Exports are the defined symbols of global or weak binding and default visibility,
// each with its kind, size and, for an object whose bytes the file holds (or a zero-filled one),
// the 64-bit value it starts with when the library is loaded. Imports are the undefined symbols.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kel::host::check {

struct ExportedSymbol {
  std::string name;
  bool function = false;
  bool object = false;
  std::uint64_t size = 0;
  // For an object of 8 bytes or more: the 64-bit value of its first 8 at load, when the file
  // fixes it (initialised data, or a zero-filled section). Absent when it is set at load by a
  // relocation or lies nowhere in the file's sections.
  std::optional<std::uint64_t> value_at_load;
};

struct ModuleFile {
  std::vector<ExportedSymbol> exports;
  std::vector<std::string> imports;

  const ExportedSymbol* find(const std::string& name) const;
};

// Reads the file at `path`: a 64-bit little-endian ELF shared object with a dynamic symbol
// table. Anything else (no such file, another format, a table that runs past the file) gives
// nullopt and one line in `error`.
std::optional<ModuleFile> read_module_file(const std::string& path, std::string& error);

} // namespace kel::host::check
