/*
 * Converts rows to JSON and CSV and reads the JSON back. One table, kFields, ties each key to a
 * writer and a reader, so both formats and the reader share names and order. Writing turns a field
 * into a Value and then into the text of either format. Reading parses a line into a flat map of
 * scalars, lets each field take its member, and then checks what spans several fields: the seed
 * base, the track or instance, the index. Batches are also compared here, and seeds derived from a
 * base and an index.
 */
#include "host/bench_rows.h"

#include "host/report_text.h"
#include "host/seconds_text.h"
#include "kel-challenges/src/satisfiability/text_forms/json_forms.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"
#include "kel-core/include/kel/core/bytes.h"
#include "kel-core/include/kel/core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace kel::host {

using satisfiability::Seed;

namespace {

// Indexed by the Outcome's value, so the order must be the enum's. The assertion catches a missing
// name, not two that are swapped.
constexpr const char* kOutcomeNames[] = {"solved",  "unsolved", "fuel",
                                         "timeout", "memory",   "error"};
static_assert(std::size(kOutcomeNames) == kOutcomeCount);
// In the order of LimitHit. The null at the front stands for no limit and is matched by JSON null.
constexpr const char* kLimitNames[] = {nullptr, "wall", "cpu", "memory", "address_space", "fuel"};

// The longest time a row can hold: the longest --timeout.
constexpr double kLongestSeconds = 1e9;

// A field's value as both writers take it: null, a number's text, or a string.
struct Value {
  // A number is already formatted and goes out unquoted; a string is raw and is quoted or escaped
  // by the writer. Null has empty text, which makes an empty CSV field.
  enum Kind { null, number, string } kind = null;
  std::string text;
};

Value number(std::int64_t v) {
  return {Value::number, std::to_string(v)};
}
Value number(double v) {
  return {Value::number, shortest_number(v)};
}
Value text(std::string v) {
  return {Value::string, std::move(v)};
}
Value text(const char* v) {
  return {Value::string, v};
}
template <typename T> Value number(const std::optional<T>& v) {
  return v ? number(*v) : Value{};
}
Value text(const std::optional<std::string>& v) {
  return v ? text(*v) : Value{};
}

// The scalar members of one flat JSON object, by key.
struct Scalar {
  // A boolean is kept as a kind without its value: no field takes one, and the kind is enough for
  // the reader to refuse it.
  enum Kind { null, boolean, number, string } kind = null;
  json::Number number_value;
  std::string string_value;
};

// Gathers one object's members as the parser walks the line. Each callback returns null to go on,
// or the message that says why the row is refused.
class FlatObject final : public json::Handler {
public:
  std::map<std::string, Scalar> members;

  const char* on_null() override { return put(Scalar{}); }
  const char* on_bool(bool) override { return put(Scalar{Scalar::boolean, {}, {}}); }
  const char* on_number(const json::Number& n) override {
    return put(Scalar{Scalar::number, n, {}});
  }
  const char* on_string(std::string_view v) override {
    return put(Scalar{Scalar::string, {}, std::string(v)});
  }
  const char* on_begin_list() override { return "a row holds no lists"; }
  const char* on_end_list() override { return "a row holds no lists"; }
  const char* on_begin_object() override {
    // depth_ is not lowered at the object's end, so any second object is refused, wherever it
    // begins.
    if (depth_++ > 0) return "a row holds no nested objects";
    return nullptr;
  }
  const char* on_key(std::string_view key) override {
    key_ = std::string(key);
    // Checked at the key, before its value arrives; otherwise the later value would silently
    // replace the earlier one.
    if (members.count(key_) > 0) return "a key appears twice";
    return nullptr;
  }
  const char* on_end_object() override { return nullptr; }

private:
  const char* put(Scalar value) {
    // A value outside the object, such as a line holding just 5, has no key to go under.
    if (depth_ == 0) return "a row is a JSON object";
    members[key_] = std::move(value);
    return nullptr;
  }
  int depth_ = 0;
  std::string key_;
};

// Reads one member into a row; the member's key names it in every error.
class Member {
public:
  // Keeps references to the value and the error text, so it must not outlive either. read_row_json
  // makes one for each field and drops it after the read.
  Member(const char* key, const Scalar& value, std::string& error)
      : key_(key), value_(value), error_(error) {}

  bool is_null() const { return value_.kind == Scalar::null; }

