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
#include <cstdio>
#include <map>

namespace kel::host {

using satisfiability::Seed;

namespace {

constexpr const char* kOutcomeNames[] = {"solved", "unsolved", "fuel", "timeout", "error"};
constexpr Outcome kOutcomes[] = {Outcome::solved, Outcome::unsolved, Outcome::fuel,
                                 Outcome::timeout, Outcome::error};

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The scalar members of one flat JSON object, by key.
struct Scalar {
  enum Kind { null, boolean, number, string } kind = null;
  json::Number number_value;
  std::string string_value;
};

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
    if (depth_++ > 0) return "a row holds no nested objects";
    return nullptr;
  }
  const char* on_key(std::string_view key) override {
    key_ = std::string(key);
    if (members.count(key_) > 0) return "a key appears twice";
    return nullptr;
  }
  const char* on_end_object() override { return nullptr; }

private:
  const char* put(Scalar value) {
    if (depth_ == 0) return "a row is a JSON object";
    members[key_] = std::move(value);
    return nullptr;
  }
  int depth_ = 0;
  std::string key_;
};

class RowReader {
public:
  RowReader(FlatObject& object, std::string& error) : object_(object), error_(error) {}

  const Scalar* get(const char* key, Scalar::Kind kind, bool nullable = false) {
    auto it = object_.members.find(key);
    if (it == object_.members.end()) {
      fail(std::string("no \"") + key + "\"");
      return nullptr;
    }
    ++used_;
    if (nullable && it->second.kind == Scalar::null) return &it->second;
    if (it->second.kind != kind) {
      fail(std::string("\"") + key + "\" is not a " +
           (kind == Scalar::string ? "string" : "number"));
      return nullptr;
    }
    return &it->second;
  }
  bool u64(const char* key, std::uint64_t& out) {
    const Scalar* s = get(key, Scalar::number);
    if (s == nullptr) return false;
    if (!s->number_value.to_u64(out)) return fail(std::string("\"") + key + "\" is out of range");
    return true;
  }
  bool i64(const char* key, std::int64_t& out) {
    const Scalar* s = get(key, Scalar::number);
    if (s == nullptr) return false;
    if (!s->number_value.to_i64(out)) return fail(std::string("\"") + key + "\" is out of range");
    return true;
  }
  bool real(const char* key, double& out) {
    const Scalar* s = get(key, Scalar::number);
    if (s == nullptr) return false;
    out = s->number_value.value;
    return true;
  }
  // A count or an amount: a whole number, not negative.
  bool figure(const char* key, std::int64_t& out) {
    if (!i64(key, out)) return false;
    if (out < 0) return fail(std::string("\"") + key + "\" is negative");
    return true;
  }
  bool text(const char* key, std::string& out) {
    const Scalar* s = get(key, Scalar::string);
    if (s == nullptr) return false;
    out = s->string_value;
    return true;
  }
  bool all_used() {
    if (used_ == object_.members.size()) return true;
    for (const auto& [key, value] : object_.members)
      if (!known(key)) return fail("unknown key \"" + satisfiability::forms::printable(key) + "\"");
    return true;
  }

  bool fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }

private:
  static bool known(const std::string& key) {
    static const char* const kKeys[] = {"index",
                                        "count",
                                        "seed",
                                        "track",
                                        "fuel_budget",
                                        "timeout",
                                        "host",
                                        "status",
                                        "outcome",
                                        "error",
                                        "deliveries",
                                        "fuel_used",
                                        "seconds",
                                        "max_memory_usage",
                                        "total_memory_usage",
                                        "runtime_signature",
                                        "solution_text"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
  }

  FlatObject& object_;
  std::string& error_;
  std::size_t used_ = 0;
};

// The longest time a row can hold: the longest --timeout.
constexpr double kLongestSeconds = 1e9;

// A signature as row_json writes it: decimal digits without a sign, a space or a leading zero,
// at most 2^64 - 1.
bool read_signature(const std::string& text, std::uint64_t& value) {
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || (text[0] == '0' && text.size() > 1)) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// At most this much of a row's error is quoted in a summary.
constexpr std::size_t kQuotedError = 200;

template <typename T> T percentile(std::vector<T> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank.
  std::size_t rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

} // namespace

const char* outcome_name(Outcome outcome) {
  return kOutcomeNames[static_cast<int>(outcome)];
}

Seed offset_seed(const Seed& base, std::uint64_t index) {
  Seed seed = base;
  store_le64(load_le64(seed.bytes) + index, seed.bytes);
  return seed;
}

