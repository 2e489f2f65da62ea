// The cactus and scatter charts. Both are drawn on ValueAxis, whose ticks are counted, not
// stepped through: an axis computes its range and step once, bounded on both sides, and every
// coordinate is a clamped fraction of the plot, so no figure can make a loop run away or a
// coordinate leave the picture.
#include "host/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kel::host {

namespace {

constexpr int kMaxTicks = 11;
constexpr int kMinExponent = -300, kMaxExponent = 300; // 10^e is a normal double throughout
constexpr std::size_t kMaxMarkedPoints = 200;          // a circle on each point up to this many
constexpr std::size_t kLegendNameBytes = 40;
constexpr const char* kColours[] = {"#1f5fa8", "#d1495b", "#2e933c", "#edae49",
                                    "#7b4fa0", "#00798c", "#8c564b", "#555555"};

// A coordinate or length, two decimals; never "nan" or "inf".
std::string num(double v) {
  if (!std::isfinite(v)) v = 0;
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", v);
  return out;
}

// `text` as XML character data or attribute value: markup escaped, control bytes and broken
// UTF-8 replaced by '?', cut to at most `limit` bytes at a character's start ("…" then).
std::string xml_text(const std::string& text, std::size_t limit = 200) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (!valid) length = 1;
    if (kept + length > limit) {
      out += "…";
      break;
    }
    kept += length;
    if (!valid || (lead < 0x20 && lead != '\t') || lead == 0x7f)
      out += '?';
    else if (lead == '&')
      out += "&amp;";
    else if (lead == '<')
      out += "&lt;";
    else if (lead == '>')
      out += "&gt;";
    else if (lead == '"')
      out += "&quot;";
    else
      out.append(text, i, length);
    i += length;
  }
  return out;
}

