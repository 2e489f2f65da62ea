// The Solution text (base64 of the zlib stream of: count as 8 little-endian bytes, one byte per
// variable) and the SolutionData keyed record.
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kel::satisfiability {

namespace {

// A character's position is its 6-bit value. base64_value computes the inverse from ranges, so the
// two must change together.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit characters. A tail of one or two
// bytes is shifted to the top of the group and filled up with '=': the single byte 0x4D gives
// 0x4D0000, written as "TQ==".
std::string base64_encode(const unsigned char* data, std::size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t w = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kBase64Alphabet[w >> 18];
    out += kBase64Alphabet[(w >> 12) & 63];
    out += kBase64Alphabet[(w >> 6) & 63];
    out += kBase64Alphabet[w & 63];
  }
  if (n - i == 1) {
    std::uint32_t w = data[i] << 16;
    out += kBase64Alphabet[w >> 18];
    out += kBase64Alphabet[(w >> 12) & 63];
    out += "==";
  } else if (n - i == 2) {
    std::uint32_t w = (data[i] << 16) | (data[i + 1] << 8);
    out += kBase64Alphabet[w >> 18];
    out += kBase64Alphabet[(w >> 12) & 63];
    out += kBase64Alphabet[(w >> 6) & 63];
    out += '=';
  }
  return out;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict decoding: whole groups of four, padding only at the very end, unused bits zero.
bool base64_decode(std::string_view text, std::vector<unsigned char>& out, std::string& why) {
  // An empty text passes here and decodes to no bytes; read_solution then refuses it because the
  // variable count is missing.
  if (text.size() % 4 != 0) {
    why = "its length " + std::to_string(text.size()) + " is not a multiple of 4";
    return false;
  }
  out.clear();
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int pad = 0;
    // Padding is recognised in the last group alone. Any other '=' reaches base64_value, which
    // returns -1, so "AB=C" is refused at its third character.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t w = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded places count as zero so that w is always a full 24-bit group and the shifts below
      // hold for each padding length.
      int v = k >= 4 - pad ? 0 : base64_value(text[i + k]);
      if (v < 0) {
        why = "character " + std::to_string(i + k + 1) + " is not base64";
        return false;
      }
      w = (w << 6) | static_cast<std::uint32_t>(v);
    }
    // The low 8 or 16 bits are not written out, so they must be zero or several texts would decode
    // to the same bytes: "TQ==" gives 0x4D0000 and passes, "TR==" gives 0x4D1000 and is refused.
    if ((pad == 1 && (w & 0xFF) != 0) || (pad == 2 && (w & 0xFFFF) != 0)) {
      why = "the padding leaves bits set";
      return false;
    }
    out.push_back(static_cast<unsigned char>(w >> 16));
    if (pad < 2) out.push_back(static_cast<unsigned char>(w >> 8));
    if (pad < 1) out.push_back(static_cast<unsigned char>(w));
  }
  return true;
}

// zlib's densest output expands by at most this factor (a deflate block of repeated bytes
// encodes 258 bytes in two bits and change; 1032 is the bound the zlib authors give).
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Returns the empty result itself, so that a caller can set the error and leave in one statement.
std::optional<Solution> refuse_solution(std::string& error, const std::string& why) {
  error = "invalid Solution text: " + why + ", expected " + std::string(kSolutionExpectation);
  return std::nullopt;
}

// Inflates into out[0..n), n at most UINT32_MAX (what one avail_out can hold), and reports how
// much it wrote; Z_STREAM_END, Z_OK or an error code.
int inflate_into(z_stream& zs, unsigned char* out, std::uint32_t n, std::size_t& written) {
  // Only the output side is set here. The input position stays in zs, so successive calls continue
  // the same stream where the last one stopped.
  zs.next_out = out;
  zs.avail_out = n;
  int rc = Z_OK;
  while (zs.avail_out > 0) {
    // One call may stop before the output is full, hence the loop. Once the input is used up, a
    // further call makes no progress and returns Z_BUF_ERROR, which ends it. When the output fills
    // exactly, the result can be Z_OK although no data is left in the stream.
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
      rc = Z_OK; // the input ends before the stream does: the caller sees the shortfall
      break;
    }
    if (rc != Z_OK) break;
  }
  written = n - zs.avail_out;
  return rc;
}

} // namespace

