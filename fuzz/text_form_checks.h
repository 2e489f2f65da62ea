// Shared checks of the text-form fuzz targets: a refused input must give an error message, an
// accepted one a value that survives writing and reading back.
#pragma once

#include "kel-challenges/src/satisfiability/challenge.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace kel::fuzz {

[[noreturn]] inline void finding(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s fuzz: %s\n", target, what.c_str());
  std::abort();
}

// An error quotes at most 60 bytes of its input at a time (each escaped to at most 4), and at most
// twice: whatever the input, the line stays short.
inline constexpr std::size_t kLongestError = 1024;

inline void check_error(const char* target, const std::string& error) {
  if (error.empty()) finding(target, "refused without an error message");
  if (error.find('\n') != std::string::npos) finding(target, "an error of more than one line");
  if (error.size() > kLongestError)
    finding(target, "an error of " + std::to_string(error.size()) + " bytes");
}

// Reads `text` through a stream, as the host reads a file, with `read(FILE*, error)`.
template <typename Read> auto read_through_stream(std::string_view text, Read read) {
  std::string copy(text);
  std::FILE* in = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "r");
  if (in == nullptr) in = std::tmpfile(); // fmemopen refuses an empty buffer on some systems
  auto result = read(in);
  std::fclose(in);
  return result;
}

inline bool same_clauses(const satisfiability::Challenge& a, const satisfiability::Challenge& b) {
  if (a.clauses.size() != b.clauses.size()) return false;
  for (std::size_t i = 0; i < a.clauses.size(); ++i) {
    const auto& x = a.clauses[i];
    const auto& y = b.clauses[i];
    if (x.size() != y.size()) return false;
    if (x.size() != 0 && std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) != 0)
      return false;
  }
  return true;
}

inline bool same_challenge(const satisfiability::Challenge& a, const satisfiability::Challenge& b) {
  return a.num_variables == b.num_variables &&
         std::memcmp(a.seed.bytes, b.seed.bytes, sizeof a.seed.bytes) == 0 && same_clauses(a, b);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The checks of a text form of Challenge (`form`: "record", "DIMACS"), with `read(in, error)`
// for a text and for a stream and `write(challenge, out)`: the text read whole and through a
// stream gives the same outcome; a refused text a short one-line error; an accepted one a
// Challenge whose written text reads back to the same Challenge and writes again to the same
// text. Returns the accepted Challenge.
template <typename Read, typename Write>
std::optional<satisfiability::Challenge> check_challenge_form(const char* target, const char* form,
                                                              std::string_view text, Read read,
                                                              Write write) {
  std::string error;
  auto challenge = read(text, error);
  // Read through a stream, as the host reads a file, the text gives the same outcome.
  std::string stream_error;
  auto streamed = read_through_stream(text, [&](std::FILE* in) { return read(in, stream_error); });
  if (streamed.has_value() != challenge.has_value() || stream_error != error)
    finding(target, "the stream reader disagrees: " + error + " / " + stream_error);
  if (challenge && !same_challenge(*challenge, *streamed))
    finding(target, "the stream reader reads another Challenge");
  if (!challenge) {
    check_error(target, error);
    return challenge;
  }
  std::string written;
  write(*challenge, written);
  std::string again_error;
  auto again = read(std::string_view(written), again_error);
  if (!again) finding(target, std::string("written ") + form + " is refused: " + again_error);
  if (!same_challenge(*again, *challenge))
    finding(target, std::string("written ") + form + " reads back to another Challenge");
  std::string rewritten;
  write(*again, rewritten);
  if (rewritten != written)
    finding(target, std::string(form) + " writes differently the second time");
  return challenge;
}

// How many bytes the zlib stream inside a base64 text inflates to, counted up to `cap` (reaching
// it means at least that many); -1 when the text is not base64 of a complete zlib stream.
inline std::int64_t inflated_size(std::string_view text, std::uint64_t cap) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string packed;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    std::size_t v = kAlphabet.find(c);
    if (v == std::string::npos) return -1;
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      packed += static_cast<char>(bits >> count);
    }
  }
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return -1;
  zs.next_in = reinterpret_cast<Bytef*>(packed.data());
  zs.avail_in = static_cast<uInt>(packed.size());
  unsigned char out[1 << 14];
  std::uint64_t total = 0;
  int rc = Z_OK;
  while (rc == Z_OK && total < cap) {
    zs.next_out = out;
    zs.avail_out = sizeof out;
    rc = inflate(&zs, Z_NO_FLUSH);
    total += sizeof out - zs.avail_out;
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END && total < cap) return -1;
  return static_cast<std::int64_t>(total < cap ? total : cap);
}

} // namespace kel::fuzz
