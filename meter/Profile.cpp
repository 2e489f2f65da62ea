/*
 * Parses a profile's text into units, functions and run counts, and finds the unit that belongs to
 * a module. Profile::read strips each line and checks the header, then hands the words to a
 * Reader, which keeps the current unit and function between calls. Record order therefore matters:
 * a unit comes before its functions, and a function before its blocks and edges.
 */
#include "meter/Profile.h"

#include "runtime/include/kel/runtime/abi.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/MemoryBuffer.h"

using namespace llvm;

namespace kel::meter {
namespace {

// One record: its words, and what it belongs to.
class Reader {
public:
  explicit Reader(std::vector<UnitProfile>& units) : units_(units) {}

  // Takes one line's words; false and `error` when they are not a record.
  bool take(ArrayRef<StringRef> words, std::string& error) {
    const StringRef kind = words.front();
    if (kind == "unit" && words.size() == 2) {
      units_.push_back({words[1].str(), {}});
      // A new unit has no current function yet, and growing the vector may move the unit that the
      // old pointer led into.
      function_ = nullptr;
      return true;
    }
    if (kind == "function" && words.size() == 3) {
      if (units_.empty()) return fail(error, "a function outside every unit");
      std::uint64_t fingerprint = 0;
      // getAsInteger returns true on failure, which includes trailing characters and values too
      // large for the type.
      if (words[2].getAsInteger(16, fingerprint)) return fail(error, "a bad fingerprint");
      auto [it, fresh] = units_.back().functions.try_emplace(words[1].str());
      if (!fresh) return fail(error, "the function " + words[1].str() + " twice in its unit");
      it->second.fingerprint = fingerprint;
      function_ = &it->second;
      return true;
    }
    if (kind == "block" && words.size() == 3) {
      unsigned position = 0;
      std::uint64_t runs = 0;
      if (function_ == nullptr) return fail(error, "a block outside every function");
      if (words[1].getAsInteger(10, position) || words[2].getAsInteger(10, runs))
        return fail(error, "a bad block record");
      // A repeated position replaces the earlier count instead of adding to it.
      function_->blocks[position] = runs;
      return true;
    }
    if (kind == "edge" && words.size() == 4) {
      unsigned position = 0, successor = 0;
      std::uint64_t runs = 0;
      if (function_ == nullptr) return fail(error, "an edge outside every function");
      if (words[1].getAsInteger(10, position) || words[2].getAsInteger(10, successor) ||
          words[3].getAsInteger(10, runs))
        return fail(error, "a bad edge record");
      function_->edges[{position, successor}] = runs;
      return true;
    }
    return fail(error, "not a record: " + kind.str());
  }

private:
  static bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
  }

  std::vector<UnitProfile>& units_;
  // Points into a std::map node, so it stays valid while more functions join the same unit.
  FunctionProfile* function_ = nullptr;
};

} // namespace

bool Profile::read(StringRef path, Profile& profile, std::string& error) {
  ErrorOr<std::unique_ptr<MemoryBuffer>> buffer = MemoryBuffer::getFile(path, /*IsText=*/true);
  if (!buffer) {
    error = "cannot read the profile " + path.str() + ": " + buffer.getError().message();
    return false;
  }
  SmallVector<StringRef, 64> lines;
  (*buffer)->getBuffer().split(lines, '\n');
  Reader reader(profile.units_);
  const StringRef expected(kel::abi::kProfileHeader.data(), kel::abi::kProfileHeader.size());
  bool header = false;
  for (unsigned i = 0; i < lines.size(); ++i) {
    const StringRef line = lines[i].split('#').first.trim();
    if (line.empty()) continue;
    std::string what;
    if (!header) {
      header = line == expected;
      if (!header) what = "its first record is not \"" + expected.str() + "\"";
    } else {
      SmallVector<StringRef, 4> words;
      SplitString(line, words);
      // The result can be ignored because every failure leaves a non-empty text in `what`.
      reader.take(words, what);
    }
    if (!what.empty()) {
      error = path.str() + ":" + std::to_string(i + 1) + ": " + what;
      return false;
    }
  }
  // Reached without a header only when every line was blank or a comment.
  if (!header) {
    error = path.str() + ": not a profile (no \"" + expected.str() + "\" record)";
    return false;
  }
  return true;
}

const UnitProfile* Profile::unit_for(StringRef module_identifier) const {
  for (const UnitProfile& unit : units_) {
    const StringRef path = unit.path;
    if (module_identifier == path) return &unit;
    // Equal lengths were settled above, so the index cannot wrap. For path `src/a.cpp` (9) and
    // identifier `/w/src/a.cpp` (12) it is 2, a '/'; `/wsrc/a.cpp` has 'w' there and does not
    // match.
    if (module_identifier.endswith(path) &&
        module_identifier[module_identifier.size() - path.size() - 1] == '/')
      return &unit;
  }
  return nullptr;
}

} // namespace kel::meter