  // Returns false so that a reader can report and leave in one statement.
  bool fail(const std::string& why) {
    error_ = std::string("\"") + key_ + "\" " + why;
    return false;
  }
  bool string(std::string& out) {
    if (value_.kind != Scalar::string) return fail("is not a string");
    out = value_.string_value;
    return true;
  }
  bool string(std::optional<std::string>& out) {
    // The optional forms take null as an absent value and succeed. Otherwise they read into a
    // fresh value, which may be left in place after a failure; the caller gives up on the row
    // then.
    if (is_null()) return out.reset(), true;
    return string(out.emplace());
  }
  bool u64(std::uint64_t& out) {
    if (value_.kind != Scalar::number) return fail("is not a number");
    if (!value_.number_value.to_u64(out)) return fail("is out of range");
    return true;
  }
  bool i64(std::int64_t& out) {
    if (value_.kind != Scalar::number) return fail("is not a number");
    if (!value_.number_value.to_i64(out)) return fail("is out of range");
    return true;
  }
  // A count or an amount: a whole number, not negative.
  bool figure(std::int64_t& out) {
    if (!i64(out)) return false;
    if (out < 0) return fail("is negative");
    return true;
  }
  bool figure(std::optional<std::int64_t>& out) {
    if (is_null()) return out.reset(), true;
    return figure(out.emplace());
  }
  // Seconds of a row: within what the longest time limit allows.
  bool seconds(double& out) {
    if (value_.kind != Scalar::number) return fail("is not a number");
    out = value_.number_value.value;
    // Phrased as a negation so that a NaN, which fails every comparison, is refused as well.
    if (!(out >= 0 && out <= kLongestSeconds)) return fail("is out of range (0 to 1000000000)");
    return true;
  }
  bool seconds(std::optional<double>& out) {
    if (is_null()) return out.reset(), true;
    return seconds(out.emplace());
  }
  // One of `names` (null entries stand for JSON null), as its index.
  template <std::size_t N> bool one_of(const char* const (&names)[N], int& out) {
    // The index found is what callers cast to an enum, so the list's order has to be the enum's. A
    // null is accepted only where the list has a null entry; elsewhere it is reported as not a
    // string.
    for (std::size_t i = 0; i < N; ++i) {
      const bool match = names[i] == nullptr
                             ? is_null()
                             : value_.kind == Scalar::string && value_.string_value == names[i];
      if (match) {
        out = static_cast<int>(i);
        return true;
      }
    }
    if (value_.kind != Scalar::string) return fail("is not a string");
    error_ = std::string("unknown ") + key_ + " \"" +
             satisfiability::forms::printable(value_.string_value) + "\"";
    return false;
  }

private:
  const char* key_;
  const Scalar& value_;
  std::string& error_;
};

// A signature as row_json writes it: decimal digits without a sign, a space or a leading zero,
// at most 2^64 - 1.
bool read_signature(const std::string& text, std::uint64_t& value) {
  // Stricter than from_chars alone, so that each value has exactly one accepted text: "0" passes,
  // "007" does not.
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || (text[0] == '0' && text.size() > 1)) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // 18446744073709551616, one above the largest value, comes back as an error here and does not
  // wrap.
  return error == std::errc() && end == text.data() + text.size();
}

// What a row's reader builds before the checks that join fields (the seed base, the track).
struct Pending {
  // Kept as text because the seed base can be worked out only when the index is known too.
  std::string seed;
  std::optional<std::string> track;
  // In seconds, as the row writes it; the batch holds milliseconds.
  double timeout = 0;
};

// One field's key and its two directions. Plain function pointers suffice because the lambdas
// capture nothing; a reader reports through the Member and returns false on failure.
struct Field {
  const char* key;
  Value (*write)(const Row&);
  bool (*read)(Member&, Row&, Pending&);
};

