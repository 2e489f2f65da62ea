// The challenge's text forms: each form round-trips, each malformed input is refused with a
// message that says what was wrong, and a value of another kind names the type's expectation.
#include "kel-challenges/src/satisfiability/text_forms/dimacs.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kel::satisfiability;

// A row of the refusal tables. The parts are matched as substrings in any order, so a row fixes
// the facts a message must give and not its full wording.
struct Malformed {
  std::string input;
  std::vector<std::string> message_parts; // each must appear in the error
};

// Works with any callable that takes the input and an error string and returns an optional. It
// uses EXPECT throughout, so one failing row does not hide the rows after it.
template <typename Reader> void expect_refused(const std::vector<Malformed>& rows, Reader read) {
  for (const Malformed& row : rows) {
    // The trace is cut to 200 characters because some rows hold long inputs.
    SCOPED_TRACE("input: " + row.input.substr(0, 200));
    std::string error;
    EXPECT_FALSE(read(row.input, error).has_value());
    // This holds for all rows, including inputs that contain line breaks themselves.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    for (const std::string& part : row.message_parts) {
      EXPECT_NE(error.find(part), std::string::npos) << "error: " << error << "\nlacks: " << part;
    }
  }
}

// ---- Seed ----

TEST(SeedHex, RoundTripsAndReadsEitherCase) {
  // The bytes are i * 37 + 5 modulo 256: 5, 42 and 79 come first, which is why the text must begin
  // with 052a4f, with two digits even for a small byte.
  Seed seed{};
  for (int i = 0; i < 32; ++i)
    seed.bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
  std::string hex = format_seed_hex(seed);
  EXPECT_EQ(hex.substr(0, 6), "052a4f");
  EXPECT_EQ(hex.size(), 64u);
  std::string error;
  for (std::string text : {hex, std::string(hex)}) {
    auto back = parse_seed_hex(text, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(0, std::memcmp(back->bytes, seed.bytes, 32));
  }
  // std::toupper leaves the decimal digits alone, so only the letters a to f change case.
  std::string upper = hex;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(c));
  auto back = parse_seed_hex(upper, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(0, std::memcmp(back->bytes, seed.bytes, 32));
}

// Positions in the messages count from 1. Rows about a bad digit keep the length at 64, so that
// the length check passes and the digit check is the one that answers.
TEST(SeedHex, RefusesWrongLengthsAndNonHexDigits) {
  const std::string good(64, 'a');
  expect_refused({{"", {"64 hexadecimal digits", "got 0"}},
                  {good.substr(1), {"got 63"}},
                  {good + "0", {"got 65"}},
                  {good.substr(1) + "g", {"character 64", "'g'"}},
                  {"0x" + good.substr(2), {"character 2", "'x'"}},
                  {" " + good.substr(1), {"character 1"}}},
                 parse_seed_hex);
}

// ---- Track ----

TEST(TrackText, RoundTripsAndTakesTheKeysInEitherOrder) {
  // These are the largest values of the 64-bit and the 32-bit field, so the text must not pass
  // through a narrower or signed type.
  Track track{18446744073709551615ULL, 4294967295U};
  std::string text = write_track(track);
  EXPECT_EQ(text, "num_variables=18446744073709551615,clauses_to_variables_ratio=4294967295");
  std::string error;
  auto back = read_track(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->num_variables, track.num_variables);
  EXPECT_EQ(back->clauses_to_variables_ratio, track.clauses_to_variables_ratio);
  // Leading zeros are accepted and stay decimal: 0050 reads as 50, not as octal 40.
  back = read_track("clauses_to_variables_ratio=4267,num_variables=0050", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->num_variables, 50u);
  EXPECT_EQ(back->clauses_to_variables_ratio, 4267u);
}

// The text is split at commas and each part at its first '='. With ';' as separator the value is
// therefore "5;clauses_to_variables_ratio=1", not a number, and a trailing comma leaves an empty
// last part. Blanks are not trimmed, so "num_variables " is an unknown key. The range rows are one
// above the largest values, 2^64 and 2^32.
TEST(TrackText, RefusesMissingRepeatedUnknownKeysAndBadNumbers) {
  const std::string expectation(kTrackExpectation);
  expect_refused(
      {{"", {"is not key=value", expectation}},
       {"num_variables=5", {"missing key 'clauses_to_variables_ratio'", expectation}},
       {"clauses_to_variables_ratio=5", {"missing key 'num_variables'"}},
       {"num_variables=5,num_variables=6,clauses_to_variables_ratio=1", {"given twice"}},
       {"num_variables=5,clauses_to_variables_ratio=1,clauses_to_variables_ratio=1",
        {"given twice"}},
       {"num_variables=5,clauses_to_variables_ratio=1,seed=3", {"unknown key 'seed'"}},
       {"num_variables=5,ratio=1", {"unknown key 'ratio'"}},
       {"num_variables = 5,clauses_to_variables_ratio=1", {"unknown key 'num_variables '"}},
       {"num_variables=5,clauses_to_variables_ratio=1,", {"'' is not key=value"}},
       {"num_variables=5;clauses_to_variables_ratio=1", {"not a decimal number"}},
       {"num_variables=,clauses_to_variables_ratio=1", {"num_variables: an empty value"}},
       {"num_variables=-5,clauses_to_variables_ratio=1", {"'-5' is not a decimal number"}},
       {"num_variables=+5,clauses_to_variables_ratio=1", {"'+5' is not a decimal number"}},
       {"num_variables=5.0,clauses_to_variables_ratio=1", {"not a decimal number"}},
       {"num_variables=0x10,clauses_to_variables_ratio=1", {"not a decimal number"}},
       {"num_variables=18446744073709551616,clauses_to_variables_ratio=1", {"out of range"}},
       {"num_variables=5,clauses_to_variables_ratio=4294967296", {"out of range", "4294967295"}},
       {"num_variables5,clauses_to_variables_ratio=1", {"'num_variables5' is not key=value"}}},
      read_track);
}

// The same track text, wrapped in a JSON string. Other JSON kinds are refused by kind, a
// well-formed string still goes through the track rules, and an unterminated one fails as JSON.
TEST(TrackText, AsAJsonValueMustBeAString) {
  std::string error;
  auto track = read_track_value(R"("num_variables=7,clauses_to_variables_ratio=4267")", error);
  ASSERT_TRUE(track) << error;
  EXPECT_EQ(track->num_variables, 7u);
  const std::string expectation(kTrackExpectation);
  expect_refused({{"5", {"invalid type: integer `5`", expectation}},
                  {"-2.5", {"floating point `-2.5`", expectation}},
                  {"[]", {"sequence", expectation}},
                  {"{}", {"map", expectation}},
                  {"true", {"boolean `true`", expectation}},
                  {"null", {"null", expectation}},
                  {"\"num_variables=1\"", {"missing key"}},
                  {"\"unterminated", {"EOF while parsing a string"}}},
                 read_track_value);
}

// ---- Challenge ----

Challenge sample_challenge() {
  // This challenge has no sensible meaning on purpose: an empty clause, literal 0, repeated and
  // opposite literals and both 32-bit extremes. The record form must carry them all unchanged.
  Challenge c{};
  for (int i = 0; i < 32; ++i)
    c.seed.bytes[i] = static_cast<std::uint8_t>(255 - i);
  c.num_variables = 18446744073709551615ULL;
  const std::vector<std::vector<Literal>> clauses = {
      {1, -2, 3}, {}, {INT32_MIN, INT32_MAX}, {-1}, {0, 5, 5, -5}};
  for (const auto& clause : clauses)
    c.clauses.push(Clause::from(clause.data(), clause.size()));
  return c;
}

// The second argument must be the challenge that was read back, since the capacity check applies
// to it alone.
void expect_same(const Challenge& a, const Challenge& b) {
  EXPECT_EQ(0, std::memcmp(a.seed.bytes, b.seed.bytes, 32));
  EXPECT_EQ(a.num_variables, b.num_variables);
  // A fatal check, because the loop below indexes both lists by the size of the first.
  ASSERT_EQ(a.clauses.size(), b.clauses.size());
  for (std::size_t i = 0; i < a.clauses.size(); ++i) {
    EXPECT_EQ(std::vector<Literal>(a.clauses[i].begin(), a.clauses[i].end()),
              std::vector<Literal>(b.clauses[i].begin(), b.clauses[i].end()));
    EXPECT_EQ(b.clauses[i].capacity(), b.clauses[i].size()); // one exact block per clause
  }
}

TEST(ChallengeRecord, RoundTripsThroughTextAndStreams) {
  Challenge c = sample_challenge();
  std::string text;
  write_challenge_record(c, text);
  // The writer's output is fixed to the byte: seed, num_variables, clauses, in that order and
  // without whitespace.
  EXPECT_EQ(text, "{\"seed\":\"" + format_seed_hex(c.seed) +
                      "\",\"num_variables\":18446744073709551615,\"clauses\":[[1,-2,3],[],"
                      "[-2147483648,2147483647],[-1],[0,5,5,-5]]}");
  std::string error;
  auto back = read_challenge_record(text, error);
  ASSERT_TRUE(back) << error;
  expect_same(c, *back);

  // The second pass goes through a C stream. The file must be rewound between writing and reading,
  // or the reader would start at the end.
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(write_challenge_record(c, f));
  std::rewind(f);
  back = read_challenge_record(f, error);
  std::fclose(f);
  ASSERT_TRUE(back) << error;
  expect_same(c, *back);
}

TEST(ChallengeRecord, ManyClausesRoundTripInChunks) {
  Challenge c{};
  c.num_variables = 100000;
  for (int i = 0; i < 200000; ++i) {
    // The remainders plus 1 keep each magnitude between 1 and 100000. With at least 9 bytes per
    // clause, the text comes to more than 1.8 million bytes.
    Literal l[3] = {i % 100000 + 1, -(i * 7 % 100000 + 1), i * 13 % 100000 + 1};
    c.clauses.push(Clause::from(l, 3));
  }
  std::string text;
  write_challenge_record(c, text);
  std::FILE* f = std::tmpfile();
  ASSERT_TRUE(write_challenge_record(c, f));
  std::rewind(f);
  std::string streamed(text.size() + 1, '\0');
  streamed.resize(std::fread(streamed.data(), 1, streamed.size(), f));
  std::fclose(f);
  // The string and stream writers must agree byte for byte; the buffer's spare byte would reveal
  // surplus output.
  EXPECT_EQ(streamed, text);
  std::string error;
  auto back = read_challenge_record(text, error);
  ASSERT_TRUE(back) << error;
  expect_same(c, *back);
}

// Here the clauses come before num_variables, so reading literals must not depend on already
// knowing the variable count.
TEST(ChallengeRecord, TakesFieldsInAnyOrderWithWhitespace) {
  std::string seed(64, '0');
  std::string error;
  auto c = read_challenge_record(
      "\n{ \"clauses\" : [ [ 2 , -1 ] ],\r\n\t\"num_variables\": 2, \"seed\": \"" + seed + "\" }\n",
      error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->num_variables, 2u);
  ASSERT_EQ(c->clauses.size(), 1u);
  EXPECT_EQ(c->clauses[0][1], -1);
}

TEST(ChallengeRecord, RefusesMalformedRecordsNamingTheProblem) {
  const std::string seed = "\"seed\":\"" + std::string(64, 'f') + "\"";
  // The head leaves the object open after two valid fields, so a row built on it can fail only
  // through what it adds.
  const std::string head = "{" + seed + ",\"num_variables\":3,";
  const std::string expectation(kChallengeExpectation), key(kKeyExpectation);
  // Numbers are judged by their written form: 1e2 is a floating point 100 and not an integer, and
  // 2^64 no longer fits an integer and is reported as floating point. Columns count from 1: in the
  // second line of the "[[1 2]]" row the digit 2 is the 15th character. The lambda at the end
  // picks the text reader among the overloads, which a bare function name could not do for a
  // template parameter.
  expect_refused(
      {{"\"a text\"", {"invalid type: string \"a text\"", expectation}},
       {"7", {"integer `7`", expectation}},
       {"[1,2]", {"sequence", expectation}},
       {"null", {"null", expectation}},
       {head + "\"clauses\":[],\"extra\":1}", {"unknown field `extra`", key}},
       {head + "\"\":[]}", {"unknown field ``", key}},
       {head + "\"clauses\":[],\"seed\":\"00\"}", {"duplicate field `seed`"}},
       {"{" + seed + ",\"clauses\":[]}", {"missing field `num_variables`"}},
       {"{\"num_variables\":3,\"clauses\":[]}", {"missing field `seed`"}},
       {"{" + seed + ",\"num_variables\":3}", {"missing field `clauses`"}},
       {head + "\"clauses\":[[1,2147483648]]}", {"integer `2147483648`", "expected i32"}},
       {head + "\"clauses\":[[-2147483649]]}", {"integer `-2147483649`", "expected i32"}},
       {head + "\"clauses\":[[1.5]]}", {"invalid type: floating point `1.5`", "expected i32"}},
       {head + "\"clauses\":[[1e2]]}", {"floating point `100`", "expected i32"}},
       {head + "\"clauses\":[[\"1\"]]}", {"string \"1\"", "expected i32"}},
       {head + "\"clauses\":[[[1]]]}", {"sequence", "expected i32"}},
       {head + "\"clauses\":[1]}", {"integer `1`", "expected a clause"}},
       {head + "\"clauses\":[{}]}", {"map", "expected a clause"}},
       {head + "\"clauses\":{}}", {"map", "expected a sequence of clauses"}},
       {head + "\"clauses\":null}", {"null", "expected a sequence of clauses"}},
       {"{" + seed + ",\"num_variables\":-1,\"clauses\":[]}", {"integer `-1`", "expected u64"}},
       {"{" + seed + ",\"num_variables\":18446744073709551616,\"clauses\":[]}",
        {"floating point", "expected u64"}},
       {"{" + seed + ",\"num_variables\":\"3\",\"clauses\":[]}", {"string \"3\"", "expected u64"}},
       {"{\"seed\":\"abc\",\"num_variables\":3,\"clauses\":[]}",
        {"invalid value: string \"abc\"", "64 hexadecimal digits"}},
       {"{\"seed\":7,\"num_variables\":3,\"clauses\":[]}",
        {"integer `7`", "a string of 64 hexadecimal digits"}},
       {head + "\"clauses\":[[1,2],]}", {"trailing comma at line 1 column"}},
       {head + "\n\"clauses\":[[1 2]]}", {"expected `,` or `]` at line 2 column 15"}},
       {head + "\"clauses\":[[1,2]]", {"EOF while parsing an object"}},
       {head + "\"clauses\":[]} x", {"trailing characters"}}},
      [](std::string_view text, std::string& error) { return read_challenge_record(text, error); });
}

// ---- Reading streams ----

// A stream that holds `prefix`, then `repeat` again and again without end; counts what is read.
struct Endless {
  // The prefix may be empty but repeat may not, since the offset is taken modulo its size.
  std::string prefix, repeat;
  std::uint64_t read = 0;
};

// The read callback of a cookie stream. It always fills the whole request and never returns 0, the
// value that would signal the end of the input.
ssize_t read_endless(void* cookie, char* buffer, std::size_t size) {
  auto* e = static_cast<Endless*>(cookie);
  // The counter serves both as the total handed out and as the position in the text. After the 10
  // bytes of "p cnf 3 1\n", read is 10 and the next byte is repeat[0].
  for (std::size_t i = 0; i < size; ++i, ++e->read) {
    buffer[i] = e->read < e->prefix.size()
                    ? e->prefix[e->read]
                    : e->repeat[(e->read - e->prefix.size()) % e->repeat.size()];
  }
  return static_cast<ssize_t>(size);
}

// The stream readers stop on what no challenge can hold, without reading an input to its end
// (these have none): a byte no record holds, a token or word past kMaxTokenBytes, clauses
// past the budget, or the end marker of DIMACS.
TEST(StreamReaders, StopWithoutReadingAnEndlessInput) {
  const std::string head =
      "{\"seed\":\"" + std::string(64, '0') + "\",\"num_variables\":3,\"clauses\":[";
  // One mebibyte, the 1048576 that the budget messages below must quote.
  const std::uint64_t budget = 1 << 20;
  struct Case {
    const char* name;
    bool dimacs;
    // A zero byte has to be built as std::string(1, '\0'): from the literal "\0" the string would
    // come out empty.
    std::string prefix, repeat;
    const char* error; // null: accepted
    bool exhausted;
  } cases[] = {
      {"DIMACS of zero bytes", true, "", std::string(1, '\0'),
       "line 1: a word longer than 4096 bytes: '\\x00", false},
      {"DIMACS of one endless clause", true, "p cnf 3 1\n", "1 -2 3 ",
       "line 2: holding the challenge read so far would take more than 1048576 bytes", true},
      {"DIMACS of endless clauses", true, "p cnf 3 1\n", "1 -2 3 0\n",
       "holding the challenge read so far would take more than 1048576 bytes", true},
      {"DIMACS ended by %", true, "p cnf 1 1\n1 0\n%\n", "anything ", nullptr, false},
      {"record of zero bytes", false, "", std::string(1, '\0'),
       "invalid Challenge record: expected value at line 1 column 1", false},
      {"record with an endless key", false, "{\n \"", "k",
       "invalid Challenge record: a string longer than 4096 bytes at line 2 column 2 (kkk", false},
      {"record with an endless number", false, "{\"num_variables\":", "9",
       "a number or literal longer than 4096 bytes at line 1 column 18 (999", false},
      {"record with a control byte in a string", false, "{\"seed\":\"", "\x01",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10",
       false},
      {"record whose error comes before an endless string", false, "{\"seed\":1,\"x\":\"", "k",
       "invalid type: integer `1`, expected a string of 64 hexadecimal digits at line 1 column 9",
       false},
      {"record of endless clauses", false, head, "[1,-2,3],",
       "holding its text would take more than 1048576 bytes", true},
  };
  for (const Case& c : cases) {
    Endless source{c.prefix, c.repeat};
    // fopencookie is a GNU extension that makes a FILE* out of callbacks. With no seek callback
    // the stream can only be read forward, like a pipe.
    std::FILE* in = fopencookie(&source, "r", cookie_io_functions_t{read_endless, {}, {}, {}});
    ASSERT_NE(in, nullptr);
    // A new budget for each case, because exhausted is set on the object and would otherwise carry
    // over into the next one.
    ReadBudget limit{budget};
    std::string error;
    std::optional<Challenge> challenge =
        c.dimacs ? read_dimacs(in, error, &limit) : read_challenge_record(in, error, &limit);
    std::fclose(in);
    // The 2^18 bytes on top of the budget leave room for input that was fetched into buffers but
    // not yet parsed.
    EXPECT_LE(source.read, budget + (1 << 18)) << c.name;
    // The flag separates an input that is too large for the budget from one that is malformed;
    // both return no challenge.
    EXPECT_EQ(limit.exhausted, c.exhausted) << c.name;
    // In the accepted case the '%' line ends the clauses, so the endless text behind it must not
    // be parsed or waited for.
    if (c.error == nullptr) {
      EXPECT_TRUE(challenge) << c.name << ": " << error;
      continue;
    }
    EXPECT_FALSE(challenge) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

// The text readers and the stream readers take the same texts: a token longer than
// kMaxTokenBytes is refused by both, one within it accepted by both.
TEST(StreamReaders, BoundTokensNotLines) {
  const std::string seed = "\"seed\":\"" + std::string(64, '0') + "\"";
  std::string many_clauses = "{" + seed + ",\"num_variables\":3,\"clauses\":[";
  // Each clause takes 9 bytes, so 100000 of them make a 900000-byte line, far beyond the token
  // bound while each number in it stays short.
  for (int i = 0; i < 100000; ++i)
    many_clauses += "[1,-2,3],";
  many_clauses += "[3]]}";
  std::string one_line_dimacs = "p cnf 3 100000\n";
  for (int i = 0; i < 100000; ++i)
    one_line_dimacs += "1 -2 3 0 ";
  // One byte short of the bound. Adding "1" gives a word of exactly kMaxTokenBytes with the value
  // 1, which DIMACS accepts, and a further leading 0 takes it past the bound. The record number is
  // within the bound but refused all the same, because JSON does not allow leading zeros.
  const std::string zeros(kMaxTokenBytes - 1, '0');
  struct Case {
    const char* name;
    bool dimacs;
    std::string text;
    bool accepted;
  } cases[] = {
      {"a record of one 900 KB line", false, many_clauses, true},
      {"DIMACS of one 900 KB line", true, one_line_dimacs, true},
      {"a DIMACS word of max_token_bytes", true, "p cnf 3 1\n" + zeros + "1 0\n", true},
      {"a DIMACS word one longer", true, "p cnf 3 1\n0" + zeros + "1 0\n", false},
      {"a record number of max_token_bytes", false,
       "{" + seed + ",\"num_variables\":" + zeros + "3,\"clauses\":[]}", false},
      {"a record key one longer than max_token_bytes", false,
       "{\"" + std::string(kMaxTokenBytes + 1, 'k') + "\":1}", false},
  };
  for (const Case& c : cases) {
    std::string text_error, stream_error;
    std::optional<Challenge> from_text =
        c.dimacs ? read_dimacs(c.text, text_error) : read_challenge_record(c.text, text_error);
    // The cast only satisfies the signature of fmemopen; mode "r" does not write to the buffer.
    std::FILE* in = fmemopen(const_cast<char*>(c.text.data()), c.text.size(), "r");
    std::optional<Challenge> from_stream =
        c.dimacs ? read_dimacs(in, stream_error) : read_challenge_record(in, stream_error);
    std::fclose(in);
    EXPECT_EQ(from_text.has_value(), c.accepted) << c.name << ": " << text_error;
    EXPECT_EQ(from_stream.has_value(), c.accepted) << c.name << ": " << stream_error;
    // Accepted cases leave both strings empty; refused ones must give the same message, position
    // included, whichever way the text came in.
    EXPECT_EQ(text_error, stream_error) << c.name;
  }
}

// ---- Solution ----

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// An encoder separate from the one under test, so the two can be checked against each other. Three
// bytes become four characters: the single byte 1 gives w = 0x010000, the indices 0 and 16, and so
// "AQ==".
std::string base64(const std::vector<unsigned char>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t w = bytes[i] << 16;
    if (i + 1 < bytes.size()) w |= bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) w |= bytes[i + 2];
    out += kBase64Alphabet[w >> 18];
    out += kBase64Alphabet[(w >> 12) & 63];
    // Characters that would hold no input bits are replaced by '='. The unused low bits of the
    // last real character stay 0.
    out += i + 1 < bytes.size() ? kBase64Alphabet[(w >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64Alphabet[w & 63] : '=';
  }
  return out;
}

std::vector<unsigned char> zlib(const std::vector<unsigned char>& raw) {
  // compressBound gives an upper limit for the buffer. compress2 takes that capacity in n and
  // stores the real length there, to which the vector is then cut.
  uLongf n = compressBound(raw.size());
  std::vector<unsigned char> out(n);
  // EXPECT rather than ASSERT, because ASSERT_* cannot be used in a function that returns a value.
  EXPECT_EQ(compress2(out.data(), &n, raw.data(), raw.size(), 6), Z_OK);
  out.resize(n);
  return out;
}

// The serialized bytes: count as 8 little-endian bytes, then the variables' bytes.
std::vector<unsigned char> serialized(std::uint64_t count, const std::vector<unsigned char>& vars) {
  // The count is a parameter of its own and is not derived from vars, so that tests can build
  // streams whose count disagrees with their contents.
  std::vector<unsigned char> raw;
  for (int i = 0; i < 8; ++i)
    raw.push_back(static_cast<unsigned char>(count >> (8 * i)));
  raw.insert(raw.end(), vars.begin(), vars.end());
  return raw;
}

// For text made of alphabet characters and '=' only, since strchr must find each character. For
// "AQ==", A brings 6 zero bits and Q the value 16; at 12 bits the byte 16 >> 4 = 1 is taken and 4
// bits are left over and dropped.
std::vector<unsigned char> unbase64(const std::string& text) {
  std::vector<unsigned char> out;
  std::uint32_t w = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    w = (w << 6) | static_cast<std::uint32_t>(std::strchr(kBase64Alphabet, c) - kBase64Alphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Bits already taken stay in the upper part of w; the cast to a byte cuts them off.
      out.push_back(static_cast<unsigned char>(w >> bits));
    }
  }
  return out;
}

TEST(SolutionText, IsBase64OfTheZlibStreamOfCountAndBytes) {
  Solution s{kel::Vec<std::uint8_t>::zeroed(5)};
  s.variables[1] = 1;
  s.variables[4] = 1;
  std::string text = write_solution_text(s);
  std::vector<unsigned char> packed = unbase64(text);
  // 64 bytes are ample for the 13 expected: 8 for the count and 5 for the variables. uncompress
  // reports the real length through n.
  std::vector<unsigned char> raw(64);
  uLongf n = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &n, packed.data(), packed.size()), Z_OK);
  raw.resize(n);
  EXPECT_EQ(raw, serialized(5, {0, 1, 0, 0, 1}));
  // Encoding the decoded bytes again must restore the text, which rules out missing padding or
  // another alphabet.
  EXPECT_EQ(base64(packed), text); // padded, standard alphabet
}

