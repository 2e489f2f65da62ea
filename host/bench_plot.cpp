/*
 * Draws a two-panel SVG of how many challenges were solved within a given fuel and within a given
 * time. cactus_plot_svg collects the solved points' two figures, sorts each list by itself and
 * hands each to panel, which appends one panel's markup. panel gets its scale from resource_axis,
 * which relies on the sorted order, then draws frame, ticks, labels and the stepped line.
 * Everything is plain string building, and later elements are painted over earlier ones.
 */
#include "host/bench_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kel::host {

namespace {

// In SVG user units; the document is two panels wide.
constexpr double kPanelWidth = 500, kHeight = 430;
constexpr double kLeft = 80, kRight = 24, kTop = 64, kBottom = 70; // margins inside a panel
constexpr double kMostTicks = 20; // on an axis; a nice step makes about five

std::string num(double v) {
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", v);
  return out;
}

// Works character by character, so the ampersands it writes are not escaped again. The quote is
// covered too, which lets the result stand in an attribute.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// A short tick label: 0.25, 12, 3.5k, 20M, 1.2G.
std::string short_number(double v) {
  char out[32];
  // Thousands are shortened from 10000 up: 3500 stays 3500, 12000 becomes 12k. The sign does not
  // affect the choice.
  double a = std::fabs(v);
  if (a >= 1e9)
    std::snprintf(out, sizeof out, "%gG", v / 1e9);
  else if (a >= 1e6)
    std::snprintf(out, sizeof out, "%gM", v / 1e6);
  else if (a >= 1e4)
    std::snprintf(out, sizeof out, "%gk", v / 1e3);
  else
    std::snprintf(out, sizeof out, "%g", v);
  return out;
}

// 1, 2 or 5 times a power of ten, so that about `ticks` steps cover `range`.
double nice_step(double range, int ticks) {
  // log10 below needs a positive range.
  if (range <= 0) return 1;
  double raw = range / ticks;
  double power = std::pow(10, std::floor(std::log10(raw)));
  double f = raw / power;
  // A range of 0.9 in 5 steps gives raw 0.18, power 0.1 and a factor of 1.8, so the step is 0.2. A
  // factor above 5 goes up to the next power of ten.
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
}

struct Axis {
  bool log = false;
  double lo = 0, hi = 1; // in log10 units when log
  // Maps a value linearly, or by its logarithm, onto from..to. hi must differ from lo, and on a
  // log axis v must be above zero. `from` may be the larger end.
  double position(double v, double from, double to) const {
    double t = log ? (std::log10(v) - lo) / (hi - lo) : (v - lo) / (hi - lo);
    return from + t * (to - from);
  }
};

// Chooses the scale for values sorted in ascending order: the first is taken as the smallest, the
// last as the largest. No values give the default axis, 0 to 1.
Axis resource_axis(const std::vector<double>& values) {
  Axis axis;
  if (values.empty()) return axis;
  // An infinite largest value is brought down to a finite one.
  double lo = values.front(), hi = std::min(values.back(), std::numeric_limits<double>::max());
  // Log scale from a spread of two decades, and only above zero, where logarithms exist. Values
  // from 30 to 4500 have a ratio of 150, and the axis runs from 10 to 10000.
  if (lo > 0 && hi / lo >= 100) {
    axis.log = true;
    axis.lo = std::floor(std::log10(lo));
    axis.hi = std::max(axis.lo + 1, std::ceil(std::log10(hi)));
    return axis;
  }
  double step = nice_step(hi, 5);
  axis.lo = 0;
  // A largest value of 37 has step 10 and ends the axis at 40. If all values are 0, the end is one
  // step, so the axis keeps a width.
  axis.hi = std::max(step, std::ceil(hi / step) * step);
  // Rounded up past the largest double: the axis ends at the largest double instead.
  if (!std::isfinite(axis.hi)) axis.hi = std::numeric_limits<double>::max();
  return axis;
}

// x0 is the panel's left edge in the document. `total` counts unsolved challenges too, so the gap
// above the line shows what was not solved.
std::string panel(double x0, const std::vector<double>& solved_values, std::size_t total,
                  const std::string& title, const std::string& x_label) {
  const double px0 = x0 + kLeft, px1 = x0 + kPanelWidth - kRight;
  const double py0 = kHeight - kBottom, py1 = kTop; // y grows upward on the plot
  Axis x = resource_axis(solved_values);
  // At least 1, because ypos divides by it.
  double y_max = static_cast<double>(std::max<std::size_t>(total, 1));
  // SVG's y grows downward, so py0, the bottom, is 360 and py1 is 64. With 10 challenges, a count
  // of 5 lands at 212.
  auto ypos = [&](double count) { return py0 + (count / y_max) * (py1 - py0); };

  std::string s;
  s += "<text x=\"" + num((px0 + px1) / 2) + "\" y=\"" + num(kTop - 22) +
       "\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\">" + escaped(title) +
       "</text>\n";
  s += "<rect x=\"" + num(px0) + "\" y=\"" + num(py1) + "\" width=\"" + num(px1 - px0) +
       "\" height=\"" + num(py0 - py1) + "\" fill=\"#fbfbfb\" stroke=\"#333\"/>\n";

  // Y ticks: whole challenges.
  double y_step = std::max(1.0, nice_step(y_max, 5));
  for (double c = 0; c <= y_max + 1e-9; c += y_step) {
    double y = ypos(c);
    s += "<line x1=\"" + num(px0) + "\" y1=\"" + num(y) + "\" x2=\"" + num(px1) + "\" y2=\"" +
         num(y) + "\" stroke=\"#ddd\"/>\n";
    s += "<line x1=\"" + num(px0 - 5) + "\" y1=\"" + num(y) + "\" x2=\"" + num(px0) + "\" y2=\"" +
         num(y) + "\" stroke=\"#333\"/>\n";
    s += "<text x=\"" + num(px0 - 8) + "\" y=\"" + num(y + 4) +
         "\" text-anchor=\"end\" font-size=\"12\">" + short_number(c) + "</text>\n";
  }
  // X ticks.
  std::vector<double> ticks;
  if (x.log) {
    // Every decade, or every few when they are many.
    const double decades = std::max(1.0, std::ceil((x.hi - x.lo) / kMostTicks));
    // The ticks are exponents here. An axis of 45 decades gets one every third; the small addend
    // keeps rounding from dropping the last tick.
    for (double e = x.lo; e <= x.hi + 1e-9; e += decades)
      ticks.push_back(e);
  } else {
    // Counted, not summed up to the end: a sum can overflow, or stop growing, at large values.
    double step = nice_step(x.hi - x.lo, 5);
    const double count = std::min(kMostTicks, std::floor((x.hi - x.lo) / step + 1e-9));
    for (int k = 0; k <= static_cast<int>(count); ++k)
      ticks.push_back(x.lo + k * step);
  }
  for (double t : ticks) {
    // A log tick is already an exponent, so it is placed linearly; position() would take its
    // logarithm once more.
    double xp = x.log ? px0 + (t - x.lo) / (x.hi - x.lo) * (px1 - px0) : x.position(t, px0, px1);
    s += "<line x1=\"" + num(xp) + "\" y1=\"" + num(py0) + "\" x2=\"" + num(xp) + "\" y2=\"" +
         num(py1) + "\" stroke=\"#ddd\"/>\n";
    s += "<line x1=\"" + num(xp) + "\" y1=\"" + num(py0) + "\" x2=\"" + num(xp) + "\" y2=\"" +
         num(py0 + 5) + "\" stroke=\"#333\"/>\n";
    if (x.log) {
      s += "<text x=\"" + num(xp) + "\" y=\"" + num(py0 + 20) +
           "\" text-anchor=\"middle\" font-size=\"12\">10<tspan dy=\"-6\" font-size=\"9\">" +
           short_number(t) + "</tspan></text>\n";
    } else {
      s += "<text x=\"" + num(xp) + "\" y=\"" + num(py0 + 20) +
           "\" text-anchor=\"middle\" font-size=\"12\">" + short_number(t) + "</text>\n";
    }
  }
  s += "<text x=\"" + num((px0 + px1) / 2) + "\" y=\"" + num(kHeight - 24) +
       "\" text-anchor=\"middle\" font-size=\"13\">" + escaped(x_label) +
       (x.log ? " (log scale)" : "") + "</text>\n";
  double ymid = (py0 + py1) / 2;
  s += "<text x=\"" + num(x0 + 22) + "\" y=\"" + num(ymid) +
       "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 " + num(x0 + 22) + " " +
       num(ymid) + ")\">challenges solved (of " + std::to_string(total) + ")</text>\n";

  // The frame and axes are kept, but the line below needs a first value.
  if (solved_values.empty()) {
    s += "<text x=\"" + num((px0 + px1) / 2) + "\" y=\"" + num(ymid) +
         "\" text-anchor=\"middle\" font-size=\"14\" fill=\"#a00\">no challenge solved</text>\n";
    return s;
  }
  // The cactus line: a step up at each solved challenge, in order of the resource it took.
  auto xv = [&](double v) {
    // Keeps rounding at the lower edge from putting a point left of the frame.
    if (x.log) v = std::max(v, std::pow(10, x.lo));
    return x.position(v, px0, px1);
  };
  std::string path = "M" + num(xv(solved_values.front())) + "," + num(ypos(0));
  std::string marks;
  for (std::size_t k = 0; k < solved_values.size(); ++k) {
    double xp = xv(solved_values[k]);
    // Across to the new value at height k, then up to k + 1. Equal values make two rises at the
    // same x, which look like one taller step.
    path += " L" + num(xp) + "," + num(ypos(static_cast<double>(k))) + " L" + num(xp) + "," +
            num(ypos(static_cast<double>(k + 1)));
    // Dots are left out beyond 200 solved challenges, where they would merge into the line.
    if (solved_values.size() <= 200)
      marks += "<circle cx=\"" + num(xp) + "\" cy=\"" + num(ypos(static_cast<double>(k + 1))) +
               "\" r=\"2.5\" fill=\"#1f5fa8\"/>\n";
  }
  s += "<path d=\"" + path + "\" fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"2\"/>\n" + marks;
  return s;
}

} // namespace

