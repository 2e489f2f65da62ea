/*
 * Judges a module from its dynamic symbols alone and turns each result into a Line. check_exports
 * works in two stages: first each contract name must be present with the right kind and size, and
 * only then are the load values compared. Exports and imports both come from a ModuleFile filled
 * beforehand, so no module code runs here.
 */
#include "host/check_module/file_checks.h"

#include <regex>
#include <vector>

namespace kel::host::check {
namespace {

const char* const kContractFunctions[] = {"entry_point", "help"};
const char* const kContractCounters[] = {"__fuel_remaining", "__runtime_signature",
                                         "__total_memory_usage", "__curr_memory_usage",
                                         "__max_memory_usage"};

bool is_contract_name(const std::string& name) {
  for (const char* contract : kContractFunctions)
    if (name == contract) return true;
  for (const char* contract : kContractCounters)
    if (name == contract) return true;
  return false;
}

// Imports that would allocate behind the metered allocator's back.
bool untracked_allocator(const std::string& name) {
  // The whole name must match, with an optional suffix after @: free and malloc@V match,
  // freeaddrinfo does not. _Zn and _Zd followed by these letters are the mangled C++ operators new
  // and delete, with their array forms. The pattern is built once, on the first call.
  static const std::regex pattern("(malloc|calloc|realloc|reallocarray|free|aligned_alloc|"
                                  "posix_memalign|memalign|valloc|pvalloc|strdup|strndup|"
                                  "_Zn[wa].*|_Zd[la].*)(@.*)?");
  return std::regex_match(name, pattern);
}

} // namespace

bool exports_any_contract_name(const ModuleFile& file) {
  for (const ExportedSymbol& symbol : file.exports)
    if (is_contract_name(symbol.name)) return true;
  return false;
}

Line check_exports(const ModuleFile& file, const std::string& path, std::string& undrivable) {
  std::vector<std::string> problems;
  std::vector<std::string> absent;
  for (const char* name : kContractFunctions) {
    const ExportedSymbol* symbol = file.find(name);
    if (symbol == nullptr)
      absent.push_back(name);
    else if (!symbol->function)
      problems.push_back(std::string(name) + " is not a function");
  }
  for (const char* name : kContractCounters) {
    const ExportedSymbol* symbol = file.find(name);
    if (symbol == nullptr)
      absent.push_back(name);
    else if (!symbol->object || symbol->size != 8)
      problems.push_back(
          std::string(name) + " is not an 8-byte object (" +
          (symbol->function ? "a function" : std::to_string(symbol->size) + " bytes") + ")");
  }
  // A missing or wrongly shaped name ends the check here, because the value lambda below
  // dereferences what find returns. undrivable gets the missing names, or else the first problem,
  // while the returned line lists both kinds.
  if (!absent.empty() || !problems.empty()) {
    undrivable = "module " + path +
                 (absent.empty() ? ": " + problems.front() : " does not export " + joined(absent));
    if (!absent.empty()) problems.insert(problems.begin(), "missing " + joined(absent));
    return fail(joined(problems));
  }
  // The load values the file fixes.
  auto value = [&](const char* name) { return file.find(name)->value_at_load; };
  // An empty optional compares unequal to a number, so a value the file does not fix fails here as
  // well as a wrong one. undrivable stays untouched from here on.
  if (value("__fuel_remaining") != std::uint64_t{10000})
    problems.push_back("__fuel_remaining is not 10000 at load");
  for (const char* name : {"__total_memory_usage", "__curr_memory_usage", "__max_memory_usage"})
    if (value(name) != std::uint64_t{0})
      problems.push_back(std::string(name) + " is not 0 at load");
  // Any value will do, 0 included: the test is whether the optional holds one, and the message at
  // the end relies on that when it dereferences it.
  if (!value("__runtime_signature"))
    problems.push_back("__runtime_signature is not fixed in the file");
  if (!problems.empty()) return fail(joined(problems));
  return ok("entry_point and help are functions; __fuel_remaining (10000 at load), "
            "__runtime_signature (" +
            std::to_string(*value("__runtime_signature")) +
            ") and the three memory counters (0) are 8-byte objects whose load values the file "
            "fixes");
}

Line check_other_exports(const ModuleFile& file) {
  std::vector<std::string> others;
  for (const ExportedSymbol& symbol : file.exports)
    if (!is_contract_name(symbol.name)) others.push_back(symbol.name);
  // Extra exports are reported but never fail the check.
  return ok(others.empty() ? "none" : joined(others));
}

Line check_imports(const ModuleFile& file) {
  std::vector<std::string> untracked;
  for (const std::string& name : file.imports)
    if (untracked_allocator(name)) untracked.push_back(name);
  if (!untracked.empty())
    return fail("imports an allocator the memory counters do not see: " + joined(untracked));
  return ok("allocates through the host's __kel_* functions only");
}

} // namespace kel::host::check