std::string row_json(const Row& r) {
  std::string out = "{\"index\":" + std::to_string(r.index);
  out += ",\"count\":" + std::to_string(r.batch.count);
  out += ",\"seed\":\"" + satisfiability::format_seed_hex(r.seed) + "\"";
  out += ",\"track\":\"" + satisfiability::write_track(r.batch.track) + "\"";
  out += ",\"fuel_budget\":" + std::to_string(r.batch.fuel_budget);
  out += ",\"timeout\":" + seconds_text(r.batch.timeout_ms);
  out += ",\"host\":" + json_string(r.host);
  out += ",\"status\":" + std::to_string(r.status);
  out += std::string(",\"outcome\":\"") + outcome_name(r.outcome) + "\"";
  out += ",\"error\":" + (r.error.empty() ? std::string("null") : json_string(r.error));
  out += ",\"deliveries\":" + std::to_string(r.deliveries);
  out += ",\"fuel_used\":" + std::to_string(r.fuel_used);
  out += ",\"seconds\":" + shortest_number(r.seconds);
  out += ",\"max_memory_usage\":" + std::to_string(r.max_memory_usage);
  out += ",\"total_memory_usage\":" + std::to_string(r.total_memory_usage);
  out += ",\"runtime_signature\":\"" + std::to_string(r.runtime_signature) + "\"";
  if (r.solution_text) out += ",\"solution_text\":" + json_string(*r.solution_text);
  return out + "}";
}

std::string csv_header(bool solutions) {
  std::string header = "index,count,seed,track,fuel_budget,timeout,host,status,outcome,error,"
                       "deliveries,fuel_used,seconds,max_memory_usage,total_memory_usage,"
                       "runtime_signature";
  return solutions ? header + ",solution_text" : header;
}

std::string row_csv(const Row& r, bool solutions) {
  std::string out = std::to_string(r.index);
  out += "," + std::to_string(r.batch.count);
  out += "," + satisfiability::format_seed_hex(r.seed);
  out += "," + csv_field(satisfiability::write_track(r.batch.track));
  out += "," + std::to_string(r.batch.fuel_budget);
  out += "," + seconds_text(r.batch.timeout_ms);
  out += "," + csv_field(r.host);
  out += "," + std::to_string(r.status);
  out += std::string(",") + outcome_name(r.outcome);
  out += "," + csv_field(r.error);
  out += "," + std::to_string(r.deliveries);
  out += "," + std::to_string(r.fuel_used);
  out += "," + shortest_number(r.seconds);
  out += "," + std::to_string(r.max_memory_usage);
  out += "," + std::to_string(r.total_memory_usage);
  out += "," + std::to_string(r.runtime_signature);
  if (solutions) out += "," + r.solution_text.value_or("");
  return out;
}

bool read_row_json(std::string_view line, Row& row, std::string& error) {
  error.clear();
  FlatObject object;
  json::ParseError parse_error;
  if (!json::read(line, object, parse_error)) {
    error = std::string(parse_error.message) + " at column " + std::to_string(parse_error.column);
    return false;
  }
  RowReader in(object, error);
  row = Row{};
  std::string seed, track, outcome, signature;
  double timeout = 0;
  if (!in.u64("index", row.index) || !in.u64("count", row.batch.count) || !in.text("seed", seed) ||
      !in.text("track", track) || !in.figure("fuel_budget", row.batch.fuel_budget) ||
      !in.real("timeout", timeout) || !in.text("host", row.host) || !in.text("outcome", outcome) ||
      !in.figure("deliveries", row.deliveries) || !in.figure("fuel_used", row.fuel_used) ||
      !in.real("seconds", row.seconds) || !in.figure("max_memory_usage", row.max_memory_usage) ||
      !in.figure("total_memory_usage", row.total_memory_usage) ||
      !in.text("runtime_signature", signature))
    return false;
  std::int64_t status = 0;
  if (!in.i64("status", status)) return false;
  if (status < 0 || status > 255) return in.fail("\"status\" is out of range");
  row.status = static_cast<int>(status);
  const Scalar* message = in.get("error", Scalar::string, true);
  if (message == nullptr) return false;
  row.error = message->string_value;
  if (object.members.count("solution_text") > 0) {
    std::string text;
    if (!in.text("solution_text", text)) return false;
    row.solution_text = std::move(text);
  }
  if (!in.all_used()) return false;

  std::string why;
  std::optional<satisfiability::Seed> parsed_seed = satisfiability::parse_seed_hex(seed, why);
  if (!parsed_seed) return in.fail("\"seed\": " + why);
  row.seed = *parsed_seed;
  row.batch.seed_base = offset_seed(row.seed, 0 - row.index);
  std::optional<satisfiability::Track> parsed_track = satisfiability::read_track(track, why);
  if (!parsed_track) return in.fail("\"track\": " + why);
  row.batch.track = *parsed_track;
  if (!(timeout >= 0 && timeout < 1e12)) return in.fail("\"timeout\" is out of range");
  // A call's time, or a child's life, within the limit any --timeout can set.
  if (!(row.seconds >= 0 && row.seconds <= kLongestSeconds))
    return in.fail("\"seconds\" is out of range (0 to 1000000000)");
  row.batch.timeout_ms = std::llround(timeout * 1000);
  auto name = std::find(std::begin(kOutcomeNames), std::end(kOutcomeNames), outcome);
  if (name == std::end(kOutcomeNames))
    return in.fail("unknown outcome \"" + satisfiability::forms::printable(outcome) + "\"");
  row.outcome = kOutcomes[name - std::begin(kOutcomeNames)];
  if (!read_signature(signature, row.runtime_signature))
    return in.fail("\"runtime_signature\" is not the decimal text of a 64-bit value");
  if (row.index >= row.batch.count) return in.fail("\"index\" is not below \"count\"");
  return true;
}

