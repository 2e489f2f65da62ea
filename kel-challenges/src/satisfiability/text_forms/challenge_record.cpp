// The Challenge keyed record. The reader consumes the JSON reader's events directly, building
// each clause in one exact block, so a record of millions of clauses never becomes a tree.
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace kel::satisfiability {

namespace {

constexpr std::string_view kSeedExpectation = "a string of 64 hexadecimal digits";
constexpr std::string_view kU64Expectation = "u64";
constexpr std::string_view kI32Expectation = "i32";
constexpr std::string_view kClausesExpectation = "a sequence of clauses";
constexpr std::string_view kClauseExpectation = "a clause (a sequence of literals)";

// The enumerators double as indexes into seen_ and kNames, so their order must match that of
// kNames. none is 0 and stands both for no key read yet and for an unknown key.
enum class Field { none, seed, num_variables, clauses };

// A small state machine driven by json::read. Each callback returns nullptr to go on or a message
// that ends the read. level_ tells how deep the current value lies and field_ which key it belongs
// to; a value that fits neither is refused with what was expected there. The keys may come in any
// order, and the public members form a complete record only after a read without error.
class ChallengeReader final : public json::Handler {
public:
  // `budget` (may be null) bounds what the reader holds: `text_bytes` of kept text, the clause
  // list's capacity and the literals.
  ChallengeReader(ReadBudget* budget, std::uint64_t text_bytes)
      : budget_(budget), text_bytes_(text_bytes) {}

  Seed seed{};
  std::uint64_t num_variables = 0;
  Vec<Clause> clauses;

  const char* on_null() override { return refuse("null"); }
  const char* on_bool(bool b) override { return refuse(forms::describe_bool(b)); }

  const char* on_number(const json::Number& n) override {
    if (level_ == 3) {
      std::int64_t v;
      // An integer outside 32 bits is an invalid value, while a number that is not integral is a
      // wrong type. 0 and literals beyond num_variables are accepted here, since num_variables may
      // not have been read yet.
      if (!n.to_i64(v) || v < INT32_MIN || v > INT32_MAX) {
        if (!n.integral) return refuse(forms::describe_number(n));
        return invalid_value(forms::describe_number(n), kI32Expectation);
      }
      literals_.push_back(static_cast<Literal>(v));
      return nullptr;
    }
    if (level_ == 1 && field_ == Field::num_variables) {
      if (!n.to_u64(num_variables)) {
        if (!n.integral) return refuse(forms::describe_number(n));
        return invalid_value(forms::describe_number(n), kU64Expectation);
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
                   std::string(kSeedExpectation) + " (" + why + ")";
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
      // Clearing keeps the vector's capacity, so one scratch buffer serves clause after clause;
      // the budget sum below therefore counts its capacity, not its size.
      literals_.clear();
      return nullptr;
    }
    return refuse("sequence");
  }

  const char* on_end_list() override {
    if (level_ == 3) {
      clauses.push(Clause::from(literals_.data(), literals_.size()));
      literal_count_ += literals_.size();
      level_ = 2;
      if (budget_ != nullptr) {
        // The sum is taken after each finished clause and may equal the limit but not pass it.
        // With 300 literals stored and a scratch capacity of 4, the literal part is 304 * 4 = 1216
        // bytes, to which the text and the clause list's capacity are added.
        const std::uint64_t held = text_bytes_ + clauses.capacity() * sizeof(Clause) +
                                   (literal_count_ + literals_.capacity()) * sizeof(Literal);
        if (held > budget_->max_bytes) {
          budget_->exhausted = true;
          message_ = "holding the challenge read so far would take more than " +
                     std::to_string(budget_->max_bytes) + " bytes";
          return message_.c_str();
        }
      }
    } else {
      // Lists are only entered from the record's clauses field or from the clause list, so a list
      // ending here at a level other than 3 is the clause list itself.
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
                 std::string(kKeyExpectation) + ": one of `seed`, `num_variables`, `clauses`";
      return message_.c_str();
    }
    // f is 1, 2 or 3 here, so entry 0 stays unused. The mark is set when the key arrives, before
    // its value, which makes a second `clauses` key fail before its list could append to the
    // first.
    bool& seen = seen_[static_cast<int>(f)];
    if (seen) {
      message_ = "duplicate field `" + forms::printable(key) + "`";
      return message_.c_str();
    }
    seen = true;
    field_ = f;
    return nullptr;
  }

  // Nested objects are refused, so this is the end of the record itself. Missing fields are
  // reported in enum order: `{}` names `seed`, whatever else is absent.
  const char* on_end_object() override {
    static constexpr const char* kNames[] = {"", "seed", "num_variables", "clauses"};
    for (int f = 1; f <= 3; ++f) {
      if (!seen_[f]) {
        message_ = std::string("missing field `") + kNames[f] + "`";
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
  // Below the record level the depth alone decides; at level 1 the last key does, and the final
  // default covers the clauses field.
  std::string_view expectation() const {
    switch (level_) {
    case 0:
      return kChallengeExpectation;
    case 2:
      return kClauseExpectation;
    case 3:
      return kI32Expectation;
    default:
      break;
    }
    switch (field_) {
    case Field::seed:
      return kSeedExpectation;
    case Field::num_variables:
      return kU64Expectation;
    default:
      return kClausesExpectation;
    }
  }

  ReadBudget* budget_;
  std::uint64_t text_bytes_;
  std::uint64_t literal_count_ = 0;
  int level_ = 0; // 0 outside, 1 in the record, 2 in the clause list, 3 in a clause
  Field field_ = Field::none;
  bool seen_[4] = {};
  std::vector<Literal> literals_;
  // Owns the text behind the pointers the callbacks return; such a pointer holds only until
  // message_ is next changed or the reader is destroyed.
  std::string message_;
};

// Looks at a JSON text as it arrives for what makes reading the rest pointless: a byte that no
// JSON text can hold where it stands (outside strings anything but whitespace, punctuation and
// the characters of numbers and literals; inside them a control byte), or a token (a string or
// key, a number or literal) longer than kMaxTokenBytes. The JSON reader, given the text up to
// that point, then reports the first error as it would have on the whole text; for a long
// token, unless an error comes before it, the token itself is the error.
class TokenScanner {
public:
  enum class Stop { none, bad_byte, long_token };

  // Scans the next piece; returns how many of its bytes to keep (all of them while reading may
  // go on).
  std::size_t feed(std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (!step(static_cast<unsigned char>(piece[i]), offset_ + i)) {
        offset_ += i + 1;
        return i + 1;
      }
    }
    offset_ += piece.size();
    return piece.size();
  }
  Stop stop() const { return stop_; }
  std::uint64_t token_start() const { return token_start_; }
  bool in_string() const { return in_string_; }

private:
  bool step(unsigned char c, std::uint64_t at) {
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '"') {
        in_string_ = false;
        return true;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c < 0x20) {
        return halt(Stop::bad_byte);
      }
      // Length counts raw bytes between the quotes, an escape such as \n as two. A string of
      // exactly kMaxTokenBytes passes, because its closing quote returns above without being
      // counted.
      return ++token_length_ <= kMaxTokenBytes || halt(Stop::long_token);
    }
    // Only membership in the set is tested, not order or spelling: a run such as "e-t" passes here
    // and is left for the JSON reader to reject.
    const bool bare = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' ||
                      c == 'E' || c == 't' || c == 'r' || c == 'u' || c == 'f' || c == 'a' ||
                      c == 'l' || c == 's' || c == 'n';
    if (bare) {
      if (!in_bare_) {
        in_bare_ = true;
        token_start_ = at;
        token_length_ = 0;
      }
      return ++token_length_ <= kMaxTokenBytes || halt(Stop::long_token);
    }
    in_bare_ = false;
    if (c == '"') {
      in_string_ = true;
      token_start_ = at;
      token_length_ = 0;
      return true;
    }
    const bool allowed = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '{' || c == '}' ||
                         c == '[' || c == ']' || c == ',' || c == ':';
    return allowed || halt(Stop::bad_byte);
  }
  bool halt(Stop why) {
    stop_ = why;
    return false;
  }

  std::uint64_t offset_ = 0;
  // For a string this is the offset of its opening quote, for a number or literal that of its
  // first byte.
  std::uint64_t token_start_ = 0;
  std::uint64_t token_length_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
  bool in_bare_ = false;
  Stop stop_ = Stop::none;
};

// Reads the record from `text`, which holds the input up to where `scanner` stopped.
std::optional<Challenge> read_scanned(std::string_view text, const TokenScanner& scanner,
                                      ReadBudget* budget, std::string& error) {
  ChallengeReader reader(budget, text.size());
  json::ParseError parse_error;
  const bool ok = json::read(text, reader, parse_error);
  // A long token leaves the text cut in mid-token, so a parse error at or after its start comes
  // from the cut and is replaced. With the token at offset 40, an error at 12 is reported as it
  // stands, one at 40 or later becomes the long-token message.
  if (scanner.stop() == TokenScanner::Stop::long_token &&
      (ok || parse_error.offset >= scanner.token_start())) {
    // The scanner halted inside the token, so in_string() still tells its kind; for a string the
    // quoted excerpt starts one byte later, past the opening quote.
    const bool string = scanner.in_string();
    const std::size_t start = scanner.token_start() + (string ? 1 : 0);
    parse_error = json::error_at(text, scanner.token_start(), "");
    error =
        "invalid Challenge record: " + std::string(string ? "a string" : "a number or literal") +
        " longer than " + std::to_string(kMaxTokenBytes) + " bytes at line " +
        std::to_string(parse_error.line) + " column " + std::to_string(parse_error.column) + " (" +
        forms::printable(text.substr(start, forms::kQuotedBytes + 1)) + ")";
    return std::nullopt;
  }
  if (!ok) {
    error = "invalid Challenge record: " + forms::located(parse_error);
    return std::nullopt;
  }
  // Aggregate initialisation follows the member order of Challenge, which the boundary layout
  // fixes: clauses, seed, num_variables.
  return Challenge{std::move(reader.clauses), reader.seed, reader.num_variables};
}

// Writes the record without whitespace and leaves finish() to the caller. Clauses {1, -2, 3} and
// {} come out as [[1,-2,3],[]], and a challenge without clauses as an empty list.
void write_record(const Challenge& challenge, forms::TextWriter& out) {
  out.put("{\"seed\":\"");
  out.put(format_seed_hex(challenge.seed));
  out.put("\",\"num_variables\":");
  out.put_number(challenge.num_variables);
  out.put(",\"clauses\":[");
  bool first_clause = true;
  for (const Clause& clause : challenge.clauses) {
    if (!first_clause) out.put(',');
    first_clause = false;
    out.put('[');
    bool first = true;
    for (Literal l : clause) {
      if (!first) out.put(',');
      first = false;
      out.put_number(l);
    }
    out.put(']');
  }
  out.put("]}");
}

} // namespace

std::optional<Challenge> read_challenge_record(std::string_view json, std::string& error) {
  TokenScanner scanner;
  // The scanner goes by reference and its stop state is read only inside read_scanned, after feed
  // has run as part of the argument. The kept text is a view of the caller's bytes, not a copy.
  return read_scanned(json.substr(0, scanner.feed(json)), scanner, nullptr, error);
}

std::optional<Challenge> read_challenge_record(std::FILE* in, std::string& error,
                                               ReadBudget* budget) {
  TokenScanner scanner;
  std::string text;
  char buffer[1 << 16];
  std::size_t n;
  // The stop test comes first, so no further block is read from the stream once the scanner has
  // halted.
  while (scanner.stop() == TokenScanner::Stop::none &&
         (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    const std::size_t kept = scanner.feed(std::string_view(buffer, n));
    // The room left is computed by a subtraction that cannot wrap, and tested before the append.
    // With a limit of 100000 and 65536 bytes held, 34464 remain, so another full block of 65536 is
    // refused.
    if (budget != nullptr && kept > budget->max_bytes - std::min(text.size(), budget->max_bytes)) {
      budget->exhausted = true;
      error = "invalid Challenge record: holding its text would take more than " +
              std::to_string(budget->max_bytes) + " bytes";
      return std::nullopt;
    }
    text.append(buffer, kept);
  }
  // fread returns 0 both at the end and on failure; without this test a broken stream would be
  // parsed as a shortened record.
  if (std::ferror(in)) {
    error = "invalid Challenge record: the stream could not be read";
    return std::nullopt;
  }
  return read_scanned(text, scanner, budget, error);
}

void write_challenge_record(const Challenge& challenge, std::string& out) {
  // A guess at the final size that spares regrowth: 1000 clauses reserve 24128 bytes beyond what
  // out already holds. A longer record still fits, as the string grows.
  out.reserve(out.size() + 128 + challenge.clauses.size() * 24);
  forms::TextWriter writer(out);
  write_record(challenge, writer);
  writer.finish();
}

bool write_challenge_record(const Challenge& challenge, std::FILE* out) {
  forms::TextWriter writer(out);
  write_record(challenge, writer);
  return writer.finish();
}

} // namespace kel::satisfiability
