// DIMACS CNF reader and writer. The reader walks the text once, line by line, so that every
// error can name its line; literals go straight into the clause being built.
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"

#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/read_stream.h"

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

// Splits one line into its words.
void split_words(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i]))
      ++i;
    std::size_t start = i;
    while (i < line.size() && !is_blank(line[i]))
      ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
}

bool parse_count(std::string_view word, std::uint64_t& out) {
  if (word.empty() || word[0] < '0' || word[0] > '9') return false;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size();
}

class Reader {
public:
  std::optional<Challenge> read(std::string_view text, std::string& error) {
    std::vector<std::string_view> words;
    std::size_t line = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view content = text.substr(pos, end - pos);
      pos = end + 1;
      ++line;
      last_line_ = line;

      std::size_t first = 0;
      while (first < content.size() && is_blank(content[first]))
        ++first;
      if (first == content.size()) continue;
      char lead = content[first];
      if (lead == 'c') continue;
      if (lead == '%') break;
      split_words(content, words);
      if (lead == 'p') {
        if (!header(words, line, error)) return std::nullopt;
        continue;
      }
      for (std::string_view word : words)
        if (!literal(word, line, error)) return std::nullopt;
    }
    return finish(error);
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
    clauses_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(clauses, 1u << 20)));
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
      open_.clear();
      return true;
    }
    std::uint64_t variable = static_cast<std::uint64_t>(negative ? -value : value);
    if (variable > num_variables_) {
      error = at_line(line, "literal " + forms::printable(word) + " is beyond the " +
                                std::to_string(num_variables_) + " variables of the header");
      return false;
    }
    if (open_.empty()) open_line_ = line;
    open_.push_back(static_cast<Literal>(value));
    return true;
  }

  std::optional<Challenge> finish(std::string& error) {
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

  Vec<Clause> clauses_;
  std::vector<Literal> open_;
  std::size_t open_line_ = 0;
  std::size_t header_line_ = 0;
  std::size_t last_line_ = 0;
  std::uint64_t num_variables_ = 0;
  std::uint64_t announced_clauses_ = 0;
};

template <typename Sink>
void write_text(const Challenge& challenge, std::string_view comment, Sink&& sink) {
  std::string chunk;
  if (!comment.empty()) {
    chunk += "c ";
    chunk += comment;
    chunk += '\n';
  }
  chunk += "p cnf " + std::to_string(challenge.num_variables) + " " +
           std::to_string(challenge.clauses.size()) + "\n";
  char number[16];
  for (const Clause& clause : challenge.clauses) {
    for (Literal l : clause) {
      auto [end, ec] = std::to_chars(number, number + sizeof number, l);
      chunk.append(number, end);
      chunk += ' ';
    }
    chunk += "0\n";
    if (chunk.size() >= (1 << 16)) {
      sink(chunk);
      chunk.clear();
    }
  }
  sink(chunk);
}

} // namespace

std::optional<Challenge> read_dimacs(std::string_view text, std::string& error) {
  return Reader().read(text, error);
}

std::optional<Challenge> read_dimacs(std::FILE* in, std::string& error) {
  std::string text;
  if (!forms::read_stream(in, text)) {
    error = "the input could not be read";
    return std::nullopt;
  }
  return read_dimacs(text, error);
}

void write_dimacs(const Challenge& challenge, std::string& out, std::string_view comment) {
  write_text(challenge, comment, [&](const std::string& chunk) { out += chunk; });
}

bool write_dimacs(const Challenge& challenge, std::FILE* out, std::string_view comment) {
  bool ok = true;
  write_text(challenge, comment, [&](const std::string& chunk) {
    if (ok && std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) ok = false;
  });
  return ok && std::fflush(out) == 0;
}

} // namespace kel::satisfiability