// A short tick label: 0.25, 12, 3.5k, 20M, 1.2G.
std::string short_number(double v) {
  char out[32];
  const double a = std::fabs(v);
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

// 1, 2 or 5 times a power of ten, so that at most `ticks` steps cover `range` (> 0, finite).
double nice_step(double range, int ticks) {
  const double raw = range / ticks;
  const double power = std::pow(10, std::floor(std::log10(raw)));
  const double f = raw / power;
  return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
}

class ValueAxis {
public:
  // An axis that holds `values` and `limit`: logarithmic when `log` or when the positive
  // figures span two decades or more, otherwise linear from 0 (in steps of at least 1 when
  // `whole`, for counts).
  ValueAxis(const std::vector<double>& values, std::optional<double> limit, bool log,
            bool whole = false) {
    double low = INFINITY, high = 0;
    auto take = [&](double v) {
      if (!std::isfinite(v) || v <= 0) return;
      low = std::min(low, v);
      high = std::max(high, v);
    };
    for (double v : values)
      take(v);
    if (limit) take(*limit);
    // Linear only where 5 steps of 1, 2 or 5 times a power of ten stay finite.
    log_ = log || (high > 0 && (high / low >= 100 || high > 1e300 || high < 1e-300));
    if (log_) {
      if (high == 0) low = high = 1;
      const int lo =
          std::clamp(static_cast<int>(std::floor(std::log10(low))), kMinExponent, kMaxExponent - 1);
      const int hi =
          std::clamp(static_cast<int>(std::ceil(std::log10(high))), lo + 1, kMaxExponent);
      step_ = (hi - lo + kMaxTicks - 2) / (kMaxTicks - 1); // decades a tick
      ticks_ = (hi - lo + step_ - 1) / step_ + 1;
      lo_ = lo;
      hi_ = lo + (ticks_ - 1) * step_;
    } else {
      const double range = high > 0 ? high : 1;
      step_ = nice_step(range, 5);
      if (whole) step_ = std::max(step_, 1.0);
      ticks_ = static_cast<int>(std::ceil(range / step_ - 1e-9)) + 1;
      lo_ = 0;
      hi_ = (ticks_ - 1) * step_;
    }
  }

  bool log() const { return log_; }
  int ticks() const { return ticks_; }

  // Where `v` lies between the axis's ends, 0 to 1; what the axis cannot show lands on the end
  // it is nearest (NaN, and on a logarithmic axis zero and below, at the low end).
  double fraction(double v) const {
    if (std::isnan(v)) return 0;
    double t;
    if (log_)
      t = v <= 0 ? 0 : (std::log10(v) - lo_) / (hi_ - lo_);
    else
      t = (v - lo_) / (hi_ - lo_);
    return std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
  }

  double tick_fraction(int i) const { return static_cast<double>(i) / (ticks_ - 1); }

  // The label of tick i, as SVG text content.
  std::string tick_label(int i) const {
    if (!log_) return short_number(lo_ + i * step_);
    const int exponent = static_cast<int>(lo_) + i * static_cast<int>(step_);
    return "10<tspan dy=\"-6\" font-size=\"9\">" + std::to_string(exponent) + "</tspan>";
  }

private:
  bool log_ = false;
  double lo_ = 0, hi_ = 1; // exponents when logarithmic
  double step_ = 1;        // decades a tick when logarithmic
  int ticks_ = 2;
};

// A plot area: x0 left, x1 right, y0 bottom, y1 top (y grows upward on the plot).
struct Frame {
  double x0, x1, y0, y1;
  double x(double fraction) const { return x0 + fraction * (x1 - x0); }
  double y(double fraction) const { return y0 + fraction * (y1 - y0); }
};

std::string text_at(double x, double y, const std::string& content, const char* anchor, int size,
                    const std::string& extra = "") {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor +
         "\" font-size=\"" + std::to_string(size) + "\"" + extra + ">" + content + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& attributes) {
  return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
         num(y2) + "\" " + attributes + "/>\n";
}

// The x axis along the bottom of `frame`, with grid lines and `label` below; positions of the
// ticks are `axis`'s fractions scaled by `span` (less than 1 when a border band follows).
std::string x_axis(const Frame& frame, const ValueAxis& axis, const std::string& label,
                   double span = 1) {
  std::string s = "<g class=\"axis\" data-axis=\"x\">\n";
  s += line(frame.x0, frame.y0, frame.x1, frame.y0, "stroke=\"#333\"");
  for (int i = 0; i < axis.ticks(); ++i) {
    const double x = frame.x(span * axis.tick_fraction(i));
    s += "<g class=\"tick\">" + line(x, frame.y0, x, frame.y1, "stroke=\"#e4e4e4\"") +
         line(x, frame.y0, x, frame.y0 + 5, "stroke=\"#333\"") +
         text_at(x, frame.y0 + 20, axis.tick_label(i), "middle", 12) + "</g>\n";
  }
  s += text_at((frame.x0 + frame.x1) / 2, frame.y0 + 44,
               xml_text(label) + (axis.log() ? " (log scale)" : ""), "middle", 13,
               " class=\"axis-label\"");
  return s + "</g>\n";
}

std::string y_axis(const Frame& frame, const ValueAxis& axis, const std::string& label,
                   double span = 1) {
  std::string s = "<g class=\"axis\" data-axis=\"y\">\n";
  s += line(frame.x0, frame.y0, frame.x0, frame.y1, "stroke=\"#333\"");
  for (int i = 0; i < axis.ticks(); ++i) {
    const double y = frame.y(span * axis.tick_fraction(i));
    s += "<g class=\"tick\">" + line(frame.x0, y, frame.x1, y, "stroke=\"#e4e4e4\"") +
         line(frame.x0 - 5, y, frame.x0, y, "stroke=\"#333\"") +
         text_at(frame.x0 - 8, y + 4, axis.tick_label(i), "end", 12) + "</g>\n";
  }
  const double x = frame.x0 - 58, y = (frame.y0 + frame.y1) / 2;
  s += text_at(x, y, xml_text(label) + (axis.log() ? " (log scale)" : ""), "middle", 13,
               " class=\"axis-label\" transform=\"rotate(-90 " + num(x) + " " + num(y) + ")\"");
  return s + "</g>\n";
}

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The root element's start, of a document `width` by `height`.
std::string svg_start(double width, double height) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" +
         num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
         "\" font-family=\"sans-serif\">\n";
}

std::string document_start(double width, double height, const std::string& title) {
  return kDeclaration + svg_start(width, height) +
         "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
         text_at(width / 2, 28, xml_text(title), "middle", 15,
                 " font-weight=\"bold\" class=\"title\"");
}

// One legend entry at (x, y): a swatch (a line, or a dot when `dot`) and its text.
std::string legend_entry(double x, double y, const char* colour, bool dashed, bool dot,
                         const std::string& text) {
  std::string swatch = dot ? "<circle cx=\"" + num(x + 12) + "\" cy=\"" + num(y - 4) +
                                 "\" r=\"4\" fill=\"" + colour + "\"/>"
                           : line(x, y - 4, x + 24, y - 4,
                                  std::string("stroke=\"") + colour + "\" stroke-width=\"2\"" +
                                      (dashed ? " stroke-dasharray=\"6 4\"" : ""));
  return "<g class=\"legend-entry\">" + swatch + text_at(x + 32, y, text, "start", 12) + "</g>\n";
}

// ---- cactus ----

constexpr double kCactusWidth = 860, kCactusHeight = 480;

