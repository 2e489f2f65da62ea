// The charts that compare solvers on one batch, as self-contained SVG documents:
//
//   cactus   how many challenges each solver solved within a given time (or fuel), one line per
//            solver, the limit marked by a dashed vertical line;
//   scatter  per challenge, what solver A took against what solver B took, on logarithmic
//            scales, with the diagonal; a challenge one of them did not solve sits on the border
//            of its axis, beyond the limit.
//
// The parts a reader (or a test) looks for carry a class: `axis` groups (data-axis "x" or "y")
// with their `tick`s and `axis-label`, the `legend` with one `legend-entry` per line or kind of
// point, a `series` group per solver (data-series: its name), `limit` lines, the `diagonal`.
//
// Any figures draw: zeros, negative, infinite or NaN ones land on the border of their axis, and
// the axes' arithmetic is bounded whatever the range (at most 11 ticks an axis, every
// coordinate inside the picture).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kel::host {

struct CactusSeries {
  std::string name;           // the solver, as the legend names it
  std::vector<double> solved; // what each challenge it solved took, in any order
};

struct CactusChart {
  std::string title;
  std::string resource;   // the x axis: "seconds", "fuel used"
  std::size_t challenges; // the y axis runs to this: every challenge of the batch
  std::vector<CactusSeries> series;
  std::optional<double> limit; // the time limit or fuel budget
};

std::string cactus_chart_svg(const CactusChart& chart);

struct ScatterPoint {
  std::optional<double> a, b; // what each took; none when it did not solve the challenge
};

struct ScatterChart {
  std::string title;
  std::string resource; // "seconds", "fuel used"
  std::string a_name, b_name;
  std::vector<ScatterPoint> points;
  std::optional<double> limit; // drawn on both axes; the unsolved sit beyond it
};

std::string scatter_chart_svg(const ScatterChart& chart);

// Charts made by the two functions above, side by side from left to right in one document, each
// keeping its own size and coordinates.
std::string side_by_side_svg(const std::vector<std::string>& charts);

} // namespace kel::host