TEST(SolutionText, RoundTripsEverySize) {
  // 0 is a count with no variables behind it, and the small sizes make the base64 tail vary in
  // length.
  for (std::size_t n : {0, 1, 2, 3, 7, 64, 1000, 100003}) {
    SCOPED_TRACE(n);
    Solution s{kel::Vec<std::uint8_t>::zeroed(n)};
    for (std::size_t i = 0; i < n; ++i)
      s.variables[i] = (i * 2654435761u >> 7) & 1;
    std::string error;
    auto back = read_solution_text(write_solution_text(s), error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->variables.size(), n);
    EXPECT_EQ(back->variables.capacity(), n);
    // For n = 0 the comparison is skipped, so memcmp is never handed the pointers of empty
    // buffers.
    EXPECT_EQ(0, n == 0 ? 0 : std::memcmp(back->variables.data(), s.variables.data(), n));
  }
}

TEST(SolutionText, RefusesEveryMalformedLayer) {
  const std::string expectation(kSolutionExpectation);
  const std::string good = base64(zlib(serialized(3, {1, 0, 1})));
  // The zlib stream ends before this byte, so inflating succeeds and the leftover is what must be
  // refused.
  std::vector<unsigned char> trailing = zlib(serialized(3, {1, 0, 1}));
  trailing.push_back(0);
  // Without its last byte the checksum is incomplete, although all of the variables have already
  // been inflated.
  std::vector<unsigned char> truncated = zlib(serialized(3, {1, 0, 1}));
  truncated.pop_back();
  std::vector<unsigned char> corrupt = zlib(serialized(3, {1, 0, 1}));
  corrupt[corrupt.size() - 1] ^= 1; // the checksum
  // The rows go from the outer layer inwards: base64, zlib, count, variable bytes. In "AB==" the B
  // has the value 1, so one of its four unused bits is set, and C = 2 does the same in "ABC=".
  // Variables are numbered from 1 in messages, so {1, 2, 1} names variable 2. Counts such as 2^40
  // are refused because so short a stream cannot inflate to that many bytes.
  expect_refused(
      {{good.substr(0, good.size() - 1), {"not base64", "multiple of 4", expectation}},
       {"ab$d", {"not base64", "character 3"}},
       {"ab=d", {"not base64"}},
       {"a===", {"not base64"}},
       {"=AAA", {"not base64"}},
       {"AB==", {"padding leaves bits set"}},
       {"ABC=", {"padding leaves bits set"}},
       {"", {"ends inside the variable count"}},
       {base64({1, 2, 3, 4, 5, 6}), {"not a zlib stream"}},
       {base64(zlib({1, 2, 3})), {"ends inside the variable count"}},
       {base64(zlib(serialized(4, {1, 0, 1}))), {"holds 3 variables, fewer than its count 4"}},
       {base64(zlib(serialized(0, {}))).substr(0, 8), {"incomplete"}},
       {base64(zlib(serialized(2, {1, 0, 1}))), {"more variables than its count 2"}},
       {base64(zlib(serialized(0, {0}))), {"more variables than its count 0"}},
       {base64(zlib(serialized(3, {1, 2, 1}))), {"variable 2 has the byte 2"}},
       {base64(trailing), {"trailing bytes"}},
       {base64(truncated), {expectation}},
       {base64(corrupt), {"corrupt"}},
       {base64(zlib(serialized(1ULL << 40, {1, 0}))), {"larger than the compressed data"}},
       {base64(zlib(serialized(~0ULL, {}))), {"larger than the compressed data"}}},
      [](std::string_view text, std::string& error) { return read_solution_text(text, error); });
}