std::string cactus_series(const Frame& frame, const ValueAxis& x_axis_of,
                          const ValueAxis& y_axis_of, const CactusSeries& series,
                          const char* colour) {
  std::vector<double> values = series.solved;
  std::sort(values.begin(), values.end(), [](double a, double b) {
    return std::isnan(b) ? !std::isnan(a) : a < b; // NaN last, so the sort is well defined
  });
  auto y_of = [&](std::size_t count) {
    return frame.y(y_axis_of.fraction(static_cast<double>(count)));
  };
  std::string s = "<g class=\"series\" data-series=\"" + xml_text(series.name) + "\">\n";
  if (values.empty()) return s + "</g>\n";
  std::string path = "M" + num(frame.x(x_axis_of.fraction(values.front()))) + "," + num(y_of(0));
  std::string marks;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const double x = frame.x(x_axis_of.fraction(values[k]));
    path += " L" + num(x) + "," + num(y_of(k)) + " L" + num(x) + "," + num(y_of(k + 1));
    if (values.size() <= kMaxMarkedPoints)
      marks += "<circle cx=\"" + num(x) + "\" cy=\"" + num(y_of(k + 1)) + "\" r=\"2.5\" fill=\"" +
               colour + "\"/>\n";
  }
  s += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
  return s + marks + "</g>\n";
}

// ---- scatter ----

constexpr double kScatterWidth = 800, kScatterHeight = 560;
// The axis takes this much of each side; the unsolved sit in the band beyond it.
constexpr double kAxisSpan = 0.92, kBorderAt = 0.97;

} // namespace