std::string cactus_plot_svg(const std::vector<PlotPoint>& points, const std::string& title) {
  std::vector<double> fuel, seconds;
  for (const PlotPoint& p : points) {
    // Unsolved points stay out of the curves but still count in points.size(), the total of both
    // panels.
    if (!p.solved) continue;
    fuel.push_back(p.fuel_used);
    seconds.push_back(p.seconds);
  }
  // Each list has its own order, so the k-th step of one panel need not be the same challenge as
  // the k-th of the other.
  std::sort(fuel.begin(), fuel.end());
  std::sort(seconds.begin(), seconds.end());
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                  num(2 * kPanelWidth) + "\" height=\"" + num(kHeight) + "\" viewBox=\"0 0 " +
                  num(2 * kPanelWidth) + " " + num(kHeight) +
                  "\" font-family=\"sans-serif\">\n"
                  "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  s += "<text x=\"" + num(kPanelWidth) +
       "\" y=\"20\" text-anchor=\"middle\" font-size=\"13\" fill=\"#444\">" +
       escaped("kel bench: " + title + ", " + std::to_string(fuel.size()) + " of " +
               std::to_string(points.size()) + " solved") +
       "</text>\n";
  s += panel(0, fuel, points.size(), "Solved against fuel", "fuel used");
  s += panel(kPanelWidth, seconds, points.size(), "Solved against time", "seconds");
  return s + "</svg>\n";
}

} // namespace kel::host