// A zlib stream that stores `raw` in one stored block and then pads it with `padding` empty
// stored blocks (5 bytes each): valid zlib, but far larger than what it inflates to.
std::vector<unsigned char> padded_stream(const std::vector<unsigned char>& raw,
                                         std::size_t padding) {
  // These two bytes are the zlib header. Deflate blocks follow, then the checksum.
  std::vector<unsigned char> out = {0x78, 0x01};
  // A stored block is a byte with the final flag, the length and its complement, both low byte
  // first, then the data uncompressed. The 16-bit length limits raw to 65535 bytes.
  auto stored = [&](bool final, const unsigned char* data, std::uint16_t n) {
    out.insert(out.end(), {static_cast<unsigned char>(final ? 1 : 0), static_cast<unsigned char>(n),
                           static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(~n),
                           static_cast<unsigned char>(~n >> 8)});
    out.insert(out.end(), data, data + n);
  };
  stored(false, raw.data(), static_cast<std::uint16_t>(raw.size()));
  for (std::size_t i = 0; i < padding; ++i)
    stored(false, nullptr, 0);
  stored(true, nullptr, 0);
  // Adler-32 covers the uncompressed bytes only, so empty blocks do not change it. It is stored
  // high byte first, unlike the block lengths.
  uLong adler = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(adler >> shift));
  return out;
}