std::string cactus_chart_svg(const CactusChart& chart) {
  std::vector<double> all;
  for (const CactusSeries& series : chart.series)
    all.insert(all.end(), series.solved.begin(), series.solved.end());
  const ValueAxis x_values(all, chart.limit, false);
  std::vector<double> counts = {static_cast<double>(std::max<std::size_t>(chart.challenges, 1))};
  const ValueAxis y_counts(counts, std::nullopt, false, true);
  const Frame frame{90, kCactusWidth - 250, kCactusHeight - 70, 60};

  std::string s = document_start(kCactusWidth, kCactusHeight, chart.title);
  s += "<rect x=\"" + num(frame.x0) + "\" y=\"" + num(frame.y1) + "\" width=\"" +
       num(frame.x1 - frame.x0) + "\" height=\"" + num(frame.y0 - frame.y1) +
       "\" fill=\"#fbfbfb\"/>\n";
  s += x_axis(frame, x_values, chart.resource);
  s += y_axis(frame, y_counts, "challenges solved (of " + std::to_string(chart.challenges) + ")");
  for (std::size_t i = 0; i < chart.series.size(); ++i)
    s += cactus_series(frame, x_values, y_counts, chart.series[i],
                       kColours[i % std::size(kColours)]);

  const bool has_limit = chart.limit && std::isfinite(*chart.limit) && *chart.limit > 0;
  if (has_limit) {
    const double x = frame.x(x_values.fraction(*chart.limit));
    s += line(x, frame.y0, x, frame.y1,
              "class=\"limit\" stroke=\"#a00\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"");
  }
  s += "<g class=\"legend\">\n";
  double y = frame.y1 + 12;
  for (std::size_t i = 0; i < chart.series.size(); ++i, y += 22)
    s += legend_entry(frame.x1 + 20, y, kColours[i % std::size(kColours)], false, false,
                      xml_text(chart.series[i].name, kLegendNameBytes) + " (" +
                          std::to_string(chart.series[i].solved.size()) + " solved)");
  if (has_limit)
    s += legend_entry(frame.x1 + 20, y, "#a00", true, false,
                      "limit: " + xml_text(short_number(*chart.limit) + " " + chart.resource));
  return s + "</g>\n</svg>\n";
}

std::string scatter_chart_svg(const ScatterChart& chart) {
  std::vector<double> all;
  for (const ScatterPoint& p : chart.points) {
    if (p.a) all.push_back(*p.a);
    if (p.b) all.push_back(*p.b);
  }
  const ValueAxis axis(all, chart.limit, true);
  const Frame frame{100, 100 + 400, 60 + 400, 60};

  std::string s = document_start(kScatterWidth, kScatterHeight, chart.title);
  s += "<rect x=\"" + num(frame.x0) + "\" y=\"" + num(frame.y1) + "\" width=\"" +
       num(frame.x1 - frame.x0) + "\" height=\"" + num(frame.y0 - frame.y1) +
       "\" fill=\"#fbfbfb\"/>\n";
  // The border band beyond the axes, where a challenge one solver did not solve is shown.
  s += "<g class=\"border\" fill=\"#eee\">" + std::string("<rect x=\"") + num(frame.x(kAxisSpan)) +
       "\" y=\"" + num(frame.y1) + "\" width=\"" + num(frame.x(1) - frame.x(kAxisSpan)) +
       "\" height=\"" + num(frame.y0 - frame.y1) + "\"/><rect x=\"" + num(frame.x0) + "\" y=\"" +
       num(frame.y1) + "\" width=\"" + num(frame.x1 - frame.x0) + "\" height=\"" +
       num(frame.y(kAxisSpan) - frame.y1) + "\"/>" + "</g>\n";
  const double band_x = frame.x(kBorderAt) + 4, band_y = frame.y(kBorderAt) + 4;
  const double middle_x = frame.x(kAxisSpan / 2), middle_y = frame.y(kAxisSpan / 2);
  s += text_at(middle_x, band_y, "unsolved", "middle", 10, " fill=\"#777\"");
  s +=
      text_at(band_x, middle_y, "unsolved", "middle", 10,
              " fill=\"#777\" transform=\"rotate(-90 " + num(band_x) + " " + num(middle_y) + ")\"");
  s += x_axis(frame, axis, chart.a_name + ": " + chart.resource, kAxisSpan);
  s += y_axis(frame, axis, chart.b_name + ": " + chart.resource, kAxisSpan);
  s += line(frame.x(0), frame.y(0), frame.x(kAxisSpan), frame.y(kAxisSpan),
            "class=\"diagonal\" stroke=\"#888\"");
  const bool has_limit = chart.limit && std::isfinite(*chart.limit) && *chart.limit > 0;
  if (has_limit) {
    const double at = kAxisSpan * axis.fraction(*chart.limit);
    const char* style = "class=\"limit\" stroke=\"#a00\" stroke-dasharray=\"6 4\"";
    s += line(frame.x(at), frame.y0, frame.x(at), frame.y1, style);
    s += line(frame.x0, frame.y(at), frame.x1, frame.y(at), style);
  }

  struct Kind {
    const char* category;
    const char* colour;
    std::string text;
    std::string points;
    std::size_t count = 0;
  };
  Kind kinds[] = {{"both", "#1f5fa8", "solved by both", {}},
                  {"only-a", "#2e933c", "only " + xml_text(chart.a_name, kLegendNameBytes), {}},
                  {"only-b", "#d1495b", "only " + xml_text(chart.b_name, kLegendNameBytes), {}},
                  {"neither", "#777", "by neither", {}}};
  for (const ScatterPoint& p : chart.points) {
    Kind& kind = kinds[p.a && p.b ? 0 : p.a ? 1 : p.b ? 2 : 3];
    ++kind.count;
    const double x = frame.x(p.a ? kAxisSpan * axis.fraction(*p.a) : kBorderAt);
    const double y = frame.y(p.b ? kAxisSpan * axis.fraction(*p.b) : kBorderAt);
    kind.points += "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"3\"/>\n";
  }
  for (const Kind& kind : kinds)
    s += "<g class=\"points\" data-category=\"" + std::string(kind.category) + "\" fill=\"" +
         kind.colour + "\" fill-opacity=\"0.7\">\n" + kind.points + "</g>\n";

  s += "<g class=\"legend\">\n";
  double y = frame.y1 + 12;
  for (const Kind& kind : kinds) {
    s += legend_entry(frame.x1 + 24, y, kind.colour, false, true,
                      kind.text + " (" + std::to_string(kind.count) + ")");
    y += 22;
  }
  s += legend_entry(frame.x1 + 24, y, "#888", false, false, "equal");
  if (has_limit)
    s += legend_entry(frame.x1 + 24, y + 22, "#a00", true, false,
                      "limit: " + xml_text(short_number(*chart.limit) + " " + chart.resource));
  return s + "</g>\n</svg>\n";
}

std::string side_by_side_svg(const std::vector<std::string>& charts) {
  // Each chart is one of this file's documents: the declaration, then its root element, whose
  // width and height come first. The root becomes a nested <svg> placed at its x offset.
  double width = 0, height = 0;
  std::string body;
  for (const std::string& chart : charts) {
    std::string element = chart.substr(chart.find("<svg "));
    const auto attribute = [&](const char* name) {
      const std::size_t at = element.find(std::string(" ") + name + "=\"");
      return std::strtod(element.c_str() + at + std::strlen(name) + 3, nullptr);
    };
    const double w = attribute("width"), h = attribute("height");
    element.insert(4, " x=\"" + num(width) + "\"");
    body += element;
    width += w;
    height = std::max(height, h);
  }
  return kDeclaration + svg_start(width, height) + body + "</svg>\n";
}

} // namespace kel::host
