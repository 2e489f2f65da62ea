// Text: a byte string on Vec<char>, compared byte-wise (so "B" < "a" < "b"). No terminating
// zero is stored; view() gives a std::string_view over the bytes.
#pragma once

#include "kel-core/include/kel/core/vec.h"

#include <compare>
#include <string_view>

namespace kel {

class Text {
public:
  Text() = default;
  static Text from(std::string_view s) {
    Text t;
    t.bytes_ = Vec<char>::from(s.data(), s.size());
    return t;
  }
  Text clone() const {
    Text t;
    t.bytes_ = bytes_.clone();
    return t;
  }

  void push(char c) { bytes_.push(c); }
  void append(std::string_view s) { bytes_.extend_from(s.data(), s.size()); }
  void clear() { bytes_.clear(); }

  std::string_view view() const { return std::string_view(bytes_.data(), bytes_.size()); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  Vec<char>& bytes() { return bytes_; }
  const Vec<char>& bytes() const { return bytes_; }

  friend bool operator==(const Text& a, const Text& b) { return a.view() == b.view(); }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) {
    return compare_bytes(a.view(), b.view());
  }

  // Byte-wise order with unsigned bytes, shorter prefix first.
  static std::strong_ordering compare_bytes(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.size() <=> b.size();
  }

private:
  Vec<char> bytes_;
};

} // namespace kel