// A count beyond 2^32 whose stream holds a few bytes: the padding lets it pass the inflate-ratio
// bound, and only the count of bytes really inflated can refuse it.
TEST(SolutionText, MustInflateToExactlyItsCountAtEverySize) {
  // The value is 4294967299. Cut to 32 bits it would be 3, exactly the number of variables
  // present, so a reader that narrowed the count would accept this stream.
  const std::uint64_t forged = (1ULL << 32) + 3;
  // Deflate expands at most about 1032 to 1. 4294967307 / 1032 = 4161790 bytes are needed, so
  // 832359 blocks of 5 bytes, 4161795 in all, are just enough to make the count plausible.
  const std::size_t padding = (forged + 8) / 1032 / 5 + 1;
  std::string error;
  EXPECT_FALSE(
      read_solution_text(base64(padded_stream(serialized(forged, {1, 0, 1}), padding)), error));
  EXPECT_NE(error.find("holds 3 variables, fewer than its count 4294967299"), std::string::npos)
      << error;
  // The same padding around a count that the data does fill is a valid stream.
  auto padded = read_solution_text(base64(padded_stream(serialized(3, {1, 0, 1}), 1000)), error);
  ASSERT_TRUE(padded) << error;
  EXPECT_EQ(padded->variables.size(), 3u);
}

