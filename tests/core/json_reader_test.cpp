// The strict JSON reader and its ordered map: what it accepts, what it refuses and where, and
// that every byte it takes is released (earlier values of a repeated key at once).
#include "host/lib/host_allocator.h"
#include "kel-core/include/kel/core/json.h"
#include "runtime/include/kel/runtime/counters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kel::json::Number;
using kel::json::Object;
using kel::json::ParseError;
using kel::json::Value;

// The object is one level itself, so the result nests levels_inside_object + 1 deep. The prefix
// takes 5 bytes: nested_lists(126) is 5 + 126 + 126 + 1 = 258 bytes long, which puts an added "x"
// at column 259, and the 127th bracket of nested_lists(127) stands at column 5 + 127 = 132.
std::string nested_lists(int levels_inside_object) {
  return "{\"a\":" + std::string(levels_inside_object, '[') +
         std::string(levels_inside_object, ']') + "}";
}

struct Refused {
  std::string text;
  const char* message;
  // Both count from 1, and a line feed starts a new line at column 1. Text that ends too early is
  // reported one past its last byte, so three spaces give column 4. A number out of range is
  // placed at its first byte, an invalid one at the byte that breaks it.
  std::uint64_t line, column;
};

// Each row must be refused with this message at this place, and leave nothing allocated.
const std::vector<Refused> kRefusedObjects = {
    {"", "EOF while parsing a value", 1, 1},
    {"   ", "EOF while parsing a value", 1, 4},
    {"[]", "expected `{`", 1, 1},
    {"null", "expected `{`", 1, 1},
    {"1", "expected `{`", 1, 1},
    {"\"{}\"", "expected `{`", 1, 1},
    {"\f{}", "expected `{`", 1, 1},
    {"\xEF\xBB\xBF{}", "expected `{`", 1, 1},
    {"{}}", "trailing characters", 1, 3},
    {"{}x", "trailing characters", 1, 3},
    {"{} \n {}", "trailing characters", 2, 2},
    {"{\"a\":1,}", "trailing comma", 1, 8},
    {"{\"a\":[1,]}", "trailing comma", 1, 9},
    {"{1:2}", "key must be a string", 1, 2},
    {"{\"a\":1,2:3}", "key must be a string", 1, 8},
    {"{", "EOF while parsing an object", 1, 2},
    {"{\"a\":1", "EOF while parsing an object", 1, 7},
    {"{\"a\"", "EOF while parsing an object", 1, 5},
    {"{\"a\":", "EOF while parsing a value", 1, 6},
    {"{\"a\":[1", "EOF while parsing a list", 1, 8},
    {"{\"a\" 1}", "expected `:`", 1, 6},
    {"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
    {"{\"a\":[1 2]}", "expected `,` or `]`", 1, 9},
    {"{\"a\":tru}", "expected value", 1, 6},
    {"{\"a\":NaN}", "expected value", 1, 6},
    {"{\"a\":+1}", "expected value", 1, 6},
    {"{\"a\":.5}", "expected value", 1, 6},
    {"{\"a\":01}", "invalid number", 1, 7},
    {"{\"a\":-01}", "invalid number", 1, 8},
    {"{\"a\":1.}", "invalid number", 1, 8},
    {"{\"a\":1.e3}", "invalid number", 1, 8},
    {"{\"a\":-}", "invalid number", 1, 7},
    {"{\"a\":1e}", "invalid number", 1, 8},
    {"{\"a\":1e+}", "invalid number", 1, 9},
    {"{\"a\":1e400}", "number out of range", 1, 6},
    {"{\"a\":-1e400}", "number out of range", 1, 6},
    {"{\"a\":1" + std::string(400, '0') + "}", "number out of range", 1, 6},
    {"{\"a\":\"abc}", "EOF while parsing a string", 1, 11},
    {"{\"a\":\"x\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string", 1, 8},
    {"{\"a\":\"tab\there\"}", "control character (\\u0000-\\u001F) found while parsing a string", 1,
     10},
    {"{\"a\":\"\\n\nx\"}", "control character (\\u0000-\\u001F) found while parsing a string", 1,
     9},
    {"{\"a\":\"\\x\"}", "invalid escape", 1, 7},
    {"{\"a\":\"\\u12G4\"}", "invalid escape", 1, 11},
    {"{\"a\":\"\\ud800\"}", "lone leading surrogate in hex escape", 1, 7},
    {"{\"a\":\"\\ud800\\u0041\"}", "lone leading surrogate in hex escape", 1, 13},
    {"{\"a\":\"\\udc00\"}", "lone trailing surrogate in hex escape", 1, 7},
    {"{\"a\":[{\"b\":\"pending\",\"c\":[1,2,", "EOF while parsing a value", 1, 31},
    {"{\n  \"a\": 1,\n  \"b\": [true, false,]\n}", "trailing comma", 3, 21},
    {nested_lists(126) + "x", "trailing characters", 1, 259},
    {nested_lists(127), "recursion limit exceeded", 1, 132},
};

TEST(JsonReader, RefusesEachMalformedTextAtItsPlaceAndReleasesEverything) {
  for (const Refused& row : kRefusedObjects) {
    SCOPED_TRACE("text: " + row.text);
    // Two separate books are compared: the module's own counter and the host's tally of bytes not
    // yet given back. Both are read before the map exists, so each row is measured on its own.
    std::int64_t before = __curr_memory_usage;
    std::int64_t outstanding = kel::host::allocator_tally().outstanding_bytes;
    Object map;
    ParseError error;
    EXPECT_FALSE(kel::json::parse_object(row.text, map, error));
    EXPECT_STREQ(error.message, row.message);
    EXPECT_EQ(error.line, row.line);
    EXPECT_EQ(error.column, row.column);
    // The map is still alive here and in the two checks below, so a refused parse must itself drop
    // what it had built; the map's destructor has not yet run.
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(__curr_memory_usage, before);
    EXPECT_EQ(kel::host::allocator_tally().outstanding_bytes, outstanding);
  }
}

// Takes a whole JSON text whose top level may be any kind of value, not just an object. EXPECT is
// used because ASSERT cannot return from a function with a result; after a failed parse the test
// is marked failed and v is returned all the same.
Value parse_member(const std::string& json) {
  Value v;
  ParseError error;
  EXPECT_TRUE(kel::json::parse_value(json, v, error)) << json << ": " << error.message;
  return v;
}

TEST(JsonReader, DecodesStringEscapesToUtf8) {
  struct Case {
    const char* json;
    std::string bytes;
  };
  // The raw literals leave the backslashes for the reader to decode. The surrogate pair d83d de00
  // joins into one code point, 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which takes four bytes in
  // UTF-8. Byte 0x7F may stand unescaped, since the refused control characters end at 0x1F.
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00!")", "\xF0\x9F\x98\x80!"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("caf\u00e9 \u00E9")", "caf\xC3\xA9 \xC3\xA9"},
      {"\"\xC3\xA9 raw UTF-8 passes\"", "\xC3\xA9 raw UTF-8 passes"},
      {"\"\x7F\"", "\x7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Value v = parse_member(c.json);
    ASSERT_EQ(v.kind(), Value::Kind::string);
    EXPECT_EQ(std::string(v.as_string()), c.bytes);
  }
}

TEST(JsonReader, KeepsTheDoubleAndTheExactIntegerOfNumbers) {
  struct Case {
    const char* json;
    double value;
    bool integral, negative;
    // The absolute value, kept apart from the sign: -17 gives 17 with negative set. Where integral
    // is false the 0 in the row is only filler and is not compared.
    std::uint64_t magnitude;
  };
  // Whether a number is integral depends on its spelling and its range, not on its value: 1E+2 and
  // 0.0 are whole but have an exponent or a fraction. The limits are 2^64 - 1 upwards and -2^63
  // downwards, and one step beyond either leaves only the double. 9007199254740993 is 2^53 + 1,
  // which a double rounds to the even neighbour while the magnitude stays exact.
  const Case cases[] = {
      {"0", 0.0, true, false, 0},
      {"-0", -0.0, true, true, 0},
      {"42", 42.0, true, false, 42},
      {"-17", -17.0, true, true, 17},
      {"18446744073709551615", 18446744073709551615.0, true, false, UINT64_MAX},
      {"18446744073709551616", 18446744073709551616.0, false, false, 0},
      {"-9223372036854775808", -9223372036854775808.0, true, true, 1ULL << 63},
      {"-9223372036854775809", -9223372036854775809.0, false, true, 0},
      {"9007199254740993", 9007199254740992.0, true, false, 9007199254740993ULL},
      {"1.5e3", 1500.0, false, false, 0},
      {"1E+2", 100.0, false, false, 0},
      {"2.5E-1", 0.25, false, false, 0},
      {"0.0", 0.0, false, false, 0},
      {"-0.5", -0.5, false, true, 0},
      {"1e308", 1e308, false, false, 0},
      {"1.7976931348623157e308", 1.7976931348623157e308, false, false, 0},
      {"4.9e-324", 4.9e-324, false, false, 0},
      {"1e-400", 0.0, false, false, 0},
      {"-1e-400", -0.0, false, true, 0},
      {"0.1", 0.1, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Value v = parse_member(c.json);
    ASSERT_EQ(v.kind(), Value::Kind::number);
    const Number& n = v.as_number();
    EXPECT_EQ(n.value, c.value);
    // -0.0 equals 0.0, so the comparison above cannot tell them apart; the sign bit shows that
    // "-0" and the underflowing "-1e-400" keep their sign.
    EXPECT_EQ(std::signbit(n.value), std::signbit(c.value));
    EXPECT_EQ(n.integral, c.integral);
    EXPECT_EQ(n.negative, c.negative);
    if (c.integral) EXPECT_EQ(n.magnitude, c.magnitude);
  }
  std::uint64_t u = 0;
  std::int64_t i = 0;
  // A conversion succeeds only when the exact integer fits the target: 2^64 - 1 fits unsigned but
  // not signed, and -2^63 is the lowest signed value. "1.0" is refused although it is whole,
  // because it was not read as integral.
  EXPECT_TRUE(parse_member("18446744073709551615").as_number().to_u64(u));
  EXPECT_EQ(u, UINT64_MAX);
  EXPECT_FALSE(parse_member("18446744073709551615").as_number().to_i64(i));
  EXPECT_TRUE(parse_member("-9223372036854775808").as_number().to_i64(i));
  EXPECT_EQ(i, INT64_MIN);
  EXPECT_FALSE(parse_member("-1").as_number().to_u64(u));
  EXPECT_FALSE(parse_member("1.0").as_number().to_u64(u));
}

TEST(JsonReader, BuildsEveryKindOfValue) {
  Value v = parse_member(R"([null, true, false, 3, "s", [], {}, [[1]], {"k": {"j": null}}])");
  const auto& items = v.as_list();
  // Stops the test on a wrong count, since the lines below index up to items[8].
  ASSERT_EQ(items.size(), 9u);
  EXPECT_TRUE(items[0].is_null());
  EXPECT_TRUE(items[1].as_bool());
  EXPECT_FALSE(items[2].as_bool());
  EXPECT_EQ(items[3].as_number().magnitude, 3u);
  EXPECT_EQ(items[4].as_string(), "s");
  EXPECT_TRUE(items[5].as_list().empty());
  EXPECT_TRUE(items[6].as_object().empty());
  EXPECT_EQ(items[7].as_list()[0].as_list()[0].as_number().value, 1.0);
  const Value* k = items[8].as_object().find("k");
  ASSERT_NE(k, nullptr);
  ASSERT_NE(k->as_object().find("j"), nullptr);
  EXPECT_TRUE(k->as_object().find("j")->is_null());
  // Lookup tells upper from lower case, and an absent key gives a null pointer, which is why the
  // found keys are asserted before they are followed.
  EXPECT_EQ(k->as_object().find("J"), nullptr);
}

TEST(JsonReader, AcceptsTheFourWhitespaceBytesAroundAndInside) {
  // Space, tab, carriage return and line feed are accepted between any two tokens here; the form
  // feed in the table of refused texts is not among them.
  const char* texts[] = {"{}", " \t\r\n{} \n", "{} \n", "{ \"a\" \t: \r\n[ 1 , 2 ] , \"b\":{ } }"};
  for (const char* text : texts) {
    Object map;
    ParseError error;
    EXPECT_TRUE(kel::json::parse_object(text, map, error)) << text << ": " << error.message;
  }
}

// Follows the map's own iteration order, which the ordering test relies on. Each key is copied
// into a string, so the result does not depend on the map staying alive.
std::vector<std::string> keys_of(const Object& map) {
  std::vector<std::string> keys;
  for (const auto& entry : map)
    keys.emplace_back(entry.key.view());
  return keys;
}

TEST(JsonObject, KeepsKeysInAscendingByteOrder) {
  Object map;
  ParseError error;
  ASSERT_TRUE(kel::json::parse_object(
      "{\"b\":1,\"\xC3\xA9\":2,\"a\":3,\"B\":4,\"ab\":5,\"\":6,\"nested\":{\"z\":0,\"Z\":1}}", map,
      error));
  // Bytes compare as unsigned and a prefix comes before the longer key: "B" (0x42) precedes "a"
  // (0x61), "a" precedes "ab", and the key starting with 0xC3 is last. Compared as signed bytes it
  // would sort before the letters.
  EXPECT_EQ(keys_of(map),
            (std::vector<std::string>{"", "B", "a", "ab", "b", "nested", "\xC3\xA9"}));
  EXPECT_EQ(keys_of(map.find("nested")->as_object()), (std::vector<std::string>{"Z", "z"}));
}

TEST(JsonObject, ARepeatedKeyKeepsTheLaterValue) {
  Object map;
  ParseError error;
  ASSERT_TRUE(kel::json::parse_object(R"({"a":1,"b":true,"a":"later","b":[false]})", map, error));
  // Four members were read but only two keys are distinct. Both later values are of another kind
  // than the ones they replace, so the whole value is exchanged.
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.find("a")->as_string(), "later");
  EXPECT_FALSE(map.find("b")->as_list()[0].as_bool());
}

TEST(JsonObject, ARepeatedKeyReleasesTheEarlierValueAtOnce) {
  // Three values of 1000 bytes under one key: if the earlier ones stayed until the end, the
  // peak would hold at least two of them together.
  std::string big(1000, 'x');
  std::string text = "{\"k\":\"" + big + "\",\"k\":\"" + big + "\",\"k\":\"" + big + "\"}";
  // Starting from zero lets the limits below be absolute figures instead of differences.
  __curr_memory_usage = __max_memory_usage = 0;
  {
    Object map;
    ParseError error;
    ASSERT_TRUE(kel::json::parse_object(text, map, error));
    EXPECT_GE(__curr_memory_usage, 1000);
    // The peak is raised to the current figure as it stood before a request. Had the first two
    // values both been held when the third was requested, it would have reached at least 2000.
    EXPECT_LT(__max_memory_usage, 2000);
  }
  EXPECT_EQ(__curr_memory_usage, 0);

  // The same through insert: the counter drops by the old value's block before it returns.
  Object map;
  map.insert(kel::Text::from("k"), Value::of_string(kel::Text::from(big)));
  std::int64_t held = __curr_memory_usage;
  map.insert(kel::Text::from("k"), Value::of_bool(true));
  // The difference is exactly the old text's 1000 bytes, so the second key text and the boolean
  // must leave nothing extra counted.
  EXPECT_EQ(__curr_memory_usage, held - 1000);
}

TEST(JsonReader, AcceptsNestingUpTo127Levels) {
  Object map;
  ParseError error;
  // 126 lists inside one object make 127 levels, the deepest nesting accepted. Lists and objects
  // count alike, as the cases below show.
  EXPECT_TRUE(kel::json::parse_object(nested_lists(126), map, error)) << error.message;
  Value v;
  std::string lists(127, '[');
  lists += std::string(127, ']');
  EXPECT_TRUE(kel::json::parse_value(lists, v, error)) << error.message;
  std::string deeper = "[" + lists + "]";
  EXPECT_FALSE(kel::json::parse_value(deeper, v, error));
  EXPECT_STREQ(error.message, "recursion limit exceeded");
  std::string objects;
  for (int i = 0; i < 128; ++i)
    objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_FALSE(kel::json::parse_value(objects, v, error));
  EXPECT_STREQ(error.message, "recursion limit exceeded");
  // Cutting the first 5 bytes and the last one removes the outermost object: 769 - 6 = 763 bytes
  // remain, which hold 127 levels and are accepted.
  EXPECT_TRUE(kel::json::parse_value(objects.substr(5, objects.size() - 6), v, error));
}

TEST(JsonReader, ReleasesEveryBlockItTookAfterSuccess) {
  std::int64_t before = __curr_memory_usage;
  std::int64_t outstanding = kel::host::allocator_tally().outstanding_bytes;
  {
    Object map;
    ParseError error;
    // The escapes make the reader decode a key and a string, and the repeated key discards a list
    // with an object inside, so these paths are covered by the balance as well. The map is gone
    // when the figures are compared.
    ASSERT_TRUE(kel::json::parse_object(
        R"({"a\n": [1, {"b": "x\u00e9"}], "c": {"d": [[], {}, "y"]}, "a\n": null})", map, error));
  }
  EXPECT_EQ(__curr_memory_usage, before);
  EXPECT_EQ(kel::host::allocator_tally().outstanding_bytes, outstanding);
}

// A handler that stops the walk names the place of the token that it refused.
TEST(JsonReader, AHandlerCanStopTheWalk) {
  // Each callback answers with null to go on, or with a message that ends the walk and becomes the
  // error's message. The messages are string literals, so they can still be read after the walk.
  struct StopAtKey final : kel::json::Handler {
    const char* on_null() override { return nullptr; }
    const char* on_bool(bool) override { return nullptr; }
    const char* on_number(const Number&) override { return nullptr; }
    const char* on_string(std::string_view) override { return nullptr; }
    const char* on_begin_list() override { return nullptr; }
    const char* on_end_list() override { return nullptr; }
    const char* on_begin_object() override { return nullptr; }
    const char* on_key(std::string_view key) override {
      return key == "stop" ? "unwanted key" : nullptr;
    }
    const char* on_end_object() override { return nullptr; }
  } handler;
  ParseError error;
  // The same handler first lets a text without the unwanted key through, which shows that the
  // second refusal comes from the key alone.
  EXPECT_TRUE(kel::json::read(R"({"go": [1]})", handler, error));
  EXPECT_FALSE(kel::json::read("{\"go\": [1],\n \"stop\": 2}", handler, error));
  EXPECT_STREQ(error.message, "unwanted key");
  EXPECT_EQ(error.line, 2u);
  // After the line feed the space is column 1, so column 2 is the key's opening quote: the place
  // is where the token starts, not where reading had got to.
  EXPECT_EQ(error.column, 2u);
}

} // namespace
