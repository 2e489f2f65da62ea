// entry_point's hyperparameter intake and guard, driven in-process as a host drives it: the
// text comes from the host allocator and must be gone before the solver delivers anything; a
// malformed text or a failure during the solve gives the fixed error and leaves nothing held.
#include "host/lib/host_allocator.h"
#include "kel-binary/include/kel/host.h"
#include "kel-core/include/kel/core/failure.h"
#include "kel-core/include/kel/core/json.h"
#include "runtime/include/kel/runtime/counters.h"
#include "tests/support/error_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A refused text and a failure in the solve give these same words, so the tests tell them apart by
// the delivery count and the captured report.
constexpr const char* kPanic = "Panic occurred calling solve_challenge";

// The host side of one call: a challenge with no variables and no clauses (the solver then
// allocates nothing for its deliveries), a spying callable, and the figures around the call.
struct Spy {
  int deliveries = 0;
  // Bytes held by the module's own counter when the first delivery arrives; the next field is the
  // host allocator's tally at the same moment.
  std::int64_t current_at_first = 0;
  std::int64_t outstanding_at_first = 0;
  bool fail_on_delivery = false;
};

kel_error* spy_call(void* context, const kel_solution*) {
  auto* spy = static_cast<Spy*>(context);
  // Only the first delivery takes the figures. They then show what is held once the text has been
  // read, and later deliveries cannot overwrite them.
  if (spy->deliveries++ == 0) {
    spy->current_at_first = __curr_memory_usage;
    spy->outstanding_at_first = kel::host::allocator_tally().outstanding_bytes;
  }
  // Raised after the count and the figures are recorded, so a failing call still shows its one
  // delivery.
  if (spy->fail_on_delivery) kel::fail("failure raised during the solve");
  return nullptr;
}
const kel_callable_vtable kSpyTable{{}, spy_call};

struct Outcome {
  std::string error; // empty on success
  Spy spy;
  // Because the text is already allocated here, its release shows up as a drop: after equals
  // before minus the buffer's capacity.
  std::int64_t current_before, outstanding_before; // taken after the host allocated the text
  std::int64_t current_after, outstanding_after;
};

// Hands `text` over in a host buffer of `capacity` bytes (at least the text's length).
Outcome call_with(kel_hyperparameters record, bool fail_on_delivery = false) {
  kel_challenge challenge{};
  Outcome out;
  out.spy.fail_on_delivery = fail_on_delivery;
  out.current_before = __curr_memory_usage;
  out.outstanding_before = kel::host::allocator_tally().outstanding_bytes;
  kel_error* error = entry_point(&challenge, &out.spy, &kSpyTable, &record);
  out.error = kel::test::take_error(error); // the error object is the host's: released first
  out.current_after = __curr_memory_usage;
  out.outstanding_after = kel::host::allocator_tally().outstanding_bytes;
  return out;
}

// The buffer comes from the allocator that the module releases it to, with alignment 1. Ownership
// passes to the module with the record, so callers do not free it.
kel_hyperparameters host_text(const std::string& text, std::size_t capacity) {
  auto* buffer = static_cast<std::uint8_t*>(__kel_alloc(capacity, 1));
  std::memcpy(buffer, text.data(), text.size());
  return {capacity, buffer, text.size()};
}

TEST(EntryPoint, AnAbsentTextReadsNeitherOtherWord) {
  // The capacity word alone marks the text as absent. The pointer and length are junk on purpose:
  // reading or releasing through them would most likely crash or upset the byte counts checked
  // below.
  kel_hyperparameters record{KEL_HYPERPARAMETERS_ABSENT,
                             reinterpret_cast<std::uint8_t*>(std::uintptr_t{0xdead0}), 0x7777};
  Outcome out = call_with(record);
  EXPECT_EQ(out.error, "");
  EXPECT_GE(out.spy.deliveries, 1);
  EXPECT_EQ(out.current_after, out.current_before);
  EXPECT_EQ(out.outstanding_after, out.outstanding_before);
}

TEST(EntryPoint, RefusedTextsGiveThePanicWithoutCallingTheSolverAndReleaseTheText) {
  // Besides values that are not objects, these cover bytes after the closing brace, a trailing
  // comma, a key that is not a string, a form feed (not JSON whitespace), a byte-order mark, a
  // number too large for a double, and input cut off inside nested containers. The last nests 127
  // arrays in an object, 128 levels in all, one more than the deepest accepted text.
  const std::string texts[] = {"",
                               "   ",
                               "[]",
                               "null",
                               "1",
                               "{}}",
                               "{}x",
                               "{\"a\":1,}",
                               "{1:2}",
                               "\f{}",
                               "\xEF\xBB\xBF{}",
                               "{\"a\":1e400}",
                               "{\"a\":[{\"pending\":\"value\",\"b\":",
                               "{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}"};
  for (const std::string& text : texts) {
    SCOPED_TRACE("text: " + text);
    // Five spare bytes keep capacity and length apart. For "[]" the capacity is 7, so a release
    // that used the length 2 would leave both counts off by 5.
    const std::size_t capacity = text.size() + 5;
    testing::internal::CaptureStderr();
    Outcome out = call_with(host_text(text, capacity));
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.error, kPanic);
    EXPECT_EQ(out.spy.deliveries, 0);
    EXPECT_EQ(out.current_after, out.current_before - static_cast<std::int64_t>(capacity));
    EXPECT_EQ(out.outstanding_after, out.outstanding_before - static_cast<std::int64_t>(capacity));
    // One report, naming the reader's message and place.
    EXPECT_NE(report.find("invalid hyperparameters: "), std::string::npos) << report;
    EXPECT_NE(report.find(" at line 1 column "), std::string::npos) << report;
    // The first newline is also the last character, so exactly one line was reported.
    EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
  }
}

