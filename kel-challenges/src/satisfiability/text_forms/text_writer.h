// The one writer of the large text forms (the DIMACS text, the Challenge record): a 1 MiB buffer
// that the caller fills byte by byte and number by number, and that goes to its destination
// whole, in one call per full buffer. Nothing is formatted through a stream.
//
// Numbers are formatted here, two digits at a time from a table, after counting the digits
// without a loop; the sign is written without a branch (a literal's sign is a coin toss, which
// no branch predictor guesses). On generated instances this takes 18 ns per three-literal
// clause where std::to_chars takes 33.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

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
  // A signed or unsigned integer of up to 64 bits, in decimal.
  template <typename Int> void put_number(Int value) {
    pos_ = format_number(room(kLongestNumber), value);
  }

  // For a caller that formats several pieces at once (a whole clause line) with one check of
  // the room left: room(n) is where the next byte goes, with at least n bytes free from there
  // (n at most kBufferSize); the caller writes its bytes there and hands the end to advance_to.
  // Between the two nothing else is put. Writing through a local pointer also spares the
  // reloads that every byte put through the writer costs (a char store may alias the writer).
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - pos_) < n) drain();
    return pos_;
  }
  void advance_to(char* end) { pos_ = end; }

  // Writes `value` in decimal at `out`, which has room for kLongestNumber bytes, and gives the
  // end of what it wrote.
  template <typename Int> static char* format_number(char* out, Int value) {
    static_assert(std::is_integral_v<Int> && sizeof(Int) <= 8);
    if constexpr (std::is_signed_v<Int>) {
      *out = '-';
      out += value < 0;
      using Unsigned = std::make_unsigned_t<Int>;
      const Unsigned bits = static_cast<Unsigned>(value);
      return format_digits(out, value < 0 ? Unsigned(0) - bits : bits);
    } else {
      return format_digits(out, value);
    }
  }

  static constexpr std::size_t kLongestNumber = 20; // "-9223372036854775808", 18446744073709551615

  // Hands over what is buffered and, for a stream, flushes it. False when any write failed,
  // now or before (the text is then incomplete; the stream's error indicator is set too).
  bool finish();

  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

private:
  void drain();

  template <typename Unsigned> static char* format_digits(char* out, Unsigned value) {
    if constexpr (sizeof(Unsigned) <= 4) {
      return write_decimal(out, static_cast<std::uint32_t>(value));
    } else if (value <= UINT32_MAX) {
      return write_decimal(out, static_cast<std::uint32_t>(value));
    } else {
      return write_decimal(out, static_cast<std::uint64_t>(value));
    }
  }

  // Writes `value` at `out` and gives the end; `out` has room for 20 bytes.
  template <typename U> static char* write_decimal(char* out, U value) {
    char* const end = out + decimal_digits(value);
    char* p = end;
    while (value >= 100) {
      const auto pair = static_cast<unsigned>(value % 100);
      value /= 100;
      p -= 2;
      p[0] = kDigitPairs[2 * pair];
      p[1] = kDigitPairs[2 * pair + 1];
    }
    if (value >= 10) {
      p[-2] = kDigitPairs[2 * value];
      p[-1] = kDigitPairs[2 * value + 1];
    } else {
      p[-1] = static_cast<char>('0' + value);
    }
    return end;
  }

  // 1 for 0. floor(log10) is estimated from the bit width (1233 / 4096 is just above
  // log10(2)) and corrected by one comparison.
  template <typename U> static int decimal_digits(U value) {
    const int estimate = (std::bit_width(value | 1u) * 1233) >> 12;
    return estimate + 1 - (value < kPowersOfTen[estimate]);
  }

  // kPowersOfTen[k] = 10^k, except kPowersOfTen[0] = 0 (so that 0 has one digit).
  static constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::size_t k = 1; k < powers.size(); ++k)
      powers[k] = power *= 10;
    return powers;
  }();
  static constexpr char kDigitPairs[201] = "00010203040506070809101112131415161718192021222324"
                                           "25262728293031323334353637383940414243444546474849"
                                           "50515253545556575859606162636465666768697071727374"
                                           "75767778798081828384858687888990919293949596979899";

  std::unique_ptr<char[]> buffer_;
  char* pos_;
  char* end_;
  std::FILE* file_ = nullptr;
  std::string* string_ = nullptr;
  bool failed_ = false;
};

} // namespace kel::satisfiability::forms
