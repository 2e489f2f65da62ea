/*
 * Turns the rows of a benchmark batch into SVG text. Both plot functions walk the same resource
 * table, build one chart description per entry, render each to a panel and join the panels side by
 * side. The table supplies the figure read from a row and the limit read from the batch, so the
 * plotting code is the same for fuel and time.
 */
#include "host/bench_charts.h"

#include "host/svg_chart.h"
#include "kel-challenges/src/satisfiability/text_forms/text_forms.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace kel::host {

namespace {

// The two figures a chart is drawn for: what a solved challenge took.
struct Resource {
  const char* name;    // the axis
  const char* against; // the panel's title
  // Called only for solved rows, so the zero used for an absent figure never stands for an
  // unsolved challenge.
  double (*of)(const Row&);
  // An empty result means the chart gets no limit.
  std::optional<double> (*limit)(const Batch&);
};

// Table order is panel order: fuel first, then time.
const Resource kResources[] = {
    {"fuel used", "fuel", [](const Row& r) { return static_cast<double>(r.fuel_used.value_or(0)); },
     [](const Batch& b) {
       // The default budget is in effect no limit: nothing to mark.
       return b.fuel_budget < INT64_MAX ? std::optional<double>(static_cast<double>(b.fuel_budget))
                                        : std::nullopt;
     }},
    {"seconds", "time", [](const Row& r) { return r.seconds.value_or(0); },
     [](const Batch& b) {
       // Rows hold seconds, so the limit is converted to match: 2500 ms becomes 2.5. Zero or less
       // gives no limit.
       return b.timeout_ms > 0 ? std::optional<double>(static_cast<double>(b.timeout_ms) / 1000)
                               : std::nullopt;
     }},
};

} // namespace

std::string batch_title(const Batch& batch) {
  if (batch.track) return satisfiability::write_track(*batch.track);
  return std::to_string(batch.count) + " instances";
}

std::string cactus_plot_svg(const Batch& batch, const std::vector<SettingRows>& settings) {
  // The largest row count of any setting, so a setting with fewer rows is still charted against
  // the same total.
  std::size_t challenges = 0;
  for (const SettingRows& s : settings)
    challenges = std::max(challenges, s.rows.size());
  std::vector<std::string> panels;
  for (const Resource& resource : kResources) {
    CactusChart chart;
    chart.title = std::string("Solved against ") + resource.against + ": " + batch_title(batch);
    chart.resource = resource.name;
    chart.challenges = challenges;
    chart.limit = resource.limit(batch);
    for (std::size_t i = 0; i < settings.size(); ++i) {
      CactusSeries series{setting_label(settings, i), {}};
      for (const Row& r : settings[i].rows)
        if (r.outcome == Outcome::solved) series.solved.push_back(resource.of(r));
      chart.series.push_back(std::move(series));
    }
    panels.push_back(cactus_chart_svg(chart));
  }
  return side_by_side_svg(panels);
}

// Both a and b must be valid positions in settings.
std::string scatter_plot_svg(const Batch& batch, const std::vector<SettingRows>& settings,
                             std::size_t a, std::size_t b) {
  // Pointers into settings[b].rows, which outlives the map. If an index repeats, the last row
  // wins.
  std::map<std::uint64_t, const Row*> b_rows;
  for (const Row& r : settings[b].rows)
    b_rows[r.index] = &r;
  std::vector<std::string> panels;
  for (const Resource& resource : kResources) {
    ScatterChart chart;
    chart.a_name = setting_label(settings, a);
    chart.b_name = setting_label(settings, b);
    chart.title =
        std::string("Challenge by challenge, ") + resource.against + ": " + batch_title(batch);
    chart.resource = resource.name;
    chart.limit = resource.limit(batch);
    for (const Row& r : settings[a].rows) {
      auto other = b_rows.find(r.index);
      // Only challenges with a row in both settings can be paired.
      if (other == b_rows.end()) continue;
      auto figure = [&](const Row& row) {
        return row.outcome == Outcome::solved ? std::optional<double>(resource.of(row))
                                              : std::nullopt;
      };
      // An unsolved side is passed as an empty figure, so the point is kept even when neither side
      // solved it.
      chart.points.push_back({figure(r), figure(*other->second)});
    }
    panels.push_back(scatter_chart_svg(chart));
  }
  return side_by_side_svg(panels);
}

} // namespace kel::host
