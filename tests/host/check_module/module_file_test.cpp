// Reading a module's file, as kel check-module does before anything of the module runs: the
// dynamic symbols of a real module, and a damaged or foreign file refused with one line, never a
// read past its end, however the file is cut or its tables point.
#include "host/check_module/module_file.h"
#include "tests/host/kel_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace kel::host::check {
namespace {

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The module's bytes with `change` made to them, in a file of their own.
std::string changed_copy(const std::string& name, const std::function<void(std::string&)>& change) {
  std::string bytes = bytes_of(KEL_METERED_MODULE);
  change(bytes);
  return test::temp_file(name, bytes);
}

template <typename T> T& at(std::string& bytes, std::size_t offset) {
  return *reinterpret_cast<T*>(bytes.data() + offset);
}
Elf64_Ehdr& header(std::string& bytes) {
  return at<Elf64_Ehdr>(bytes, 0);
}
Elf64_Shdr& section(std::string& bytes, std::size_t i) {
  return at<Elf64_Shdr>(bytes, header(bytes).e_shoff + i * sizeof(Elf64_Shdr));
}
std::size_t dynsym_index(std::string& bytes) {
  for (std::size_t i = 0; i < header(bytes).e_shnum; ++i)
    if (section(bytes, i).sh_type == SHT_DYNSYM) return i;
  ADD_FAILURE() << "no .dynsym";
  return 0;
}

TEST(ModuleFile, GivesTheExportsWithTheirKindsAndLoadValuesAndTheImports) {
  std::string error;
  std::optional<ModuleFile> file = read_module_file(KEL_METERED_MODULE, error);
  ASSERT_TRUE(file) << error;
  const ExportedSymbol* entry = file->find("entry_point");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->function);
  const ExportedSymbol* fuel = file->find("__fuel_remaining");
  ASSERT_NE(fuel, nullptr);
  EXPECT_TRUE(fuel->object);
  EXPECT_EQ(fuel->value_at_load, std::uint64_t{10000});
  // A zero-filled counter has its value too.
  ASSERT_NE(file->find("__curr_memory_usage"), nullptr);
  EXPECT_EQ(file->find("__curr_memory_usage")->value_at_load, std::uint64_t{0});
  EXPECT_EQ(file->find("kel_commit"), nullptr); // hidden symbols are no exports
  EXPECT_NE(std::find(file->imports.begin(), file->imports.end(), "__kel_alloc"),
            file->imports.end());
}

TEST(ModuleFile, ADamagedOrForeignFileIsRefusedWithOneLine) {
  struct Damage {
    const char* name;
    std::function<void(std::string&)> change;
    const char* error;
  };
  const Damage damages[] = {
      {"empty", [](std::string& b) { b.clear(); }, "is not an ELF file"},
      {"cut_in_the_header", [](std::string& b) { b.resize(40); }, "is not an ELF file"},
      {"32_bit", [](std::string& b) { header(b).e_ident[EI_CLASS] = ELFCLASS32; },
       "is not a 64-bit little-endian ELF shared object"},
      {"an_executable", [](std::string& b) { header(b).e_type = ET_EXEC; },
       "is not a 64-bit little-endian ELF shared object"},
      {"section_headers_beyond_the_end", [](std::string& b) { header(b).e_shoff = b.size() - 8; },
       "is damaged: its section headers lie outside the file"},
      {"cut_before_the_section_headers", [](std::string& b) { b.resize(b.size() / 2); },
       "is damaged: its section headers lie outside the file"},
      {"symbol_table_beyond_the_end",
       [](std::string& b) { section(b, dynsym_index(b)).sh_offset = 1ull << 62; },
       "is damaged: its dynamic symbol table lies outside the file"},
      {"string_table_of_no_section",
       [](std::string& b) { section(b, dynsym_index(b)).sh_link = 0xffff; },
       "is damaged: its dynamic symbol table lies outside the file"},
      {"a_name_beyond_its_table",
       [](std::string& b) {
         const Elf64_Shdr& table = section(b, dynsym_index(b));
         at<Elf64_Sym>(b, table.sh_offset + sizeof(Elf64_Sym)).st_name = 0xfffffff0;
       },
       "is damaged: a symbol's name lies outside its string table"},
      {"no_symbol_table",
       [](std::string& b) { section(b, dynsym_index(b)).sh_type = SHT_PROGBITS; },
       "has no dynamic symbol table"},
  };
  for (const Damage& d : damages) {
    const std::string path = changed_copy(d.name, d.change);
    std::string error;
    EXPECT_FALSE(read_module_file(path, error)) << d.name;
    EXPECT_EQ(error, path + " " + d.error) << d.name;
  }
  std::string error;
  EXPECT_FALSE(read_module_file(test::temp_dir(), error));
  EXPECT_EQ(error, "cannot read " + test::temp_dir() + ": not a regular file");
}

// Every cut of the file either reads or gives an error; none reads past the end (the sanitizer
// builds would see it).
TEST(ModuleFile, NoCutOfTheFileIsReadPastItsEnd) {
  const std::string whole = bytes_of(KEL_METERED_MODULE);
  for (std::size_t parts = 1; parts <= 64; ++parts) {
    const std::string path = test::temp_file("cut", whole.substr(0, whole.size() * parts / 64));
    std::string error;
    std::optional<ModuleFile> file = read_module_file(path, error);
    EXPECT_TRUE(file || !error.empty()) << parts;
  }
}

} // namespace
} // namespace kel::host::check