std::string write_solution_text(const Solution& solution) {
  const std::uint64_t count = solution.variables.size();
  std::vector<unsigned char> raw(8 + count);
  // The count is written lowest byte first whatever the host's byte order: 258 becomes 2, 1 and
  // six zeros. read_solution puts it together the same way.
  for (int i = 0; i < 8; ++i)
    raw[i] = static_cast<unsigned char>(count >> (8 * i));
  // An empty solution may have no storage to point at, and memcpy should not be handed a null
  // pointer even for zero bytes.
  if (count != 0) std::memcpy(raw.data() + 8, solution.variables.data(), count);
  // compressBound is the worst case, so a single compress2 call has enough room. compress2 then
  // replaces packed_len with the real length, and just that many bytes are encoded.
  uLongf packed_len = compressBound(raw.size());
  std::vector<unsigned char> packed(packed_len);
  if (compress2(packed.data(), &packed_len, raw.data(), raw.size(), Z_BEST_COMPRESSION) != Z_OK) {
    return ""; // only on memory exhaustion, which the allocator does not return from
  }
  return base64_encode(packed.data(), packed_len);
}

namespace {

// Decodes the base64, inflates the eight count bytes, checks the count, and only then inflates the
// variables, so a bad count is refused before memory is taken for them. A null expected_count
// accepts whatever count the data states, within the bound below.
std::optional<Solution> read_solution(std::string_view text, const std::uint64_t* expected_count,
                                      std::string& error) {
  std::vector<unsigned char> packed;
  std::string why;
  if (!base64_decode(text, packed, why)) return refuse_solution(error, "not base64 (" + why + ")");

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return refuse_solution(error, "zlib could not start");
  // Releases zlib's state on every return below. It is set up after inflateInit has succeeded, so
  // there is always a state to release.
  struct End {
    z_stream& zs;
    ~End() { inflateEnd(&zs); }
  } end{zs};
  // avail_in is a 32-bit field on the usual platforms; a longer input would be cut short by the
  // cast below.
  if (packed.size() > UINT32_MAX) return refuse_solution(error, "the text is too long");
  zs.next_in = packed.data();
  zs.avail_in = static_cast<uInt>(packed.size());

  unsigned char header[8];
  std::size_t got = 0;
  // rc is carried on into the loop below: a stream that ends right after the count gives
  // Z_STREAM_END, and the loop is then skipped.
  int rc = inflate_into(zs, header, 8, got);
  if (rc != Z_OK && rc != Z_STREAM_END) return refuse_solution(error, "not a zlib stream");
  if (got < 8) return refuse_solution(error, "the data ends inside the variable count");
  std::uint64_t count = 0;
  for (int i = 0; i < 8; ++i)
    count |= static_cast<std::uint64_t>(header[i]) << (8 * i);
  if (expected_count != nullptr && count != *expected_count) {
    return refuse_solution(error, "its variable count " + std::to_string(count) + " is not the " +
                                      std::to_string(*expected_count) + " required");
  }
  // The stated count may not exceed what the compressed bytes can expand to.
  if (count > static_cast<std::uint64_t>(INT64_MAX) - 8 ||
      count + 8 > packed.size() * kMaxInflateRatio) {
    // For 20 packed bytes the largest count let through is 20 * 1032 - 8 = 20632. The first test
    // bounds the count before 8 is added, so that sum cannot wrap.
    return refuse_solution(error, "the variable count " + std::to_string(count) +
                                      " is larger than the compressed data can hold");
  }

  // The buffer grows with what the stream really holds, never past the count, so a count that
  // the data does not fill costs no more than the data itself.
  Solution solution;
  Vec<std::uint8_t>& vars = solution.variables;
  while (vars.size() < count && rc != Z_STREAM_END) {
    // Each round asks for as much as is already held, but at least 65536 bytes, and no more than
    // is left. A count of 200000 takes rounds of 65536, 65536 and 68928. The UINT32_MAX cap keeps
    // room within what inflate_into takes.
    const std::uint64_t have = vars.size();
    const std::uint64_t room =
        std::min<std::uint64_t>({count - have, std::max<std::uint64_t>(have, 1 << 16), UINT32_MAX});
    vars.reserve_exact(room);
    unsigned char* at = vars.extend_uninitialized(room);
    rc = inflate_into(zs, at, static_cast<std::uint32_t>(room), got);
    // Drops the part that inflate did not fill, so no uninitialized byte stays in the list and the
    // size tells how much the stream really gave.
    vars.truncate(have + got);
    if (rc != Z_OK && rc != Z_STREAM_END) return refuse_solution(error, "a corrupt zlib stream");
    // Without this break a truncated input would loop forever, since each further round would add
    // nothing.
    if (got < room && rc == Z_OK) break; // the input ended inside the stream
  }
  // Catches both a stream that ended early and an input that ran out. Past this point the size
  // equals the count, because no round asks for more than is missing.
  if (vars.size() < count) {
    return refuse_solution(error, "the data holds " + std::to_string(vars.size()) +
                                      " variables, fewer than its count " + std::to_string(count));
  }
  // The last round stops once its output is full, perhaps before zlib has reached the end of the
  // stream. Asking for one more byte makes it go on: a byte delivered means too much data, while
  // Z_STREAM_END with none means that the end was reached and the checksum matched.
  if (rc != Z_STREAM_END) {
    unsigned char extra;
    rc = inflate_into(zs, &extra, 1, got);
    if (got != 0) {
      return refuse_solution(error, "the data holds more variables than its count " +
                                        std::to_string(count));
    }
    if (rc != Z_STREAM_END)
      return refuse_solution(error, "the zlib stream is incomplete or corrupt");
  }
  // Input that zlib left unread lies after the end of the stream. It is refused so that nothing
  // can be appended to a valid text unnoticed.
  if (zs.avail_in != 0) return refuse_solution(error, "trailing bytes after the zlib stream");
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint8_t b = vars.data()[i];
    // Each variable takes a whole byte, so values from 2 to 255 can occur in the data and must be
    // refused here. The message counts variables from 1.
    if (b > 1) {
      return refuse_solution(error, "variable " + std::to_string(i + 1) + " has the byte " +
                                        std::to_string(b) + " (only 0 and 1 are booleans)");
    }
  }
  return solution;
}

} // namespace