// Every field of a row, in the order they are written. Adding one here adds it to the JSON
// rows, the CSV columns and the reader at once.
const Field kFields[] = {
    {"index",
     [](const Row& r) {
       // The text is made directly because number() takes a signed value, and an index may be
       // beyond its range.
       return Value{Value::number, std::to_string(r.index)};
     },
     [](Member& m, Row& r, Pending&) { return m.u64(r.index); }},
    {"count",
     [](const Row& r) {
       return Value{Value::number, std::to_string(r.batch.count)};
     },
     [](Member& m, Row& r, Pending&) { return m.u64(r.batch.count); }},
    {"seed", [](const Row& r) { return text(satisfiability::format_seed_hex(r.seed)); },
     [](Member& m, Row&, Pending& p) { return m.string(p.seed); }},
    {"track",
     [](const Row& r) {
       return r.batch.track ? text(satisfiability::write_track(*r.batch.track)) : Value{};
     },
     [](Member& m, Row&, Pending& p) { return m.string(p.track); }},
    {"instance", [](const Row& r) { return text(r.instance); },
     [](Member& m, Row& r, Pending&) { return m.string(r.instance); }},
    {"hash", [](const Row& r) { return text(r.hash); },
     [](Member& m, Row& r, Pending&) { return m.string(r.hash); }},
    {"expected",
     [](const Row& r) { return r.expected ? text(satisfiability_name(*r.expected)) : Value{}; },
     [](Member& m, Row& r, Pending&) {
       static const char* const names[] = {nullptr, "sat", "unsat"};
       int at = 0;
       if (!m.one_of(names, at)) return false;
       // Entry 0 is JSON null: nothing is known about the instance.
       if (at == 0)
         r.expected.reset();
       else
         r.expected = at == 1 ? Satisfiability::sat : Satisfiability::unsat;
       return true;
     }},
    {"module", [](const Row& r) { return text(r.setting.module); },
     [](Member& m, Row& r, Pending&) { return m.string(r.setting.module); }},
    {"module_sha256", [](const Row& r) { return text(r.setting.module_sha256); },
     [](Member& m, Row& r, Pending&) { return m.string(r.setting.module_sha256); }},
    {"hyperparameters", [](const Row& r) { return text(r.setting.hyperparameters); },
     [](Member& m, Row& r, Pending&) { return m.string(r.setting.hyperparameters); }},
    {"kel_version", [](const Row& r) { return text(r.kel_version); },
     [](Member& m, Row& r, Pending&) { return m.string(r.kel_version); }},
    {"fuel_budget", [](const Row& r) { return number(r.batch.fuel_budget); },
     [](Member& m, Row& r, Pending&) { return m.figure(r.batch.fuel_budget); }},
    {"timeout",
     [](const Row& r) {
       return Value{Value::number, seconds_text(r.batch.timeout_ms)};
     },
     [](Member& m, Row&, Pending& p) { return m.seconds(p.timeout); }},
    {"cpu_limit", [](const Row& r) { return number(r.batch.cpu_limit_seconds); },
     [](Member& m, Row& r, Pending&) { return m.figure(r.batch.cpu_limit_seconds); }},
    {"memory_limit", [](const Row& r) { return number(r.batch.memory_limit); },
     [](Member& m, Row& r, Pending&) { return m.figure(r.batch.memory_limit); }},
    {"address_space_limit", [](const Row& r) { return number(r.batch.address_space_limit); },
     [](Member& m, Row& r, Pending&) { return m.figure(r.batch.address_space_limit); }},
    {"host", [](const Row& r) { return text(r.host); },
     [](Member& m, Row& r, Pending&) { return m.string(r.host); }},
    {"status", [](const Row& r) { return number(std::int64_t{r.status}); },
     [](Member& m, Row& r, Pending&) {
       std::int64_t status = 0;
       if (!m.i64(status)) return false;
       // The range of an exit status. A child ended by a signal fits as well, as 128 plus the
       // signal's number.
       if (status < 0 || status > 255) return m.fail("is out of range");
       r.status = static_cast<int>(status);
       return true;
     }},
    {"outcome", [](const Row& r) { return text(outcome_name(r.outcome)); },
     [](Member& m, Row& r, Pending&) {
       int at = 0;
       if (!m.one_of(kOutcomeNames, at)) return false;
       // The cast cannot leave the enum: one_of returns an index into the names, and their number
       // is asserted to match.
       r.outcome = static_cast<Outcome>(at);
       return true;
     }},
    {"limit_hit",
     [](const Row& r) {
       // Written as null, which the reader finds again as entry 0 of kLimitNames.
       return r.limit_hit == LimitHit::none ? Value{} : text(limit_hit_name(r.limit_hit));
     },
     [](Member& m, Row& r, Pending&) {
       int at = 0;
       if (!m.one_of(kLimitNames, at)) return false;
       r.limit_hit = static_cast<LimitHit>(at);
       return true;
     }},
    {"error", [](const Row& r) { return r.error.empty() ? Value{} : text(r.error); },
     [](Member& m, Row& r, Pending&) {
       std::optional<std::string> error;
       if (!m.string(error)) return false;
       // Null and an empty string both read as no error, and both are written back as null.
       r.error = error.value_or("");
       return true;
     }},
    {"deliveries", [](const Row& r) { return number(r.deliveries); },
     [](Member& m, Row& r, Pending&) { return m.figure(r.deliveries); }},
    {"fuel_used", [](const Row& r) { return number(r.fuel_used); },
     [](Member& m, Row& r, Pending&) { return m.figure(r.fuel_used); }},
    {"seconds", [](const Row& r) { return number(r.seconds); },
     [](Member& m, Row& r, Pending&) { return m.seconds(r.seconds); }},
    {"wall_seconds", [](const Row& r) { return number(r.wall_seconds); },
     [](Member& m, Row& r, Pending&) { return m.seconds(r.wall_seconds); }},
    {"cpu_seconds", [](const Row& r) { return number(r.cpu_seconds); },
     [](Member& m, Row& r, Pending&) { return m.seconds(r.cpu_seconds); }},
    {"max_rss_bytes", [](const Row& r) { return number(r.max_rss_bytes); },
     [](Member& m, Row& r, Pending&) { return m.figure(r.max_rss_bytes); }},
    {"max_memory_usage", [](const Row& r) { return number(r.max_memory_usage); },
     [](Member& m, Row& r, Pending&) { return m.figure(r.max_memory_usage); }},
    {"total_memory_usage", [](const Row& r) { return number(r.total_memory_usage); },
     [](Member& m, Row& r, Pending&) { return m.figure(r.total_memory_usage); }},
    // A string: JSON numbers beyond 2^53 do not survive every reader.
    {"runtime_signature",
     [](const Row& r) {
       return r.runtime_signature ? text(std::to_string(*r.runtime_signature)) : Value{};
     },
     [](Member& m, Row& r, Pending&) {
       std::optional<std::string> signature;
       if (!m.string(signature)) return false;
       if (!signature) return r.runtime_signature.reset(), true;
       // The value is read straight into the optional. A failure leaves it engaged, but the row is
       // given up then.
       if (!read_signature(*signature, r.runtime_signature.emplace()))
         return m.fail("is not the decimal text of a 64-bit value");
       return true;
     }},
};

