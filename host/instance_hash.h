// The content hash that names an instance in the rows of a batch, whatever its file is called,
// how it is compressed or how its text is spaced: the SHA-256 of its clauses in this normal form
//
//   each clause in file order as one line: its literals in order, in decimal (a minus sign for a
//   negative literal, no plus sign, no leading zeros), each followed by one space, then "0\n";
//   an empty clause is the line "0\n";
//   nothing else: no comments, no "p cnf" header, no "%" end marker.
//
// These are exactly the clause lines of kel's own DIMACS writer (`kel generate --format
// dimacs`), so for a file kel wrote the hash is `sed '/^[cp]/d' FILE | sha256sum`. The header
// does not enter the hash: two files that differ only in the variable count they announce have
// the same hash. A generated challenge is named the same way, by its clauses.
#pragma once

#include "host/sha256.h"
#include "kel-challenges/src/satisfiability/challenge.h"
#include "kel-challenges/src/satisfiability/text_forms/text_writer.h"

#include <cstddef>
#include <string>

namespace kel::host {

// Takes the clauses one at a time, as a reader completes them, and holds at most a small buffer
// of their text.
class InstanceHasher {
public:
  InstanceHasher() = default;

  void add_clause(const satisfiability::Literal* literals, std::size_t count);
  // The 64 lower-case hex digits of the hash of every clause added; the hasher is then spent.
  std::string finish();

private:
  Sha256 sha_;
  std::string pending_; // full buffers of clause lines the writer has handed over
  satisfiability::forms::TextWriter writer_{pending_};
};

// The hash of a challenge's clauses (read from a file or generated), in the order it holds them.
std::string instance_hash(const satisfiability::Challenge& challenge);

} // namespace kel::host