void MissingIndices::add(std::uint64_t first, std::uint64_t last) {
  count_ += last - first + 1;
  if (ranges_.size() < kShownRanges)
    ranges_.push_back({first, last});
  else
    more_ = true;
}

std::string MissingIndices::text() const {
  std::string out;
  for (const auto& [first, last] : ranges_) {
    if (!out.empty()) out += ", ";
    out += std::to_string(first);
    if (last > first) out += "-" + std::to_string(last);
  }
  return more_ ? out + ", ..." : out;
}

std::string summary_text(const Batch& batch, const std::vector<Row>& rows,
                         const SummaryContext& context) {
  std::vector<std::int64_t> fuel;
  std::vector<double> seconds;
  std::int64_t peak = 0;
  std::size_t by_outcome[5] = {};
  std::map<std::string, std::size_t> errors;
  for (const Row& r : rows) {
    ++by_outcome[static_cast<int>(r.outcome)];
    if (r.outcome == Outcome::solved) {
      fuel.push_back(r.fuel_used);
      seconds.push_back(r.seconds);
    }
    peak = std::max(peak, r.max_memory_usage);
    if (r.outcome == Outcome::error) ++errors[r.error];
  }
  std::string out;
  out += "track:       " + satisfiability::write_track(batch.track) + "\n";
  out += "challenges:  " + std::to_string(rows.size());
  if (context.shard)
    out += " (shard " + *context.shard + " of a batch of " + std::to_string(batch.count) + ")";
  else if (rows.size() != batch.count)
    out += " of a batch of " + std::to_string(batch.count);
  out += "\n";
  out += "limits:      fuel " + grouped(batch.fuel_budget) + ", time " +
         (batch.timeout_ms == 0 ? std::string("none") : seconds_text(batch.timeout_ms) + " s") +
         " per challenge\n";
  std::size_t solved = by_outcome[static_cast<int>(Outcome::solved)];
  out += formatted("solved:      %zu/%zu (%.1f%%)\n", solved, rows.size(),
                   rows.empty() ? 0.0 : 100.0 * static_cast<double>(solved) / rows.size());
  out += "outcomes:   ";
  for (int o = 0; o < 5; ++o)
    out += std::string(" ") + std::to_string(by_outcome[o]) + " " + kOutcomeNames[o] +
           (o < 4 ? "," : "\n");
  if (fuel.empty()) {
    out += "fuel used:   (none solved)\nseconds:     (none solved)\n";
  } else {
    out += "fuel used:   median " + grouped(percentile(fuel, 0.5)) + ", p90 " +
           grouped(percentile(fuel, 0.9)) + ", max " + grouped(percentile(fuel, 1.0)) +
           " (solved)\n";
    out += formatted("seconds:     median %.4f, p90 %.4f (solved)\n", percentile(seconds, 0.5),
                     percentile(seconds, 0.9));
  }
  out += "peak memory: " + human_bytes(static_cast<double>(peak)) + "\n";
  if (context.wall_seconds) out += formatted("wall time:   %.2f s\n", *context.wall_seconds);
  // A row's error is text from elsewhere (a module, a file of rows): it is quoted as every
  // message quotes what it was given.
  for (const auto& [why, n] : errors)
    out += "error:       " + std::to_string(n) + " " +
           satisfiability::forms::printable(why, kQuotedError) + "\n";
  if (context.missing.count() != 0)
    out += "missing:     " + std::to_string(context.missing.count()) + " of " +
           std::to_string(batch.count) + ": " + context.missing.text() + "\n";
  if (context.interrupted)
    out += "interrupted: by " + *context.interrupted +
           "; the challenges still running were "
           "ended and are not counted\n";
  return out;
}

std::vector<PlotPoint> plot_points(const std::vector<Row>& rows) {
  std::vector<PlotPoint> points;
  for (const Row& r : rows)
    points.push_back({r.outcome == Outcome::solved, static_cast<double>(r.fuel_used), r.seconds});
  return points;
}

} // namespace kel::host