std::optional<Solution> read_solution_text(std::string_view text, std::string& error) {
  return read_solution(text, nullptr, error);
}

// A count other than expected_count is refused after inflating just the eight count bytes, before
// any variable is read.
std::optional<Solution> read_solution_text(std::string_view text, std::uint64_t expected_count,
                                           std::string& error) {
  return read_solution(text, &expected_count, error);
}

std::uint64_t max_solution_text_size(std::uint64_t count) {
  // compressBound(n) = n + n/4096 + n/16384 + n/33554432 + 13, computed without narrowing.
  const std::uint64_t n = std::min<std::uint64_t>(count, UINT64_MAX / 2) + 8;
  // For 1000 variables n is 1008, the shifts all give 0, packed is 1021 and the text is at most
  // 341 * 4 = 1364 characters. Capping the count at half the 64-bit range keeps these sums and the
  // growth by a third from overflowing.
  const std::uint64_t packed = n + (n >> 12) + (n >> 14) + (n >> 25) + 13;
  return (packed + 2) / 3 * 4;
}

// Two layers are undone in turn: the JSON string with its escapes, then the Solution text inside
// it. The error comes from whichever layer fails first.
std::optional<Solution> read_solution_value(std::string_view json, std::string& error) {
  std::optional<std::string> text = forms::read_string_value(json, kSolutionExpectation, error);
  if (!text) return std::nullopt;
  return read_solution_text(*text, error);
}

