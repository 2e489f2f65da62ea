// The charts of a batch's rows, for `kel bench` and `kel report`: the cactus plot (how many
// challenges each setting solved within a given fuel, and within a given time, the limits
// marked) and the scatter plot of two settings, challenge by challenge. Each is one SVG
// document of two panels, fuel on the left and seconds on the right.
#pragma once

#include "host/bench_summary.h"

#include <string>
#include <vector>

namespace kel::host {

// "num_variables=...": the title of a batch's charts (for an instance set, how many files).
std::string batch_title(const Batch& batch);

std::string cactus_plot_svg(const Batch& batch, const std::vector<SettingRows>& settings);

// Setting a (the x axis) against setting b (the y axis) of `settings`.
std::string scatter_plot_svg(const Batch& batch, const std::vector<SettingRows>& settings,
                             std::size_t a, std::size_t b);

} // namespace kel::host
