// The Challenge keyed record. The reader consumes the JSON reader's events directly, building
// each clause in one exact block, so a record of millions of clauses never becomes a tree.
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/read_stream.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace kel::satisfiability {

namespace {

constexpr std::string_view seed_expectation = "a string of 64 hexadecimal digits";
constexpr std::string_view u64_expectation = "u64";
constexpr std::string_view i32_expectation = "i32";
constexpr std::string_view clauses_expectation = "a sequence of clauses";
constexpr std::string_view clause_expectation = "a clause (a sequence of literals)";

enum class Field { none, seed, num_variables, clauses };

class ChallengeReader final : public json::Handler {
public:
  Seed seed{};
  std::uint64_t num_variables = 0;
  Vec<Clause> clauses;

  const char* on_null() override { return refuse("null"); }
  const char* on_bool(bool b) override { return refuse(forms::describe_bool(b)); }

  const char* on_number(const json::Number& n) override {
    if (level_ == 3) {
      std::int64_t v;
      if (!n.to_i64(v) || v < INT32_MIN || v > INT32_MAX) {
        if (!n.integral) return refuse(forms::describe_number(n));
        return invalid_value(forms::describe_number(n), i32_expectation);
      }
      literals_.push_back(static_cast<Literal>(v));
      return nullptr;
    }
    if (level_ == 1 && field_ == Field::num_variables) {
      if (!n.to_u64(num_variables)) {
        if (!n.integral) return refuse(forms::describe_number(n));
        return invalid_value(forms::describe_number(n), u64_expectation);
      }
      return nullptr;
    }
    return refuse(forms::describe_number(n));
  }

  const char* on_string(std::string_view s) override {
    if (level_ == 1 && field_ == Field::seed) {
      std::string why;
      std::optional<Seed> parsed = parse_seed_hex(s, why);
      if (!parsed) {
        message_ = "invalid value: " + forms::describe_string(s) + ", expected " +
                   std::string(seed_expectation) + " (" + why + ")";
        return message_.c_str();
      }
      seed = *parsed;
      return nullptr;
    }
    return refuse(forms::describe_string(s));
  }

  const char* on_begin_list() override {
    if (level_ == 1 && field_ == Field::clauses) {
      level_ = 2;
      return nullptr;
    }
    if (level_ == 2) {
      level_ = 3;
      literals_.clear();
      return nullptr;
    }
    return refuse("sequence");
  }

  const char* on_end_list() override {
    if (level_ == 3) {
      clauses.push(Clause::from(literals_.data(), literals_.size()));
      level_ = 2;
    } else {
      level_ = 1; // the clause list is complete
    }
    return nullptr;
  }

  const char* on_begin_object() override {
    if (level_ == 0) {
      level_ = 1;
      return nullptr;
    }
    return refuse("map");
  }

  const char* on_key(std::string_view key) override {
    Field f = key == "seed"            ? Field::seed
              : key == "num_variables" ? Field::num_variables
              : key == "clauses"       ? Field::clauses
                                       : Field::none;
    if (f == Field::none) {
      message_ = "unknown field `" + forms::printable(key) + "`, expected a " +
                 std::string(key_expectation) + ": one of `seed`, `num_variables`, `clauses`";
      return message_.c_str();
    }
    bool& seen = seen_[static_cast<int>(f)];
    if (seen) {
      message_ = "duplicate field `" + forms::printable(key) + "`";
      return message_.c_str();
    }
    seen = true;
    field_ = f;
    return nullptr;
  }

  const char* on_end_object() override {
    static constexpr const char* names[] = {"", "seed", "num_variables", "clauses"};
    for (int f = 1; f <= 3; ++f) {
      if (!seen_[f]) {
        message_ = std::string("missing field `") + names[f] + "`";
        return message_.c_str();
      }
    }
    level_ = 0;
    return nullptr;
  }

private:
  // A value of the wrong kind where the current position expects something else.
  const char* refuse(std::string_view what) {
    message_ = forms::invalid_type(what, expectation());
    return message_.c_str();
  }
  const char* invalid_value(std::string_view what, std::string_view expectation) {
    message_ = "invalid value: " + std::string(what) + ", expected " + std::string(expectation);
    return message_.c_str();
  }
  std::string_view expectation() const {
    switch (level_) {
    case 0:
      return challenge_expectation;
    case 2:
      return clause_expectation;
    case 3:
      return i32_expectation;
    default:
      break;
    }
    switch (field_) {
    case Field::seed:
      return seed_expectation;
    case Field::num_variables:
      return u64_expectation;
    default:
      return clauses_expectation;
    }
  }

  int level_ = 0; // 0 outside, 1 in the record, 2 in the clause list, 3 in a clause
  Field field_ = Field::none;
  bool seen_[4] = {};
  std::vector<Literal> literals_;
  std::string message_;
};

// Appends the record in pieces through `flush`, which takes each full chunk.
template <typename Sink> void write_record(const Challenge& challenge, Sink&& sink) {
  std::string chunk;
  chunk.reserve(1 << 16);
  chunk += "{\"seed\":\"" + format_seed_hex(challenge.seed) +
           "\",\"num_variables\":" + std::to_string(challenge.num_variables) + ",\"clauses\":[";
  char digits[16];
  bool first_clause = true;
  for (const Clause& clause : challenge.clauses) {
    if (!first_clause) chunk += ',';
    first_clause = false;
    chunk += '[';
    bool first = true;
    for (Literal l : clause) {
      if (!first) chunk += ',';
      first = false;
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, l);
      (void)ec;
      chunk.append(digits, end);
    }
    chunk += ']';
    if (chunk.size() >= (1 << 16) - 256) {
      sink(chunk);
      chunk.clear();
    }
  }
  chunk += "]}";
  sink(chunk);
}

} // namespace

std::optional<Challenge> read_challenge_record(std::string_view json, std::string& error) {
  ChallengeReader reader;
  json::ParseError parse_error;
  if (!json::read(json, reader, parse_error)) {
    error = "invalid Challenge record: " + forms::located(parse_error);
    return std::nullopt;
  }
  return Challenge{std::move(reader.clauses), reader.seed, reader.num_variables};
}

std::optional<Challenge> read_challenge_record(std::FILE* in, std::string& error) {
  std::string text;
  if (!forms::read_stream(in, text)) {
    error = "invalid Challenge record: the stream could not be read";
    return std::nullopt;
  }
  return read_challenge_record(text, error);
}

void write_challenge_record(const Challenge& challenge, std::string& out) {
  out.reserve(out.size() + 128 + challenge.clauses.size() * 24);
  write_record(challenge, [&](const std::string& chunk) { out += chunk; });
}

bool write_challenge_record(const Challenge& challenge, std::FILE* out) {
  bool ok = true;
  write_record(challenge, [&](const std::string& chunk) {
    if (ok && std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) ok = false;
  });
  return ok && std::fflush(out) == 0;
}

} // namespace kel::satisfiability