// A reader told the count it needs refuses any other count from the 8 count bytes alone: the
// corrupt data behind them is never inflated.
TEST(SolutionText, WithAnExpectedCountRefusesAnotherCountBeforeInflatingTheRest) {
  // Three things are wrong behind the count of 5: too few variables, bytes other than 0 and 1, and
  // a changed checksum. Which message appears thus shows how far the reader went.
  std::vector<unsigned char> corrupt_after_count = padded_stream(serialized(5, {2, 2, 2}), 0);
  corrupt_after_count[corrupt_after_count.size() - 1] ^= 1;
  const std::string good = base64(zlib(serialized(3, {1, 0, 1})));
  const std::string expectation(kSolutionExpectation);
  // The required counts lie below and above the 3 and 5 in the streams, and 2^40 shows that a huge
  // requirement is also settled by the comparison.
  for (std::uint64_t expected : {0ULL, 2ULL, 4ULL, 1ULL << 40}) {
    expect_refused(
        {{good, {"its variable count 3 is not the " + std::to_string(expected) + " required"}},
         {base64(corrupt_after_count), {"its variable count 5 is not the", expectation}}},
        [&](std::string_view text, std::string& error) {
          return read_solution_text(text, expected, error);
        });
  }
  std::string error;
  auto three = read_solution_text(good, 3, error);
  ASSERT_TRUE(three) << error;
  EXPECT_EQ(three->variables.size(), 3u);
  // With the matching count the reader does go on to inflate, and now the corruption is what it
  // reports.
  EXPECT_FALSE(read_solution_text(base64(corrupt_after_count), 5, error));
  EXPECT_NE(error.find("corrupt"), std::string::npos) << error;
}

