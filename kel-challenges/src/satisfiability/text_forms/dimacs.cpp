// DIMACS CNF reader and writer. The reader walks the text once, line by line, so that every
// error can name its line; literals go straight into the clause being built.
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"

#include "kel-challenges/src/satisfiability/text_forms/dimacs_lines.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

namespace kel::satisfiability {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string at_line(std::size_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

std::string quoted(std::string_view word) {
  return "'" + forms::printable(word) + "'";
}

bool parse_count(std::string_view word, std::uint64_t& out) {
  if (word.empty() || word[0] < '0' || word[0] > '9') return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size();
}

// Takes the text in pieces as they arrive, byte by byte, and holds no more of it than the word
// it is in (at most kMaxTokenBytes): lines of any length cost nothing, comments are skipped
// unread.
class Reader {
public:
  explicit Reader(ReadBudget* budget) : budget_(budget) {}

  // The next piece of the text. False on an error (then `error` is set and reading stops) or
  // when the clauses have ended ('%'): the rest of the input is not needed.
  bool feed(std::string_view piece, std::string& error) {
    for (char c : piece) {
      if (mode_ == Mode::ended) return false;
      last_line_ = line_;
      if (c == '\n') {
        if (!end_word(error) || !end_line(error)) return false;
        ++line_;
        mode_ = Mode::line_start;
        continue;
      }
      switch (mode_) {
      case Mode::line_start:
        if (is_blank(c)) break;
        if (c == 'c') {
          mode_ = Mode::comment;
          break;
        }
        if (c == '%') {
          mode_ = Mode::ended;
          return false;
        }
        header_line_now_ = c == 'p';
        header_words_.clear();
        mode_ = Mode::words;
        [[fallthrough]];
      case Mode::words:
        if (is_blank(c)) {
          if (!end_word(error)) return false;
        } else if (word_.size() == kMaxTokenBytes) {
          error = at_line(line_, "a word longer than " + std::to_string(kMaxTokenBytes) +
                                     " bytes: " + quoted(word_));
          return false;
        } else {
          word_ += c;
        }
        break;
      case Mode::comment:
      case Mode::ended:
        break;
      }
    }
    return true;
  }

  std::optional<Challenge> finish(std::string& error) {
    if (mode_ != Mode::ended && (!end_word(error) || !end_line(error))) return std::nullopt;
    return complete(error);
  }

private:
  bool header(const std::vector<std::string_view>& words, std::size_t line, std::string& error) {
    if (header_line_ != 0) {
      error = at_line(line, "a second 'p cnf' header (the first is on line " +
                                std::to_string(header_line_) + ")");
      return false;
    }
    std::uint64_t variables = 0, clauses = 0;
    if (words.size() != 4 || words[0] != "p" || words[1] != "cnf" ||
        !parse_count(words[2], variables) || !parse_count(words[3], clauses)) {
      error = at_line(line, "malformed header (expected 'p cnf VARIABLES CLAUSES')");
      return false;
    }
    if (variables >= (std::uint64_t{1} << 63)) {
      error = at_line(line, "the header's variable count " + std::to_string(variables) +
                                " is too large (below 2^63)");
      return false;
    }
    header_line_ = line;
    num_variables_ = variables;
    announced_clauses_ = clauses;
    // The reservation is bounded by the text itself: a header may promise anything.
    std::uint64_t reserved = std::min<std::uint64_t>(clauses, 1u << 20);
    if (budget_ != nullptr) reserved = std::min(reserved, budget_->max_bytes / 2 / sizeof(Clause));
    clauses_.reserve(static_cast<std::size_t>(reserved));
    return true;
  }

  bool literal(std::string_view word, std::size_t line, std::string& error) {
    std::int64_t value = 0;
    std::string_view digits = word;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    if (digits.empty() || digits[0] < '0' || digits[0] > '9') {
      error = at_line(line, quoted(word) + " is not a number");
      return false;
    }
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (end != word.data() + word.size()) {
      error = at_line(line, quoted(word) + " is not a number");
      return false;
    }
    if (header_line_ == 0) {
      error = at_line(line, "a clause before the 'p cnf' header");
      return false;
    }
    if (ec == std::errc::result_out_of_range || value < -std::numeric_limits<Literal>::max() ||
        value > std::numeric_limits<Literal>::max()) {
      error = at_line(line, "literal " + forms::printable(word) + " is outside the 32-bit range");
      return false;
    }
    if (value == 0) {
      clauses_.push(Clause::from(open_.data(), open_.size()));
      literals_ += open_.size();
      open_.clear();
      return within_budget(error);
    }
    std::uint64_t variable = static_cast<std::uint64_t>(negative ? -value : value);
    if (variable > num_variables_) {
      error = at_line(line, "literal " + forms::printable(word) + " is beyond the " +
                                std::to_string(num_variables_) + " variables of the header");
      return false;
    }
    if (open_.empty()) open_line_ = line;
    open_.push_back(static_cast<Literal>(value));
    return open_.size() % 4096 != 0 || within_budget(error);
  }

  // What the reader holds: the clause list's capacity and the literals of its clauses and of the
  // clause still open (the word being read is at most kMaxTokenBytes besides).
  bool within_budget(std::string& error) {
    if (budget_ == nullptr) return true;
    const std::uint64_t held =
        clauses_.capacity() * sizeof(Clause) + (literals_ + open_.capacity()) * sizeof(Literal);
    if (held <= budget_->max_bytes) return true;
    budget_->exhausted = true;
    error = at_line(line_, "holding the challenge read so far would take more than " +
                               std::to_string(budget_->max_bytes) + " bytes");
    return false;
  }

  enum class Mode { line_start, words, comment, ended };

  // The word just ended: a header word is kept for the end of its line, any other is a literal.
  bool end_word(std::string& error) {
    if (word_.empty()) return true;
    bool ok = true;
    if (!header_line_now_) {
      ok = literal(word_, line_, error);
    } else if (header_words_.size() < 5) {
      header_words_.push_back(word_); // a fifth word already makes the header malformed
    }
    word_.clear();
    return ok;
  }

  bool end_line(std::string& error) {
    if (mode_ != Mode::words || !header_line_now_) return true;
    std::vector<std::string_view> words(header_words_.begin(), header_words_.end());
    return header(words, line_, error);
  }

  std::optional<Challenge> complete(std::string& error) {
    if (header_line_ == 0) {
      error = at_line(std::max<std::size_t>(last_line_, 1),
                      "the input ended before the 'p cnf' header");
      return std::nullopt;
    }
    if (!open_.empty()) {
      error = at_line(last_line_, "the clause begun on line " + std::to_string(open_line_) +
                                      " is not ended by 0");
      return std::nullopt;
    }
    if (clauses_.size() != announced_clauses_) {
      error = at_line(header_line_, "the header announces " + std::to_string(announced_clauses_) +
                                        " clauses but the input holds " +
                                        std::to_string(clauses_.size()));
      return std::nullopt;
    }
    return Challenge{std::move(clauses_), Seed{}, num_variables_};
  }

  ReadBudget* budget_;
  Mode mode_ = Mode::line_start;
  std::size_t line_ = 1;
  bool header_line_now_ = false;
  std::string word_;
  std::vector<std::string> header_words_;
  std::uint64_t literals_ = 0;
  Vec<Clause> clauses_;
  std::vector<Literal> open_;
  std::size_t open_line_ = 0;
  std::size_t header_line_ = 0;
  std::size_t last_line_ = 0;
  std::uint64_t num_variables_ = 0;
  std::uint64_t announced_clauses_ = 0;
};

void write_text(const Challenge& challenge, std::string_view comment, forms::TextWriter& out) {
  forms::put_dimacs_header(out, comment, challenge.num_variables, challenge.clauses.size());
  for (const Clause& clause : challenge.clauses)
    forms::put_dimacs_clause(out, clause.data(), clause.size());
}

} // namespace

std::optional<Challenge> read_dimacs(std::string_view text, std::string& error) {
  Reader reader(nullptr);
  if (!reader.feed(text, error) && !error.empty()) return std::nullopt;
  return reader.finish(error);
}

std::optional<Challenge> read_dimacs(std::FILE* in, std::string& error, ReadBudget* budget) {
  Reader reader(budget);
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (!reader.feed(std::string_view(buffer, n), error)) {
      if (!error.empty()) return std::nullopt;
      return reader.finish(error); // the clauses have ended: the rest is not read
    }
  }
  if (std::ferror(in)) {
    error = "the input could not be read";
    return std::nullopt;
  }
  return reader.finish(error);
}

void write_dimacs(const Challenge& challenge, std::string& out, std::string_view comment) {
  forms::TextWriter writer(out);
  write_text(challenge, comment, writer);
  writer.finish();
}

bool write_dimacs(const Challenge& challenge, std::FILE* out, std::string_view comment) {
  forms::TextWriter writer(out);
  write_text(challenge, comment, writer);
  return writer.finish();
}

} // namespace kel::satisfiability
