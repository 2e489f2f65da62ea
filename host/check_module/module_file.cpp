/*
 * Reads the dynamic symbol table of an ELF shared object and sorts its symbols into exports and
 * imports. read_module_file maps the file, then checks the ELF header, the section headers and the
 * symbol table in that order, each step relying on what the one before has proved. It copies names
 * and values out, so the ModuleFile it returns does not depend on the mapping, which ends with the
 * function. The first failed step sets error and gives nullopt.
 */
#include "host/check_module/module_file.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kel::host::check {

// A linear search for the first export of that name. The pointer leads into exports and lasts only
// while that vector is unchanged.
const ExportedSymbol* ModuleFile::find(const std::string& name) const {
  for (const ExportedSymbol& symbol : exports)
    if (symbol.name == name) return &symbol;
  return nullptr;
}

namespace {

// The file, mapped read-only, with every read bounds-checked: a damaged or hostile file gives an
// error, never a read past its end.
class MappedFile {
public:
  bool open(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
      error = "not a regular file";
      ok = false;
    }
    // mmap refuses a length of 0, so an empty file opens with size_ 0 and the first read then
    // fails.
    if (ok && info.st_size > 0) {
      size_ = static_cast<std::size_t>(info.st_size);
      // The mapping outlives the descriptor, which is closed below whether or not this succeeds.
      void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) {
        error = std::strerror(errno);
        size_ = 0;
        ok = false;
      } else {
        data_ = static_cast<const unsigned char*>(p);
      }
    }
    ::close(fd);
    return ok;
  }
  ~MappedFile() {
    if (data_ != nullptr) munmap(const_cast<unsigned char*>(data_), size_);
  }

  bool holds(std::uint64_t offset, std::uint64_t length) const {
    // Written as a subtraction because offset + length could wrap round. With size_ 100, offset 96
    // and length 8, the test 8 <= 4 is false and the range is refused.
    return offset <= size_ && length <= size_ - offset;
  }
  template <typename T> bool read(std::uint64_t offset, T& out) const {
    if (!holds(offset, sizeof(T))) return false;
    std::memcpy(&out, data_ + offset, sizeof(T));
    return true;
  }
  // The NUL-terminated string at `offset` within [begin, begin + length).
  bool read_string(std::uint64_t begin, std::uint64_t length, std::uint64_t offset,
                   std::string& out) const {
    if (!holds(begin, length) || offset >= length) return false;
    const auto* start = reinterpret_cast<const char*>(data_ + begin + offset);
    const void* end = std::memchr(start, 0, length - offset);
    if (end == nullptr) return false;
    out.assign(start, static_cast<const char*>(end));
    return true;
  }

private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// The value an 8-byte object at `address` has when the library is loaded, when the file fixes it.
std::optional<std::uint64_t> value_at_load(const MappedFile& file,
                                           const std::vector<Elf64_Shdr>& sections,
                                           std::uint64_t address) {
  for (const Elf64_Shdr& s : sections) {
    // sh_size < 8 comes before sh_size - 8 so that the unsigned subtraction cannot wrap. In a
    // section at 0x4000 of 24 bytes, 0x4010 is the last address accepted: 16 <= 16.
    if ((s.sh_flags & SHF_ALLOC) == 0 || address < s.sh_addr || s.sh_size < 8 ||
        address - s.sh_addr > s.sh_size - 8)
      continue;
    // Such a section takes no bytes in the file and starts out as zeros.
    if (s.sh_type == SHT_NOBITS) return 0;
    std::uint64_t value = 0;
    if (s.sh_type != SHT_PROGBITS || !file.read(s.sh_offset + (address - s.sh_addr), value))
      return std::nullopt;
    return value;
  }
  return std::nullopt;
}

} // namespace

std::optional<ModuleFile> read_module_file(const std::string& path, std::string& error) {
  MappedFile file;
  std::string why;
  if (!file.open(path, why)) {
    error = "cannot read " + path + ": " + why;
    return std::nullopt;
  }
  Elf64_Ehdr header{};
  if (!file.read(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    error = path + " is not an ELF file";
    return std::nullopt;
  }
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_type != ET_DYN) {
    error = path + " is not a 64-bit little-endian ELF shared object";
    return std::nullopt;
  }
  const auto damaged = [&](const char* what) {
    error = path + " is damaged: " + what;
    return std::nullopt;
  };
  // The table is indexed by sizeof(Elf64_Shdr), so the file's entry size must equal it. With this
  // range proved, the loop below can ignore the result of its reads.
  if (header.e_shentsize != sizeof(Elf64_Shdr) ||
      !file.holds(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr)))
    return damaged("its section headers lie outside the file");
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i)
    file.read(header.e_shoff + i * sizeof(Elf64_Shdr), sections[i]);

  const Elf64_Shdr* dynsym = nullptr;
  for (const Elf64_Shdr& s : sections)
    if (s.sh_type == SHT_DYNSYM) dynsym = &s;
  if (dynsym == nullptr) {
    error = path + " has no dynamic symbol table";
    return std::nullopt;
  }
  if (dynsym->sh_link >= sections.size() || dynsym->sh_entsize != sizeof(Elf64_Sym) ||
      !file.holds(dynsym->sh_offset, dynsym->sh_size))
    return damaged("its dynamic symbol table lies outside the file");
  const Elf64_Shdr& strings = sections[dynsym->sh_link];

  ModuleFile module;
  const std::uint64_t count = dynsym->sh_size / sizeof(Elf64_Sym);
  // Entry 0 of an ELF symbol table is reserved and names nothing.
  for (std::uint64_t i = 1; i < count; ++i) {
    Elf64_Sym symbol{};
    file.read(dynsym->sh_offset + i * sizeof(Elf64_Sym), symbol);
    std::string name;
    // Names are read before any filtering, so one bad name, even of a local symbol, refuses the
    // whole file.
    if (!file.read_string(strings.sh_offset, strings.sh_size, symbol.st_name, name))
      return damaged("a symbol's name lies outside its string table");
    const unsigned char binding = ELF64_ST_BIND(symbol.st_info);
    const unsigned char type = ELF64_ST_TYPE(symbol.st_info);
    if (name.empty() || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
    if (symbol.st_shndx == SHN_UNDEF) {
      module.imports.push_back(name);
      continue;
    }
    if (ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT) continue;
    ExportedSymbol exported;
    exported.name = name;
    exported.function = type == STT_FUNC || type == STT_GNU_IFUNC;
    exported.object = type == STT_OBJECT;
    exported.size = symbol.st_size;
    // value_at_load reads 8 bytes, so a smaller object is left without a value.
    if (exported.object && exported.size >= 8)
      exported.value_at_load = value_at_load(file, sections, symbol.st_value);
    module.exports.push_back(exported);
  }
  return module;
}

} // namespace kel::host::check