TEST(SolutionText, AsAJsonValueMustBeAString) {
  Solution s{kel::Vec<std::uint8_t>::zeroed(2)};
  std::string error;
  // Plain quotes are enough to form the JSON string, since base64 text contains neither quotes nor
  // backslashes.
  auto back = read_solution_value("\"" + write_solution_text(s) + "\"", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->variables.size(), 2u);
  const std::string expectation(kSolutionExpectation);
  expect_refused({{"12", {"integer `12`", expectation}}, {"[\"AA==\"]", {"sequence", expectation}}},
                 read_solution_value);
}

// ---- SolutionData ----

// The host prints a reader's error as one line, so quoted input shows its control bytes escaped.
TEST(ReaderErrors, StayOnOneLineWhateverTheInputHolds) {
  // The track input holds a real line break. In the two JSON inputs the raw strings contain
  // escapes, so the control bytes appear only after the parser has decoded them, and the message
  // must escape them again.
  std::string error;
  EXPECT_FALSE(read_track("a\nb", error));
  EXPECT_NE(error.find("'a\\nb'"), std::string::npos) << error;
  EXPECT_FALSE(read_challenge_record(R"({"seed":"0\n1","num_variables":1,"clauses":[]})", error));
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_FALSE(read_solution_data(R"({"a\nb\u0001":1})", error));
  EXPECT_NE(error.find("a\\nb\\x01"), std::string::npos) << error;
}

