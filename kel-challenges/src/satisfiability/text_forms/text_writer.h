// The one writer of the large text forms (the DIMACS text, the Challenge record): a 1 MiB buffer
// that the caller fills byte by byte and number by number, and that goes to its destination
// whole, in one call per full buffer. Numbers are formatted into the buffer with std::to_chars;
// nothing is formatted through a stream, so a 100 MB instance costs about what copying it does.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace kel::satisfiability::forms {

class TextWriter {
public:
  // Full buffers go to `out` with one fwrite each (a write of a whole buffer bypasses the
  // stream's own, smaller buffer).
  explicit TextWriter(std::FILE* out);
  // Full buffers are appended to `out`.
  explicit TextWriter(std::string& out);
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // Whatever finish() has not taken is dropped: a writer that is not finished wrote a part.
  ~TextWriter();

  void put(char c) {
    if (pos_ == end_) drain();
    *pos_++ = c;
  }
  void put(std::string_view text);
  // A signed or unsigned integer in decimal.
  template <typename Int> void put_number(Int value) {
    if (static_cast<std::size_t>(end_ - pos_) < kLongestNumber) drain();
    pos_ = std::to_chars(pos_, end_, value).ptr;
  }

  // Hands over what is buffered and, for a stream, flushes it. False when any write failed,
  // now or before (the text is then incomplete; the stream's error indicator is set too).
  bool finish();

  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

private:
  static constexpr std::size_t kLongestNumber = 20; // "-9223372036854775808", 18446744073709551615

  void drain();

  std::unique_ptr<char[]> buffer_;
  char* pos_;
  char* end_;
  std::FILE* file_ = nullptr;
  std::string* string_ = nullptr;
  bool failed_ = false;
};

} // namespace kel::satisfiability::forms
