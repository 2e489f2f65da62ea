// A strict JSON reader (RFC 8259) in two layers.
//
// `read` walks one JSON text and reports its events to a Handler (null, bool, number, string,
// begin/end of a list, begin of an object, key, end of an object), so a consumer can build what
// it needs without a value tree. `parse_value` / `parse_object` drive it with a builder of
// `Value` and `Object`, the ordered map: keys unique, in ascending byte order, a repeated key
// keeping the later value (the earlier one is released as soon as the later one is complete).
//
// Strictness: whitespace is exactly space, tab, line feed and carriage return; strings must not
// hold raw control characters and \u escapes must pair their surrogates; numbers follow the
// grammar exactly (no leading zeros, no "1." or ".5") and must lie within the double range;
// lists and objects nest at most `kMaxDepth - 1` levels deep, the outermost one counting.
// Strings are taken as UTF-8 without further checks.
//
// Nothing here throws: a malformed text gives a ParseError (static message, 1-based line and
// column of the offending byte). All memory goes through kel::rt in exact blocks; the reader's
// own working buffers are released before `read` / `parse_*` return.
#pragma once

#include "kel-core/include/kel/core/text.h"
#include "kel-core/include/kel/core/vec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kel::json {

// Nesting budget: a list or object that would take the depth to this value is refused.
inline constexpr std::size_t kMaxDepth = 128;

struct ParseError {
  const char* message = "";
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint64_t offset = 0; // byte offset of the offending byte
};

// A number literal: always its nearest double; for a literal without fraction or exponent that
// fits 64 bits (0..2^64-1, or -2^63..-1), also the exact integer.
struct Number {
  double value = 0;
  bool integral = false;
  bool negative = false;
  std::uint64_t magnitude = 0; // |n| when integral

  bool to_u64(std::uint64_t& out) const {
    if (!integral || negative) return false;
    out = magnitude;
    return true;
  }
  bool to_i64(std::int64_t& out) const {
    if (!integral) return false;
    if (!negative) {
      if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return false;
      out = static_cast<std::int64_t>(magnitude);
    } else {
      out = static_cast<std::int64_t>(0 - magnitude); // magnitude <= 2^63 by construction
    }
    return true;
  }
};

// Receives the events of `read`. Each returns nullptr to go on, or a message (static, or owned
// by the handler and alive until `read` returns) that stops the walk with that error at the
// event's token. Strings and keys are valid only during the call.
class Handler {
public:
  virtual const char* on_null() = 0;
  virtual const char* on_bool(bool value) = 0;
  virtual const char* on_number(const Number& number) = 0;
  virtual const char* on_string(std::string_view value) = 0;
  virtual const char* on_begin_list() = 0;
  virtual const char* on_end_list() = 0;
  virtual const char* on_begin_object() = 0;
  virtual const char* on_key(std::string_view key) = 0;
  virtual const char* on_end_object() = 0;

protected:
  ~Handler() = default;
};

// The error `message` at byte `offset` of `text`, with its line and column.
ParseError error_at(std::string_view text, std::size_t offset, const char* message);

// Walks the one JSON value that `text` must hold (whitespace around it allowed). False, with
// `error` set, on a malformed text or when the handler stopped the walk.
bool read(std::string_view text, Handler& handler, ParseError& error);

class Value;
struct Entry;

// The ordered map of JSON objects.
class Object {
public:
  Object() = default;
  Object(Object&&) noexcept = default;
  Object& operator=(Object&&) noexcept = default;
  ~Object();

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Entry* begin() const { return entries_.begin(); }
  const Entry* end() const { return entries_.end(); }
  const Entry& operator[](std::size_t i) const { return entries_[i]; }

  // The value under `key`, or nullptr.
  const Value* find(std::string_view key) const;
  // Inserts in key order; an existing entry for `key` gets `value` and its old value is
  // released before insert returns.
  void insert(Text key, Value value);

private:
  Vec<Entry> entries_;
};

class Value {
public:
  enum class Kind : std::uint8_t { null, boolean, number, string, list, object };

  Value() noexcept : kind_(Kind::null) {}
  static Value of_bool(bool b);
  static Value of_number(const Number& n);
  static Value of_string(Text s);
  static Value of_list(Vec<Value> items);
  static Value of_object(Object o);

  Value(Value&& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value();

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::null; }
  // The accessors fail (kel::fail) on a value of another kind.
  bool as_bool() const;
  const Number& as_number() const;
  std::string_view as_string() const;
  const Vec<Value>& as_list() const;
  const Object& as_object() const;
  // Moves the object out, leaving this null; fails on a value of another kind.
  Object take_object();

private:
  void destroy() noexcept;
  void move_from(Value& other) noexcept;

  Kind kind_;
  union {
    bool boolean_;
    Number number_;
    Text string_;
    Vec<Value> list_;
    Object object_;
  };
};

struct Entry {
  Text key;
  Value value;
};

// Parses one JSON value of any kind.
bool parse_value(std::string_view text, Value& out, ParseError& error);
// Parses a text that must hold one JSON object (after optional whitespace, "{" must come first).
bool parse_object(std::string_view text, Object& out, ParseError& error);

} // namespace kel::json