// Written only with --solutions, and then last.
const Field kSolutionField = {
    "solution_text", [](const Row& r) { return text(r.solution_text); },
    [](Member& m, Row& r, Pending&) { return m.string(r.solution_text); }};

std::string json_value(const Value& v) {
  switch (v.kind) {
  case Value::null:
    return "null";
  case Value::number:
    return v.text;
  case Value::string:
    return json_string(v.text);
  }
  return "null";
}

std::string csv_value(const Value& v) {
  // Quotes are added only where a comma, quote or line break needs them. Null and the empty string
  // look the same in CSV.
  if (v.text.find_first_of(",\"\n\r") == std::string::npos) return v.text;
  std::string out = "\"";
  // A quote inside is doubled: a"b becomes "a""b".
  for (char c : v.text)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

} // namespace

// The value must be one of the enum's: the lookup is not range-checked.
const char* outcome_name(Outcome outcome) {
  return kOutcomeNames[static_cast<int>(outcome)];
}

const char* limit_hit_name(LimitHit limit) {
  return kLimitNames[static_cast<int>(limit)];
}

// Adds the index to the seed's first 8 bytes, read as a little-endian number, and leaves the rest
// alone. The sum wraps at 2^64 without a carry into the later bytes, so adding the negated index
// gives the base back.
Seed offset_seed(const Seed& base, std::uint64_t index) {
  Seed seed = base;
  store_le64(load_le64(seed.bytes) + index, seed.bytes);
  return seed;
}

// Compares two batches by the texts a message would show and returns the first pair that differs,
// in the order listed. Two instance sets therefore count as the same track here; their files are
// not compared.
std::optional<BatchDifference> batch_difference(const Batch& a, const Batch& b) {
  auto track = [](const Batch& x) {
    return x.track ? satisfiability::write_track(*x.track) : std::string("an instance set");
  };
  auto time = [](std::int64_t ms) {
    // Zero milliseconds stands for no time limit.
    return ms == 0 ? std::string("none") : seconds_text(ms) + " s";
  };
  auto limit = [](const std::optional<std::int64_t>& v, const char* unit) {
    return v ? std::to_string(*v) + unit : std::string("none");
  };
  const BatchDifference fields[] = {
      {"tracks", track(a), track(b)},
      {"counts", std::to_string(a.count), std::to_string(b.count)},
      {"fuel budgets", std::to_string(a.fuel_budget), std::to_string(b.fuel_budget)},
      {"time limits", time(a.timeout_ms), time(b.timeout_ms)},
      {"CPU-time limits", limit(a.cpu_limit_seconds, " s"), limit(b.cpu_limit_seconds, " s")},
      {"memory limits", limit(a.memory_limit, " bytes"), limit(b.memory_limit, " bytes")},
      {"address-space limits", limit(a.address_space_limit, " bytes"),
       limit(b.address_space_limit, " bytes")},
      {"seed bases", satisfiability::format_seed_hex(a.seed_base),
       satisfiability::format_seed_hex(b.seed_base)},
  };
  for (const BatchDifference& f : fields)
    if (f.a != f.b) return f;
  return std::nullopt;
}

