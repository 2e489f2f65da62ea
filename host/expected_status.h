// What is known of the instances of a batch beforehand: which are satisfiable and which are
// not, read from a file of `--expected FILE`. A timeout on an unsatisfiable instance is then
// nothing missed, and a "solved" one is an error.
//
// The file is CSV or JSON lines, told by its first line that is not blank ("{" begins JSON):
//
//   CSV         either two fields a record, KEY,STATUS, or a first record that names the
//               columns: "status" and "hash", "instance" (or "path"), or both, in any order,
//               other columns ignored (so a results table can be read as it is). Fields may be
//               quoted ("a,b.cnf", "" for a quote); spaces around a field are dropped.
//   JSON lines  one flat object a line with "status" and "hash", "instance" (or "path"), or
//               both; other members are ignored.
//
// A KEY of 64 hex digits is an instance's content hash (instance_hash.h); anything else is a
// path, which is relative to the folder the file is in and matches the instance it names
// however the instance is named on the command line ("a/../b.cnf", "./b.cnf" and "b.cnf" are one
// path; symbolic links are not resolved). STATUS is "sat" or "unsat", in any case; "unknown"
// lines are passed over. Blank lines are passed over.
//
// Refused, as one line "FILE:LINE: ...": a status other than these, a record without a key, a
// key that is given twice with different statuses (naming the other line), a line that is
// not such a record; "FILE: ..." when the file cannot be read or holds no status at all.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kel::host {

enum class Satisfiability { sat, unsat };

// "sat", "unsat".
const char* satisfiability_name(Satisfiability status);

class ExpectedStatuses {
public:
  // Adds the statuses of one file (several files may be read into one table); false with
  // `error` set, the table then incomplete.
  bool read_file(const std::string& path, std::string& error);

  struct Found {
    Satisfiability status;
    std::string where; // "FILE:LINE" of the entry
  };
  // The status of the instance with content hash `hash` (lower-case hex) read from `path`: by
  // its hash, else by its path (an empty path, as of a generated challenge, matches none); none
  // when the table holds neither. When both are held and
  // disagree, none, with `conflict` naming both entries.
  std::optional<Found> find(std::string_view hash, const std::string& path,
                            std::string& conflict) const;

private:
  bool add(std::map<std::string, Found>& table, const std::string& key, Satisfiability status,
           const std::string& where, std::string& error);

  std::map<std::string, Found> by_hash_;
  std::map<std::string, Found> by_path_; // absolute, in normal form
};

// `path` (relative to `base`, a folder, when it is relative; `base` relative to the current
// folder when it is) as an absolute path without ".", ".." or repeated slashes, worked out on
// the text alone.
std::string normal_absolute_path(const std::string& path, const std::string& base = "");

} // namespace kel::host
