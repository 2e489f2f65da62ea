#include "host/instance_hash.h"

#include "kel-challenges/src/satisfiability/text_forms/dimacs_lines.h"

namespace kel::host {

void InstanceHasher::add_clause(const satisfiability::Literal* literals, std::size_t count) {
  // The DIMACS writer's own clause line is the normal form; the writer hands over its buffer
  // when it is full, and that is when it is hashed.
  satisfiability::forms::put_dimacs_clause(writer_, literals, count);
  if (!pending_.empty()) {
    sha_.update(pending_);
    pending_.clear();
  }
}

std::string InstanceHasher::finish() {
  writer_.finish();
  sha_.update(pending_);
  pending_.clear();
  return hex_digest(sha_.finish());
}

std::string instance_hash(const satisfiability::Challenge& challenge) {
  InstanceHasher hasher;
  for (const satisfiability::Clause& clause : challenge.clauses)
    hasher.add_clause(clause.data(), clause.size());
  return hasher.finish();
}

} // namespace kel::host