// The same order as row_json and row_csv, which the CSV header depends on.
std::vector<std::string> row_keys(bool solutions) {
  std::vector<std::string> keys;
  for (const Field& f : kFields)
    keys.push_back(f.key);
  if (solutions) keys.push_back(kSolutionField.key);
  return keys;
}

std::string row_json(const Row& row) {
  std::string out = "{";
  // The opening brace is one character, so a longer text means a member has been written and a
  // comma is due.
  for (const Field& f : kFields)
    out += (out.size() > 1 ? ",\"" : "\"") + std::string(f.key) + "\":" + json_value(f.write(row));
  // JSON goes by whether the row has the text, since a member can be left out. row_csv goes by its
  // flag, so that every line has as many columns as the header.
  if (row.solution_text)
    out += ",\"" + std::string(kSolutionField.key) + "\":" + json_value(kSolutionField.write(row));
  return out + "}";
}

std::string csv_header(bool solutions) {
  std::string out;
  for (const std::string& key : row_keys(solutions))
    out += (out.empty() ? "" : ",") + key;
  return out;
}

std::string row_csv(const Row& row, bool solutions) {
  std::string out;
  // The first field is recognised by its address, not by `out` being empty, because an empty first
  // value would otherwise lose its comma.
  for (const Field& f : kFields)
    out += (&f == kFields ? "" : ",") + csv_value(f.write(row));
  if (solutions) out += "," + csv_value(kSolutionField.write(row));
  return out;
}

// Reads one line of row_json's form. On failure it returns false with `error` set, and the row may
// be partly filled. After a syntax error the row is untouched, because it is cleared only once the
// line has parsed.
bool read_row_json(std::string_view line, Row& row, std::string& error) {
  error.clear();
  FlatObject object;
  json::ParseError parse_error;
  if (!json::read(line, object, parse_error)) {
    error = std::string(parse_error.message) + " at column " + std::to_string(parse_error.column);
    return false;
  }
  row = Row{};
  Pending pending;
  // Counts the members that a field took. Keys are unique, so a count below the map's size means
  // that some key is unknown.
  std::size_t used = 0;
  // Finds a field's member and runs its reader. A missing one is an error only if required, which
  // holds for all but the Solution text; a field without a value must be written as null.
  auto take = [&](const Field& f, bool required) {
    auto it = object.members.find(f.key);
    if (it == object.members.end()) {
      if (required) error = std::string("no \"") + f.key + "\"";
      return !required;
    }
    ++used;
    Member member(f.key, it->second, error);
    return f.read(member, row, pending);
  };
  for (const Field& f : kFields)
    if (!take(f, true)) return false;
  if (!take(kSolutionField, false)) return false;
  if (used != object.members.size()) {
    // Runs only to name the unknown key, the first in the map's sorted order.
    for (const auto& member : object.members) {
      const std::string& key = member.first;
      const bool known =
          key == kSolutionField.key || std::any_of(std::begin(kFields), std::end(kFields),
                                                   [&](const Field& f) { return key == f.key; });
      if (!known) {
        error = "unknown key \"" + satisfiability::forms::printable(key) + "\"";
        return false;
      }
    }
  }

  std::string why;
  std::optional<Seed> seed = satisfiability::parse_seed_hex(pending.seed, why);
  if (!seed) return error = "\"seed\": " + why, false;
  row.seed = *seed;
  // Undoes the offset by adding the index's negative modulo 2^64. A row at index 3 adds 2^64 - 3,
  // which takes its seed back to that of index 0, so all rows of a batch get the same base.
  row.batch.seed_base = offset_seed(row.seed, 0 - row.index);
  if (pending.track) {
    std::optional<satisfiability::Track> track = satisfiability::read_track(*pending.track, why);
    if (!track) return error = "\"track\": " + why, false;
    row.batch.track = *track;
  }
  // Equal answers mean both are present or both absent.
  if (row.batch.track.has_value() == row.instance.has_value())
    return error = "a row names either a \"track\" or an \"instance\", not both or neither", false;
  // Rounded, not cut off: a decimal fraction of a second times 1000 can land just below the whole
  // millisecond. The field's limit of 1e9 seconds keeps the product far inside 64 bits.
  row.batch.timeout_ms = std::llround(pending.timeout * 1000);
  // This also refuses a count of 0, which no index is below.
  if (row.index >= row.batch.count) return error = "\"index\" is not below \"count\"", false;
  return true;
}

} // namespace kel::host
