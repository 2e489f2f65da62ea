// Where kel/host.h allows NULL, the module takes it, in-process and (in the sanitizer builds)
// under AddressSanitizer and UBSan: the address of an empty list (the clause list, a clause),
// the callable's context, and the five unused words of its table.
#include "kel-binary/include/kel/host.h"
#include "tests/support/error_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The callable sees a NULL context: what it was handed goes here.
struct Seen {
  int deliveries = 0;
  bool null_context = true;
  std::vector<std::uint8_t> last;
} seen;

kel_error* keep(void* context, const kel_solution* solution) {
  seen.deliveries += 1;
  seen.null_context = seen.null_context && context == nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(solution->variables.ptr);
  seen.last.assign(bytes, bytes + solution->variables.len);
  return nullptr;
}
const kel_callable_vtable kKeepTable{{nullptr, nullptr, nullptr, nullptr, nullptr}, keep};

struct NullCase {
  const char* name;
  std::vector<kel_list> clauses; // a NULL clause list when empty
  std::uint64_t num_variables;
};

TEST(NullPointers, AreTakenWhereTheHeaderAllowsThem) {
  static std::int32_t clause[] = {1, -2};
  const NullCase cases[] = {
      {"no clauses, the list at NULL", {}, 4},
      {"an empty clause at NULL", {{2, clause, 2}, {0, nullptr, 0}}, 2},
  };
  for (const NullCase& c : cases) {
    SCOPED_TRACE(c.name);
    seen = Seen{};
    kel_challenge challenge{};
    kel_list* list = c.clauses.empty() ? nullptr : const_cast<kel_list*>(c.clauses.data());
    challenge.clauses = {c.clauses.size(), list, c.clauses.size()};
    challenge.num_variables = c.num_variables;
    kel_hyperparameters absent{KEL_HYPERPARAMETERS_ABSENT, nullptr, 0};
    __fuel_remaining = INT64_MAX;
    testing::internal::CaptureStderr();
    std::string error =
        kel::test::take_error(entry_point(&challenge, nullptr, &kKeepTable, &absent));
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "");
    EXPECT_EQ(report, "");
    EXPECT_EQ(seen.deliveries, 2);
    EXPECT_EQ(seen.last.size(), c.num_variables);
    EXPECT_TRUE(seen.null_context);
  }
}

} // namespace