// ---- SolutionData ----

namespace {

// Reads one flat object with exactly the two known keys, in either order. level_ tells whether the
// object has been entered, and field_, set by on_key, decides which kind of value is accepted
// next. Nested lists and objects are refused, so level_ stays at 0 or 1.
class SolutionDataReader final : public json::Handler {
public:
  std::uint64_t num_variables = 0;
  std::string solution;

  const char* on_null() override { return refuse("null"); }
  const char* on_bool(bool b) override { return refuse(forms::describe_bool(b)); }
  const char* on_number(const json::Number& n) override {
    if (level_ == 1 && field_ == 1) {
      if (n.to_u64(num_variables)) return nullptr;
      // An integer that to_u64 does not take has the right kind but a wrong value, and is reported
      // so; a non-integral number falls through to the wrong-type message.
      if (n.integral) {
        message_ = "invalid value: " + forms::describe_number(n) + ", expected u64";
        return message_.c_str();
      }
    }
    return refuse(forms::describe_number(n));
  }
  const char* on_string(std::string_view s) override {
    if (level_ == 1 && field_ == 2) {
      solution.assign(s);
      return nullptr;
    }
    return refuse(forms::describe_string(s));
  }
  const char* on_begin_list() override { return refuse("sequence"); }
  const char* on_end_list() override { return nullptr; }
  const char* on_begin_object() override {
    if (level_ != 0) return refuse("map");
    level_ = 1;
    return nullptr;
  }
  const char* on_key(std::string_view key) override {
    // f doubles as the index into seen_ and the value of field_; 0 means an unknown key, which is
    // an error rather than skipped.
    int f = key == "num_variables" ? 1 : key == "solution" ? 2 : 0;
    if (f == 0) {
      message_ = "unknown field `" + forms::printable(key) + "`, expected a " +
                 std::string(kKeyExpectation) + ": one of `num_variables`, `solution`";
      return message_.c_str();
    }
    // A repeated key is refused instead of letting the later value replace the earlier one.
    if (seen_[f]) {
      message_ = "duplicate field `" + forms::printable(key) + "`";
      return message_.c_str();
    }
    seen_[f] = true;
    field_ = f;
    return nullptr;
  }
  const char* on_end_object() override {
    // Presence can only be judged once the object closes, because the keys come in any order. When
    // both are missing, num_variables is the one named.
    if (!seen_[1]) return "missing field `num_variables`";
    if (!seen_[2]) return "missing field `solution`";
    return nullptr;
  }

private:
  const char* refuse(std::string_view what) {
    // The expectation follows the place: the whole record before the object is entered, otherwise
    // the type of the current field.
    std::string_view expected = level_ == 0   ? kSolutionDataExpectation
                                : field_ == 1 ? std::string_view("u64")
                                              : std::string_view("a Solution text (a string)");
    // message_ keeps the text alive behind the returned pointer until read_solution_data has
    // copied it into its error.
    message_ = forms::invalid_type(what, expected);
    return message_.c_str();
  }

  int level_ = 0;
  int field_ = 0; // 1 num_variables, 2 solution
  bool seen_[3] = {};
  std::string message_;
};

} // namespace

// Checks the record's shape only. The solution string is kept as it stands, neither decoded nor
// compared with num_variables; read_solution_text does that work when called with the count.
std::optional<SolutionData> read_solution_data(std::string_view json, std::string& error) {
  SolutionDataReader reader;
  json::ParseError parse_error;
  if (!json::read(json, reader, parse_error)) {
    error = "invalid SolutionData record: " + forms::located(parse_error);
    return std::nullopt;
  }
  return SolutionData{reader.num_variables, Text::from(reader.solution)};
}

std::string write_solution_data(const SolutionData& data) {
  // A Solution text is base64 and needs no escaping; any other text is escaped as JSON needs.
  std::string out = "{\"num_variables\":" + std::to_string(data.num_variables) + ",\"solution\":\"";
  for (char c : data.solution.view()) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += "\"}";
  return out;
}

} // namespace kel::satisfiability