// Whatever an input holds, a refusal quotes at most its first 60 bytes (never half a UTF-8
// sequence), then "…": a megabyte key or word does not become a megabyte error line.
TEST(ReaderErrors, QuoteAtMostTheFirst60Bytes) {
  const std::string big(1 << 20, 'k');
  // One ASCII byte followed by two-byte characters puts each é at an odd offset. The 60th byte is
  // then the first half of one, so the quotation must stop after 59 bytes.
  const std::string accented = "x" + [] {
    std::string s;
    for (int i = 0; i < 100; ++i)
      s += "\xc3\xa9"; // é
    return s;
  }();
  const std::string seed = "\"seed\":\"" + std::string(64, '0') + "\"";
  struct Case {
    const char* name;
    // Returns true when the reader refuses the input, with the message left in the argument.
    std::function<bool(std::string&)> refuses;
    std::string quoted; // the start of the input as the error must quote it
  } cases[] = {
      {"unknown record key",
       [&](std::string& e) { return !read_challenge_record("{\"" + big + "\":1}", e); },
       std::string(60, 'k')},
      {"unknown record key within the token bound",
       [&](std::string& e) {
         // 1000 bytes are within the token bound, so this key is refused as unknown, whereas the
         // megabyte key above already exceeds the bound. Both messages must shorten the quotation
         // in the same way.
         return !read_challenge_record("{\"" + std::string(1000, 'k') + "\":1}", e);
       },
       std::string(60, 'k')},
      {"unknown SolutionData key",
       [&](std::string& e) { return !read_solution_data("{\"" + accented + "\":1}", e); },
       accented.substr(0, 59)},
      {"seed string",
       [&](std::string& e) {
         return !read_challenge_record("{\"seed\":\"" + big + "\",\"num_variables\":1}", e);
       },
       std::string(60, 'k')},
      {"clause string",
       [&](std::string& e) {
         return !read_challenge_record(
             "{" + seed + ",\"num_variables\":1,\"clauses\":[[\"" + big + "\"]]}", e);
       },
       std::string(60, 'k')},
      {"track text", [&](std::string& e) { return !read_track(big, e); }, std::string(60, 'k')},
      {"track key", [&](std::string& e) { return !read_track(big + "=1", e); },
       std::string(60, 'k')},
      {"DIMACS word", [&](std::string& e) { return !read_dimacs("p cnf 1 1\n" + big, e); },
       std::string(60, 'k')},
      {"DIMACS literal beyond the range",
       [&](std::string& e) { return !read_dimacs("p cnf 1 1\n" + std::string(1000, '9'), e); },
       std::string(60, '9')},
      {"control bytes", [&](std::string& e) { return !read_track(std::string(100, '\n'), e); },
       [] {
         std::string s;
         // The limit counts input bytes and not printed ones: 60 line breaks are quoted as 120
         // characters.
         for (int i = 0; i < 60; ++i)
           s += "\\n";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(c.refuses(error)) << c.name;
    EXPECT_LT(error.size(), 400u) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    // The ellipsis must follow the quoted bytes directly, so both a longer and a shorter quotation
    // would fail.
    EXPECT_NE(error.find(c.quoted + "\u2026"), std::string::npos) << c.name << ": " << error;
  }
}

TEST(SolutionDataRecord, RoundTrips) {
  Solution s{kel::Vec<std::uint8_t>::zeroed(9)};
  s.variables[8] = 1;
  // The record stores the solution as text and does not decode it, so its own num_variables stands
  // beside the count packed inside that text.
  SolutionData data{9, kel::Text::from(write_solution_text(s))};
  std::string json = write_solution_data(data);
  EXPECT_EQ(json,
            "{\"num_variables\":9,\"solution\":\"" + std::string(data.solution.view()) + "\"}");
  std::string error;
  auto back = read_solution_data(json, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->num_variables, 9u);
  EXPECT_EQ(back->solution, data.solution);

  // This text is not base64, yet the record must carry it: what is tested is that the quote, the
  // backslash and the line break are escaped on writing and restored on reading.
  SolutionData odd{0, kel::Text::from("quote \" backslash \\ newline \n")};
  back = read_solution_data(write_solution_data(odd), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->solution, odd.solution);
}

TEST(SolutionDataRecord, RefusesMalformedRecordsNamingTheProblem) {
  const std::string expectation(kSolutionDataExpectation), key(kKeyExpectation);
  // The solution text is not decoded at this level: an empty one is no error in itself, and the
  // row that has it without num_variables is refused for the missing field alone.
  expect_refused(
      {{"\"text\"", {"string \"text\"", expectation}},
       {"3", {"integer `3`", expectation}},
       {"{\"num_variables\":1,\"solution\":\"AA==\",\"x\":0}", {"unknown field `x`", key}},
       {"{\"num_variables\":1,\"num_variables\":1,\"solution\":\"\"}",
        {"duplicate field `num_variables`"}},
       {"{\"solution\":\"\"}", {"missing field `num_variables`"}},
       {"{\"num_variables\":1}", {"missing field `solution`"}},
       {"{\"num_variables\":-1,\"solution\":\"\"}", {"integer `-1`", "expected u64"}},
       {"{\"num_variables\":1,\"solution\":5}", {"integer `5`", "Solution text"}},
       {"{\"num_variables\":1,\"solution\":[]}", {"sequence"}},
       {"{\"num_variables\":1,\"solution\":\"\"", {"EOF while parsing an object"}}},
      read_solution_data);
}

} // namespace