TEST(EntryPoint, TheFailureReportNamesTheReadersMessageLineAndColumn) {
  testing::internal::CaptureStderr();
  Outcome out = call_with(host_text("{\n  \"a\": 1,\n}", 13));
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.error, kPanic);
  EXPECT_NE(report.find("invalid hyperparameters: trailing comma at line 3 column 1"),
            std::string::npos)
      << report;
}

TEST(EntryPoint, TheTextAndTheReadersBuffersAreReleasedBeforeTheSolverRuns) {
  // In a raw string the backslashes reach the reader as JSON escapes to decode. The repeated key
  // and the nested containers make it do more than copy a flat list.
  const std::string text = R"( {"b\n": [1, {"c": "x\u00e9"}], "a": {"d": [[], {}]}, "b\n": 2} )";
  // What the finished map holds, measured on its own.
  std::int64_t map_bytes;
  {
    std::int64_t before = __curr_memory_usage;
    kel::json::Object map;
    kel::json::ParseError error;
    ASSERT_TRUE(kel::json::parse_object(text, map, error));
    map_bytes = __curr_memory_usage - before;
  }
  // With a map of zero bytes the sums below could not tell a map that is held from one that is
  // not.
  ASSERT_GT(map_bytes, 0);
  const std::int64_t capacity = static_cast<std::int64_t>(text.size()) + 3;
  Outcome out = call_with(host_text(text, capacity));
  EXPECT_EQ(out.error, "");
  ASSERT_GE(out.spy.deliveries, 1);
  // At the first delivery the text's whole capacity is gone and just the map's bytes have come on
  // top. A reader buffer still alive would make the figure larger. Once the call returns, the
  // map's bytes have gone too.
  EXPECT_EQ(out.spy.current_at_first, out.current_before - capacity + map_bytes);
  EXPECT_EQ(out.spy.outstanding_at_first, out.outstanding_before - capacity + map_bytes);
  EXPECT_EQ(out.current_after, out.current_before - capacity);
  EXPECT_EQ(out.outstanding_after, out.outstanding_before - capacity);
}

TEST(EntryPoint, AcceptedTextsCallTheSolver) {
  // The last text sits at the depth limit: 126 arrays inside the object make 127 levels. The
  // others put each kind of JSON whitespace around the object.
  const std::string texts[] = {"{}", "{} \n", " \t\r\n{\"B\":1,\"a\":[],\"b\":{}}\r\n",
                               "{\"a\":" + std::string(126, '[') + std::string(126, ']') + "}"};
  for (const std::string& text : texts) {
    SCOPED_TRACE("text: " + text);
    Outcome out = call_with(host_text(text, text.size()));
    EXPECT_EQ(out.error, "");
    EXPECT_GE(out.spy.deliveries, 1);
    EXPECT_EQ(out.current_after, out.current_before - static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(out.outstanding_after,
              out.outstanding_before - static_cast<std::int64_t>(text.size()));
  }
}

TEST(EntryPoint, ATextOfCapacityZeroOwnsNoBuffer) {
  static const char kBraces[] = "{}";
  // The pointer leads to static storage that the allocator never handed out, so releasing it would
  // be an invalid free. The length still counts: the two bytes are read as an object.
  kel_hyperparameters record{0, reinterpret_cast<std::uint8_t*>(const_cast<char*>(kBraces)), 2};
  Outcome out = call_with(record);
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.current_after, out.current_before);

  testing::internal::CaptureStderr();
  // A null pointer with length 0 is still a text that is present, and it is refused. Only the
  // marker in the capacity word means absent.
  out = call_with({0, nullptr, 0});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.error, kPanic);
  EXPECT_EQ(out.spy.deliveries, 0);
  EXPECT_EQ(out.current_after, out.current_before);
}

TEST(EntryPoint, AFailureDuringTheSolveReleasesTheMapAndGivesThePanic) {
  const std::string text = R"({"kept": ["until", "the", "failure"]})";
  testing::internal::CaptureStderr();
  // The text is valid, so the map exists when the callable fails. Both counts still end lower by
  // just the text's size, which shows that the map was freed on the way out.
  Outcome out = call_with(host_text(text, text.size()), /*fail_on_delivery=*/true);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.error, kPanic);
  EXPECT_EQ(out.spy.deliveries, 1);
  EXPECT_EQ(out.current_after, out.current_before - static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(out.outstanding_after, out.outstanding_before - static_cast<std::int64_t>(text.size()));
  EXPECT_NE(report.find("failure raised during the solve"), std::string::npos);
}

kel_error* throw_foreign(void*, const kel_solution*) {
  // An int is not the failure type that kel::fail raises, so the guard does not turn it into the
  // panic error.
  throw 42;
}
const kel_callable_vtable kForeignTable{{}, throw_foreign};

void call_with_foreign_callable() {
  kel_challenge challenge{};
  kel_hyperparameters record{KEL_HYPERPARAMETERS_ABSENT, nullptr, 0};
  entry_point(&challenge, nullptr, &kForeignTable, &record);
}

// The call runs in a child process, so its end does not take the other tests with it.
TEST(EntryPointDeathTest, AForeignExceptionFromTheCallableEndsTheProcess) {
  EXPECT_DEATH(call_with_foreign_callable(), "");
}

} // namespace
