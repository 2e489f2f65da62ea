// The event layer of the JSON reader: one pass over the text with an explicit stack of open
// containers (a fixed array, since depth is bounded), calling the handler at every token.
#include "kel-core/include/kel/core/json.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kel::json {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Gives -1 for a character that is no hex digit, which hex4() turns into an error.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes one code point as one to four UTF-8 bytes, the lead byte carrying the high bits and each
// later byte six more. For 0x20AC the bytes are E2 (0xE0 | 2), 82 (0x80 | 2) and AC (0x80 | 0x2C).
// string() has already joined or refused surrogates, so none arrives here.
void append_utf8(Text& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push(static_cast<char>(0xC0 | (cp >> 6)));
    out.push(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push(static_cast<char>(0xE0 | (cp >> 12)));
    out.push(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push(static_cast<char>(0xF0 | (cp >> 18)));
    out.push(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Holds the state of one pass: a position that only moves forward and the kinds of the open
// containers. Each parsing step returns false once error() has noted a message and an offset, and
// its callers return false at once, so the first error is the one reported.
class Reader {
public:
  Reader(std::string_view text, Handler& handler) : text_(text), handler_(handler) {}

  bool run(ParseError& error) {
    bool ok = walk();
    // Line and column are worked out only now, by rescanning the text, so the pass itself keeps no
    // line count. On success the caller's error is left as it was.
    if (!ok) error = error_at(text_, error_at_, message_);
    return ok;
  }

private:
  enum : std::uint8_t { in_list, in_object };

  std::string_view span(std::size_t from, std::size_t to) const {
    return std::string_view(text_.data() + from, to - from);
  }
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_]))
      ++pos_;
  }

  // Returns false so that a step can fail with a single return statement. Only the pointer to the
  // message is kept until run() builds the ParseError, so a handler's refusal text must live at
  // least that long.
  bool error(const char* message, std::size_t at) {
    message_ = message;
    error_at_ = at;
    return false;
  }
  // A handler's verdict on the token that starts at `at`.
  bool event(const char* refusal, std::size_t at) {
    return refusal == nullptr || error(refusal, at);
  }

  bool open(std::uint8_t kind) {
    // Tested before the store, so open_ is never overrun: at most kMaxDepth - 1 containers are
    // open at once.
    if (depth_ + 1 >= kMaxDepth) return error("recursion limit exceeded", pos_);
    open_[depth_++] = kind;
    return true;
  }

  // The outer loop reads the start of one value, the inner loop deals with what follows a complete
  // one. In [1,{"a":2}] the comma after 1 leads back to the outer loop, the brace and the key "a"
  // lead there again for 2, and then the inner loop closes the object and the list in turn and
  // finds depth 0. Nesting therefore uses open_ and not the call stack.
  bool walk() {
    for (;;) {
      // A value is expected here.
      skip_space();
      if (at_end()) return error("EOF while parsing a value", pos_);
      std::size_t start = pos_;
      char c = peek();
      if (c == '{') {
        if (!open(in_object)) return false;
        ++pos_;
        if (!event(handler_.on_begin_object(), start)) return false;
        skip_space();
        if (at_end()) return error("EOF while parsing an object", pos_);
        if (peek() == '}') {
          // An empty object is closed here because key() would refuse the brace; it then counts as
          // a complete value below.
          if (!close(in_object)) return false;
        } else {
          // key() also consumes the colon, so the outer loop goes on with the member's value.
          if (!key()) return false;
          continue;
        }
      } else if (c == '[') {
        if (!open(in_list)) return false;
        ++pos_;
        if (!event(handler_.on_begin_list(), start)) return false;
        skip_space();
        if (at_end()) return error("EOF while parsing a list", pos_);
        if (peek() == ']') {
          if (!close(in_list)) return false;
        } else {
          continue;
        }
      } else if (c == '"') {
        std::string_view s;
        if (!string(s)) return false;
        if (!event(handler_.on_string(s), start)) return false;
      } else if (c == 't' || c == 'f' || c == 'n') {
        if (!literal()) return false;
      } else if (c == '-' || is_digit(c)) {
        Number n;
        if (!number(n)) return false;
        if (!event(handler_.on_number(n), start)) return false;
      } else {
        return error("expected value", pos_);
      }

      // A value is complete: close containers until one goes on with a comma.
      for (;;) {
        // With no container open the root value is done, and only white space may follow it.
        if (depth_ == 0) {
          skip_space();
          if (!at_end()) return error("trailing characters", pos_);
          return true;
        }
        skip_space();
        bool object = open_[depth_ - 1] == in_object;
        if (at_end()) {
          return error(object ? "EOF while parsing an object" : "EOF while parsing a list", pos_);
        }
        char d = peek();
        if (d == ',') {
          ++pos_;
          skip_space();
          // Looks past the comma just to give a clearer message for [1,]. If the text ends here,
          // the next key or value reports the end instead.
          if (!at_end() && peek() == (object ? '}' : ']')) return error("trailing comma", pos_);
          if (object && !key()) return false;
          break;
        }
        if (d == (object ? '}' : ']')) {
          if (!close(object ? in_object : in_list)) return false;
          // The container just closed is itself a complete value of its parent, so the same checks
          // run again one level up.
          continue;
        }
        return error(object ? "expected `,` or `}`" : "expected `,` or `]`", pos_);
      }
    }
  }

  // At a closing bracket of the innermost container.
  bool close(std::uint8_t kind) {
    // Keeps the bracket's own offset, so a refusal by the handler points at the bracket and not
    // past it.
    std::size_t at = pos_++;
    --depth_;
    return event(kind == in_object ? handler_.on_end_object() : handler_.on_end_list(), at);
  }

  // A key and its colon; leaves the position before the value.
  bool key() {
    skip_space();
    if (at_end()) return error("EOF while parsing an object", pos_);
    if (peek() != '"') return error("key must be a string", pos_);
    std::size_t start = pos_;
    std::string_view k;
    if (!string(k)) return false;
    if (!event(handler_.on_key(k), start)) return false;
    skip_space();
    if (at_end()) return error("EOF while parsing an object", pos_);
    if (peek() != ':') return error("expected `:`", pos_);
    ++pos_;
    return true;
  }

  // Matches only the prefix: for truex the handler gets on_bool(true), and the x is then refused
  // by the check on what follows a value.
  bool literal() {
    std::size_t start = pos_;
    std::string_view rest(text_.data() + pos_, text_.size() - pos_);
    const char* word;
    const char* refusal;
    if (rest.starts_with("true")) {
      word = "true";
      refusal = handler_.on_bool(true);
    } else if (rest.starts_with("false")) {
      word = "false";
      refusal = handler_.on_bool(false);
    } else if (rest.starts_with("null")) {
      word = "null";
      refusal = handler_.on_null();
    } else {
      return error("expected value", pos_);
    }
    pos_ += std::string_view(word).size();
    return event(refusal, start);
  }

  // At the opening quote. Without escapes the result views the text itself; otherwise it views
  // the scratch buffer, valid until the next string.
  bool string(std::string_view& out) {
    // Steps over the opening quote; this first loop copies nothing and lasts until the closing
    // quote or the first backslash.
    std::size_t begin = ++pos_;
    for (;;) {
      if (at_end()) return error("EOF while parsing a string", pos_);
      // Read as unsigned, since with a signed char the UTF-8 bytes from 0x80 up would be negative
      // and be taken for control characters.
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        out = span(begin, pos_);
        ++pos_;
        return true;
      }
      if (c == '\\') break;
      if (c < 0x20)
        return error("control character (\\u0000-\\u001F) found while parsing a string", pos_);
      ++pos_;
    }
    // Starts the slow path with the plain bytes seen so far. The position still stands on the
    // backslash, which the second loop reads again. clear() keeps the block, so later strings
    // reuse it.
    scratch_.clear();
    scratch_.append(span(begin, pos_));
    for (;;) {
      if (at_end()) return error("EOF while parsing a string", pos_);
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        out = scratch_.view();
        ++pos_;
        return true;
      }
      if (c < 0x20)
        return error("control character (\\u0000-\\u001F) found while parsing a string", pos_);
      if (c != '\\') {
        scratch_.push(static_cast<char>(c));
        ++pos_;
        continue;
      }
      // Remembers the backslash, so that errors point at the whole escape rather than at a
      // character within it.
      std::size_t escape_at = pos_++;
      if (at_end()) return error("EOF while parsing a string", pos_);
      char e = text_[pos_++];
      switch (e) {
      case '"':
        scratch_.push('"');
        break;
      case '\\':
        scratch_.push('\\');
        break;
      case '/':
        scratch_.push('/');
        break;
      case 'b':
        scratch_.push('\b');
        break;
      case 'f':
        scratch_.push('\f');
        break;
      case 'n':
        scratch_.push('\n');
        break;
      case 'r':
        scratch_.push('\r');
        break;
      case 't':
        scratch_.push('\t');
        break;
      case 'u': {
        std::uint32_t unit;
        if (!hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          return error("lone trailing surrogate in hex escape", escape_at);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          // The length is tested first, so the two reads after it stay inside the text.
          if (text_.size() - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            return error("lone leading surrogate in hex escape", escape_at);
          }
          std::size_t second_at = pos_;
          pos_ += 2;
          std::uint32_t low;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) {
            return error("lone leading surrogate in hex escape", second_at);
          }
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(scratch_, unit);
        break;
      }
      default:
        return error("invalid escape", escape_at);
      }
    }
  }

  // Reads exactly four hex digits, so 00e9 gives 0xE9. A bad digit is reported at its own offset,
  // and on success the position is just past the fourth.
  bool hex4(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return error("EOF while parsing a string", pos_);
      int v = hex_value(text_[pos_]);
      if (v < 0) return error("invalid escape", pos_);
      out = out * 16 + static_cast<std::uint32_t>(v);
      ++pos_;
    }
    return true;
  }

  // Checks the JSON grammar by hand while finding the end of the literal, then takes one of two
  // ways: an integer that fits keeps its exact magnitude, and everything else goes through
  // from_chars as a double.
  bool number(Number& out) {
    std::size_t start = pos_;
    out.negative = peek() == '-';
    if (out.negative) {
      ++pos_;
      if (at_end()) return error("EOF while parsing a value", pos_);
      if (!is_digit(peek())) return error("invalid number", pos_);
    }
    // Integer part: 0, or a non-zero digit and more digits.
    std::uint64_t magnitude = 0;
    bool overflow = false;
    std::size_t first_digit = pos_;
    if (peek() == '0') {
      ++pos_;
      // A leading zero must stand alone, so 01 is refused while 0, 0.5 and 0e1 pass.
      if (!at_end() && is_digit(peek())) return error("invalid number", pos_);
    } else {
      while (!at_end() && is_digit(peek())) {
        std::uint64_t d = static_cast<std::uint64_t>(peek() - '0');
        // The largest magnitude that fits is 18446744073709551615; one more sets the flag. The
        // loop still runs on to find the end of the digits, and the wrapped magnitude is then not
        // used.
        if (__builtin_mul_overflow(magnitude, 10, &magnitude) ||
            __builtin_add_overflow(magnitude, d, &magnitude)) {
          overflow = true;
        }
        ++pos_;
      }
    }
    std::size_t integer_digits = pos_ - first_digit;
    bool fraction = false, exponent = false;
    if (!at_end() && peek() == '.') {
      fraction = true;
      ++pos_;
      if (at_end()) return error("EOF while parsing a value", pos_);
      if (!is_digit(peek())) return error("invalid number", pos_);
      while (!at_end() && is_digit(peek()))
        ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      exponent = true;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (at_end()) return error("EOF while parsing a value", pos_);
      if (!is_digit(peek())) return error("invalid number", pos_);
      while (!at_end() && is_digit(peek()))
        ++pos_;
    }

    // A negative integer may go down to -2^63, hence the + 1: -9223372036854775808 stays integral
    // and -9223372036854775809 becomes a double. The literal -0 is integral with magnitude 0 and
    // value -0.0.
    if (!fraction && !exponent && !overflow &&
        (!out.negative || magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1)) {
      out.integral = true;
      out.magnitude = magnitude;
      double v = static_cast<double>(magnitude); // correctly rounded
      out.value = out.negative ? -v : v;
      return true;
    }
    out.integral = false;
    out.magnitude = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    double v = 0;
    // The range is exactly the literal checked above, so a full match must end at last. On a range
    // error v is not set, and the code below has to choose the result.
    auto [ptr, ec] = std::from_chars(first, last, v);
    // 1e400 is an error, but 1e-400 is read as zero, and -1e-400 as -0.0.
    if (ec == std::errc::result_out_of_range) {
      // Beyond the range on one side or the other: decide by the decimal exponent.
      if (decimal_magnitude(first_digit, integer_digits) > 0) {
        return error("number out of range", start);
      }
      v = out.negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != last) {
      return error("invalid number", start);
    }
    if (std::isinf(v)) return error("number out of range", start);
    out.value = v;
    return true;
  }

  // For a literal that from_chars found out of range: the power of ten of its leading
  // significant digit, rounded up (positive for the overflowing side). Saturates far out.
  std::int64_t decimal_magnitude(std::size_t first_digit, std::size_t integer_digits) const {
    std::size_t i = first_digit;
    std::int64_t lead = static_cast<std::int64_t>(integer_digits); // digits before the point
    // Leading zeros (the integer part is then "0") and zeros after the point lower the power.
    while (i < pos_ && (text_[i] == '0' || text_[i] == '.')) {
      if (text_[i] == '0') --lead;
      ++i;
    }
    if (i >= pos_ || text_[i] == 'e' || text_[i] == 'E') return -1; // all zeros: no overflow
    // The search runs to the end of the text and may find the e of a later token, such as true
    // after a long integer; the test against pos_ rules that out.
    std::size_t e = text_.find_first_of("eE", first_digit);
    std::int64_t exp = 0;
    if (e != std::string_view::npos && e < pos_) {
      std::size_t j = e + 1;
      bool neg = text_[j] == '-';
      if (text_[j] == '-' || text_[j] == '+') ++j;
      for (; j < pos_; ++j) {
        // Stops growing once it reaches 1000000000, so a very long exponent cannot overflow, while
        // the digits are still stepped over.
        if (exp < 1000000000) exp = exp * 10 + (text_[j] - '0');
      }
      if (neg) exp = -exp;
    }
    // For 1e400 this is 1 + 400 = 401, the overflowing side; for 0.001e-400 the three zeros bring
    // lead from 1 to -2, giving -402.
    return lead + exp;
  }

  std::string_view text_;
  Handler& handler_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  // Only the first depth_ entries have been written; the rest are uninitialized and must not be
  // read.
  std::uint8_t open_[kMaxDepth];
  Text scratch_;
  const char* message_ = "";
  std::size_t error_at_ = 0;
};

} // namespace

ParseError error_at(std::string_view text, std::size_t offset, const char* message) {
  ParseError e{message, 1, 1, offset};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++e.line;
      e.column = 1;
    } else {
      ++e.column;
    }
  }
  return e;
}

// On failure the handler may already have received the events of earlier tokens, so its partial
// state must be dropped or tolerated.
bool read(std::string_view text, Handler& handler, ParseError& error) {
  Reader reader(text, handler);
  return reader.run(error);
}

} // namespace kel::json
