// The cactus plot of a bench run: how many challenges were solved within a given fuel, and
// within a given time. Two panels in one self-contained SVG document.
#pragma once

#include <string>
#include <vector>

namespace kel::host {

struct PlotPoint {
  bool solved;
  double fuel_used;
  double seconds;
};

std::string cactus_plot_svg(const std::vector<PlotPoint>& points, const std::string& title);

} // namespace kel::host
