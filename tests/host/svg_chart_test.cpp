// The comparison charts read back as XML (expat): their axes, legend, one series per solver,
// the limit and where each point lands; and figures at the ends of the double range, which must
// give a well-formed picture with every coordinate inside it.
#include "host/bench_charts.h"
#include "host/svg_chart.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <map>

namespace kel::host {
namespace {

// Renders charts from hand-made figures, parses the SVG text with expat and checks the picture
// through its elements' names, classes and attributes. Document stores the elements flat, in the
// order their tags open, and each Element refers to its parent and children by index into that
// vector. The free functions below find legends, axes, ticks and path points in a parsed Document,
// and expect_inside applies the bounds that hold for a whole picture. A test builds a chart,
// renders it, parses it, calls expect_inside and then looks at details. SVG's y axis points down,
// so "higher" in the picture means a smaller y throughout.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text; // the character data directly inside
  // Index into Document::elements; -1 marks the root. An index stays right when the vector grows
  // and moves its elements during parsing, which a pointer would not.
  int parent = -1;
  std::vector<int> children;

  // Compares the whole attribute, not a word in it: class="axis main" would not match "axis".
  bool has_class(const std::string& name_of_class) const {
    auto it = attributes.find("class");
    return it != attributes.end() && it->second == name_of_class;
  }
  // A missing attribute gives NaN, which fails ordered comparisons and equality, so an absent
  // coordinate cannot pass a check by looking like 0. strtod stops at the first character that is
  // not part of the number, so "100%" reads as 100.
  double number(const std::string& attribute) const {
    auto it = attributes.find(attribute);
    return it == attributes.end() ? NAN : std::strtod(it->second.c_str(), nullptr);
  }
};

class Document {
public:
  // Parses `xml`; a parse error fails the test and leaves the document empty.
  explicit Document(const std::string& xml) {
    XML_Parser parser = XML_ParserCreate("UTF-8");
    // The handlers are static functions; expat hands this pointer back to them as `data`, which is
    // how they reach the document being filled.
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    // The final 1 says that this is all the input, so an element left open at the end is an error
    // too.
    if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR) {
      ADD_FAILURE() << "not well-formed XML: " << XML_ErrorString(XML_GetErrorCode(parser))
                    << " at line " << XML_GetCurrentLineNumber(parser);
      // Drops the part read before the error. ADD_FAILURE does not end the test, so callers must
      // check that `elements` is not empty before they take elements[0].
      elements.clear();
    }
    XML_ParserFree(parser);
  }

  // In the order of the start tags: the root is elements[0] and a parent comes before its
  // children.
  std::vector<Element> elements;

  // The pointers lead into `elements`, so they hold only while this Document lives and its vector
  // is unchanged. Matches come in document order, which the tests rely on when they index the
  // result.
  std::vector<const Element*> with_class(const std::string& name_of_class) const {
    std::vector<const Element*> out;
    for (const Element& e : elements)
      if (e.has_class(name_of_class)) out.push_back(&e);
    return out;
  }
  // Searches all depths below `under`, not `under` itself. A match is listed before the matches
  // inside it, so the result is in document order.
  std::vector<const Element*> named(const Element& under, const std::string& name) const {
    std::vector<const Element*> out;
    for (int child : under.children) {
      const Element& e = elements[static_cast<std::size_t>(child)];
      if (e.name == name) out.push_back(&e);
      for (const Element* deeper : named(e, name))
        out.push_back(deeper);
    }
    return out;
  }
  // All the character data under `e`.
  std::string text(const Element& e) const {
    // An element's own characters come first, then those of its children, so mixed content is
    // regrouped: "a<b>c</b>d" gives "adc".
    std::string out = e.text;
    for (int child : e.children)
      out += text(elements[static_cast<std::size_t>(child)]);
    return out;
  }

private:
  static void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* doc = static_cast<Document*>(data);
    Element e;
    e.name = name;
    // expat passes names and values alternately in one array that ends with a null pointer, hence
    // the step of two.
    for (int i = 0; attributes[i] != nullptr; i += 2)
      e.attributes[attributes[i]] = attributes[i + 1];
    e.parent = doc->open_;
    // The index the new element will have once it is pushed below; the parent can record it
    // beforehand because only the number is stored.
    const int index = static_cast<int>(doc->elements.size());
    if (doc->open_ >= 0)
      doc->elements[static_cast<std::size_t>(doc->open_)].children.push_back(index);
    doc->elements.push_back(std::move(e));
    doc->open_ = index;
  }
  // Closing an element makes its parent the open one again; after the root closes, open_ is back
  // at -1.
  static void on_end(void* data, const XML_Char*) {
    auto* doc = static_cast<Document*>(data);
    doc->open_ = doc->elements[static_cast<std::size_t>(doc->open_)].parent;
  }
  // expat may deliver one run of text in several calls and does not end it with a null character,
  // so each piece is appended by its length.
  static void on_text(void* data, const XML_Char* text, int length) {
    auto* doc = static_cast<Document*>(data);
    if (doc->open_ >= 0)
      doc->elements[static_cast<std::size_t>(doc->open_)].text.append(
          text, static_cast<std::size_t>(length));
  }

  // Index of the innermost element whose end tag has not been read, -1 outside the root. The three
  // handlers share it to know where a child or a text belongs.
  int open_ = -1;
};

// The points of a path's "M x,y L x,y ..." data.
std::vector<std::pair<double, double>> path_points(const std::string& d) {
  std::vector<std::pair<double, double>> points;
  const char* p = d.c_str();
  while (*p != '\0') {
    // Command letters and spaces are skipped alike, so "M 10,20 L 10,15" gives (10,20) and
    // (10,15). Another command, such as a curve, ends up in the failure below.
    if (*p == 'M' || *p == 'L' || *p == ' ') {
      ++p;
      continue;
    }
    char* end = nullptr;
    // strtod also accepts "nan" and "inf", so such a coordinate is returned as a point and left
    // for expect_inside to reject.
    const double x = std::strtod(p, &end);
    // Leaves the loop as well as failing: p has not moved, so going on would report the same place
    // forever.
    if (end == p || *end != ',') {
      ADD_FAILURE() << "not a point at '" << p << "'";
      break;
    }
    const double y = std::strtod(end + 1, &end);
    points.emplace_back(x, y);
    p = end;
  }
  return points;
}

// One string for each <text> inside a legend entry, in document order, so comparing with a whole
// vector checks the order of the legend as well as its wording.
std::vector<std::string> legend_texts(const Document& doc) {
  std::vector<std::string> out;
  for (const Element* entry : doc.with_class("legend-entry"))
    for (const Element* text : doc.named(*entry, "text"))
      out.push_back(doc.text(*text));
  return out;
}

// Returns the first match in document order; with several panels that is the axis of the first
// one. When there is none it records a failure and returns null, which callers must check.
const Element* axis(const Document& doc, const char* which) {
  for (const Element* e : doc.with_class("axis"))
    if (e->attributes.at("data-axis") == which) return e;
  ADD_FAILURE() << "no " << which << " axis";
  return nullptr;
}

// Looks at the axis's direct children only. An axis without a label gives "", which then differs
// from the expected text.
std::string axis_label(const Document& doc, const char* which) {
  const Element* a = axis(doc, which);
  if (a == nullptr) return "";
  for (int child : a->children)
    if (doc.elements[static_cast<std::size_t>(child)].has_class("axis-label"))
      return doc.text(doc.elements[static_cast<std::size_t>(child)]);
  return "";
}

// Adds has_class's true or false as 1 or 0 over the axis's direct children.
std::size_t ticks(const Document& doc, const char* which) {
  const Element* a = axis(doc, which);
  if (a == nullptr) return 0;
  std::size_t n = 0;
  for (int child : a->children)
    n += doc.elements[static_cast<std::size_t>(child)].has_class("tick");
  return n;
}

// Every coordinate and length in the picture is a finite number inside its width and height.
void expect_inside(const Document& doc, const std::string& what) {
  // A fatal assertion returns from this helper only, not from the test that called it, so tests
  // repeat the check before using elements[0].
  ASSERT_FALSE(doc.elements.empty()) << what;
  const Element& svg = doc.elements[0];
  // Should the root lack a width or height, these are NaN and the comparisons below fail.
  const double width = svg.number("width"), height = svg.number("height");
  for (const Element& e : doc.elements) {
    // Values in percent are skipped, since they are relative to the enclosing viewport and cannot
    // be compared with a width in user units.
    for (const char* x : {"x", "x1", "x2", "cx"})
      if (e.attributes.count(x) && e.attributes.at(x).back() != '%') {
        const double v = e.number(x);
        EXPECT_TRUE(std::isfinite(v) && v >= 0 && v <= width) << what << ": " << x << "=" << v;
      }
    for (const char* y : {"y", "y1", "y2", "cy"})
      if (e.attributes.count(y) && e.attributes.at(y).back() != '%') {
        const double v = e.number(y);
        EXPECT_TRUE(std::isfinite(v) && v >= 0 && v <= height) << what << ": " << y << "=" << v;
      }
    if (e.name == "path")
      for (auto [x, y] : path_points(e.attributes.at("d")))
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && x >= 0 && x <= width && y >= 0 &&
                    y <= height)
            << what << ": path point " << x << "," << y;
  }
  for (const char* which : {"x", "y"}) {
    // At least two ticks are needed to read a scale; the upper bound catches an axis flooded with
    // them when the figures are extreme.
    EXPECT_GE(ticks(doc, which), 2u) << what << ", " << which;
    EXPECT_LE(ticks(doc, which), 11u) << what << ", " << which;
  }
}

TEST(CactusChart, OneSeriesPerSolverTheLimitAndTheAxes) {
  CactusChart chart;
  chart.title = "instances/ at 60 s";
  chart.resource = "seconds";
  chart.challenges = 10;
  // The figures are deliberately out of order: the chart has to sort 3.5, 0.25, 12 itself for the
  // path to move only rightwards.
  chart.series = {{"velunder", {3.5, 0.25, 12}}, {"plain", {40, 1}}};
  chart.limit = 60;
  const Document doc(cactus_chart_svg(chart));
  expect_inside(doc, "cactus");
  ASSERT_FALSE(doc.elements.empty());
  EXPECT_EQ(doc.elements[0].name, "svg");
  EXPECT_EQ(doc.with_class("axis").size(), 2u);
  EXPECT_EQ(axis_label(doc, "x"), "seconds (log scale)"); // 0.25 to 60 spans two decades
  EXPECT_EQ(axis_label(doc, "y"), "challenges solved (of 10)");
  EXPECT_EQ(legend_texts(doc), (std::vector<std::string>{"velunder (3 solved)", "plain (2 solved)",
                                                         "limit: 60 seconds"}));

  const std::vector<const Element*> series = doc.with_class("series");
  ASSERT_EQ(series.size(), 2u);
  const std::vector<const Element*> limits = doc.with_class("limit");
  ASSERT_EQ(limits.size(), 1u);
  const double limit_x = limits[0]->number("x1");
  EXPECT_EQ(limit_x, limits[0]->number("x2")) << "the limit is a vertical line";
  // Smaller y is higher, so infinity stands for "nothing drawn yet"; from the second series on it
  // holds the top of the one before.
  double previous_top = INFINITY;
  for (std::size_t i = 0; i < series.size(); ++i) {
    EXPECT_EQ(series[i]->attributes.at("data-series"), chart.series[i].name);
    const std::vector<const Element*> paths = doc.named(*series[i], "path");
    ASSERT_EQ(paths.size(), 1u);
    const auto points = path_points(paths[0]->attributes.at("d"));
    // From the x axis, one step up per solved challenge, in the order of what they took.
    ASSERT_EQ(points.size(), 1 + 2 * chart.series[i].solved.size()) << chart.series[i].name;
    // The start plus two points for each solved challenge make 7 points for velunder and 5 for
    // plain. Along them x may not decrease and y may not increase.
    for (std::size_t k = 1; k < points.size(); ++k) {
      EXPECT_GE(points[k].first, points[k - 1].first);
      EXPECT_LE(points[k].second, points[k - 1].second);
      EXPECT_LT(points[k].first, limit_x) << "solved within the limit";
    }
    // Three of ten reach higher than two of ten.
    EXPECT_LT(points.back().second, points.front().second);
    // Both series share one y scale, so plain with two solved must end lower, at a larger y, than
    // velunder with three.
    if (i == 1) EXPECT_GT(points.back().second, previous_top);
    previous_top = points.back().second;
  }
}

TEST(ScatterChart, PointsByKindTheBorderTheDiagonalAndTheLimits) {
  ScatterChart chart;
  chart.title = "velunder against plain";
  chart.resource = "seconds";
  chart.a_name = "velunder";
  chart.b_name = "plain";
  chart.limit = 60;
  // Each pair is A's figure, then B's, and nullopt means unsolved: three points for both, one for
  // only A, one for only B and one for neither.
  chart.points = {{1.0, 2.0},
                  {0.5, 0.5},
                  {3.0, std::nullopt},
                  {std::nullopt, 7.0},
                  {std::nullopt, std::nullopt},
                  {30.0, 10.0}};
  const Document doc(scatter_chart_svg(chart));
  expect_inside(doc, "scatter");
  EXPECT_EQ(axis_label(doc, "x"), "velunder: seconds (log scale)");
  EXPECT_EQ(axis_label(doc, "y"), "plain: seconds (log scale)");
  EXPECT_EQ(legend_texts(doc),
            (std::vector<std::string>{"solved by both (3)", "only velunder (1)", "only plain (1)",
                                      "by neither (1)", "equal", "limit: 60 seconds"}));
  ASSERT_EQ(doc.with_class("diagonal").size(), 1u);
  const std::vector<const Element*> limits = doc.with_class("limit");
  ASSERT_EQ(limits.size(), 2u);
  // Relies on the drawing order: the first limit is the vertical line for A on the x axis, the
  // second the horizontal one for B on the y axis.
  const double limit_x = limits[0]->number("x1"), limit_y = limits[1]->number("y1");

  // Circle centres by category, in document order within each; kinds["both"][1] below is therefore
  // expected to be the point (0.5, 0.5).
  std::map<std::string, std::vector<std::pair<double, double>>> kinds;
  for (const Element* group : doc.with_class("points"))
    for (const Element* circle : doc.named(*group, "circle"))
      kinds[group->attributes.at("data-category")].emplace_back(circle->number("cx"),
                                                                circle->number("cy"));
  // operator[] creates an empty list for a category that was not drawn, so its absence shows as
  // size 0 here, before the [0] lookups below.
  ASSERT_EQ(kinds["both"].size(), 3u);
  ASSERT_EQ(kinds["only-a"].size(), 1u);
  ASSERT_EQ(kinds["only-b"].size(), 1u);
  ASSERT_EQ(kinds["neither"].size(), 1u);
  // What both solved lies inside the limits; an unsolved figure sits on the border beyond its
  // axis's limit: B's above (smaller y), A's to the right.
  for (auto [x, y] : kinds["both"]) {
    EXPECT_LT(x, limit_x);
    EXPECT_GT(y, limit_y);
  }
  const auto [only_a_x, only_a_y] = kinds["only-a"][0];
  const auto [only_b_x, only_b_y] = kinds["only-b"][0];
  const auto [neither_x, neither_y] = kinds["neither"][0];
  EXPECT_LT(only_a_x, limit_x);
  EXPECT_LT(only_a_y, limit_y);
  EXPECT_GT(only_b_x, limit_x);
  EXPECT_GT(only_b_y, limit_y);
  // The point neither solved lies in the corner where both borders meet: it shares its x with the
  // only-B point and its y with the only-A point.
  EXPECT_EQ(neither_x, only_b_x);
  EXPECT_EQ(neither_y, only_a_y);
  // Equal figures lie on the diagonal: (0.5, 0.5) is as far right as it is up.
  const Element& diagonal = *doc.with_class("diagonal")[0];
  // Taken as the diagonal's lower left end. From there an equal pair must be as far right (equal_x
  // - x0) as it is up (y0 - equal_y).
  const double x0 = diagonal.number("x1"), y0 = diagonal.number("y1");
  const auto [equal_x, equal_y] = kinds["both"][1];
  EXPECT_NEAR(equal_x - x0, y0 - equal_y, 0.02);
}

TEST(Charts, FiguresAtTheEndsOfTheRangeStayInsideThePicture) {
  struct Case {
    const char* what;
    std::vector<double> values;
    std::optional<double> limit;
  };
  const Case cases[] = {
      {"nothing solved", {}, 60},
      {"no limit", {1, 2, 3}, std::nullopt},
      {"every figure zero (a module without fuel)", {0, 0, 0}, 1e9},
      {"from 1e-300 to 1e300", {1e-300, 1, 1e300}, 1e300},
      {"a denormal and the largest double", {5e-324, DBL_MAX}, DBL_MAX},
      {"NaN, infinities and a negative", {NAN, INFINITY, -INFINITY, -5, 2}, 10},
      {"an infinite limit", {1, 2}, INFINITY},
      {"a NaN limit", {1, 2}, NAN},
      {"a zero limit", {0.5}, 0},
      {"within one decade near the top of the range", {1e299, 5e299}, 9e299},
      {"tiny, linear span", {1e-310, 2e-310}, std::nullopt},
      // A tick loop that summed its way up to an axis's end never ended once the end had
      // overflowed: figures near the largest double, alone and beside zero.
      {"near the largest double", {1.6e308}, std::nullopt},
      {"the largest double alone", {DBL_MAX}, std::nullopt},
      {"close together near the top", {1e300, 1.5e300, 1.7e300}, std::nullopt},
      {"zero and a large fuel", {0, 9.2e18}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The second solver has solved nothing, yet its series must still be in the picture, as the
    // count of 2 below requires.
    CactusChart cactus{
        "extremes", "fuel used", c.values.size(), {{"a", c.values}, {"b", {}}}, c.limit};
    const Document cactus_doc(cactus_chart_svg(cactus));
    expect_inside(cactus_doc, std::string("cactus, ") + c.what);
    EXPECT_EQ(cactus_doc.with_class("series").size(), 2u) << c.what;

    ScatterChart scatter{"extremes", "fuel used", "a", "b", {}, c.limit};
    // Pairs the list with its own reverse, so each figure appears on both axes: {1, 2, 3} gives
    // (1,3), (2,2), (3,1). NaN and the infinities arrive as given figures, not as nullopt.
    for (std::size_t i = 0; i < c.values.size(); ++i)
      scatter.points.push_back({c.values[i], c.values[c.values.size() - 1 - i]});
    const Document scatter_doc(scatter_chart_svg(scatter));
    expect_inside(scatter_doc, std::string("scatter, ") + c.what);
  }
}

// Two charts side by side: one document, each chart whole in its own nested <svg>, the second
// placed to the right of the first.
TEST(Charts, SideBySideKeepsEachChartWhole) {
  CactusChart cactus{"fuel", "fuel used", 3, {{"a", {1, 2}}, {"b", {3}}}, 10};
  ScatterChart scatter{"pairs", "seconds", "a", "b", {{1.0, 2.0}}, 60};
  const std::string left = cactus_chart_svg(cactus), right = scatter_chart_svg(scatter);
  const Document doc(side_by_side_svg({left, right}));
  expect_inside(doc, "side by side");
  ASSERT_FALSE(doc.elements.empty());
  const Element& root = doc.elements[0];
  std::vector<const Element*> panels;
  // Only the root's direct children are panels; named() would also find any <svg> nested deeper.
  for (int child : root.children)
    if (doc.elements[static_cast<std::size_t>(child)].name == "svg")
      panels.push_back(&doc.elements[static_cast<std::size_t>(child)]);
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0]->number("x"), 0);
  EXPECT_EQ(panels[1]->number("x"), panels[0]->number("width"));
  EXPECT_EQ(root.number("width"), panels[0]->number("width") + panels[1]->number("width"));
  EXPECT_EQ(root.number("height"),
            std::max(panels[0]->number("height"), panels[1]->number("height")));
  // Each panel holds what its own document holds.
  EXPECT_EQ(doc.named(*panels[0], "path").size(), 2u) << "the cactus's two lines, in its panel";
  EXPECT_EQ(doc.with_class("series").size(), 2u);
  EXPECT_EQ(doc.with_class("diagonal").size(), 1u);
  // One limit from the cactus and two from the scatter, which draws one for each axis.
  EXPECT_EQ(doc.with_class("limit").size(), 3u);
}

// The charts of a batch's rows (kel bench --plot and --scatter): a panel for fuel and one for
// time, each with both axes, a line (or the points) of every setting, the legend naming them and
// the limits the batch set.
TEST(Charts, TheChartsOfABatchHaveAPanelForFuelAndOneForTime) {
  Batch batch;
  batch.track = satisfiability::Track{100, 4200};
  batch.count = 3;
  batch.fuel_budget = 1000000;
  batch.timeout_ms = 5000;
  std::vector<SettingRows> settings(2);
  const char* modules[] = {"lib/libvelunder.so", "lib/libbreakweight.so"};
  for (std::size_t s = 0; s < 2; ++s) {
    settings[s].setting.module = modules[s];
    for (std::uint64_t i = 0; i < 3; ++i) {
      Row r;
      r.index = i;
      // Setting 0 solves all three challenges; setting 1 solves 0 and 1, and times out on 2, where
      // i + s reaches 3. The legend counts and scatter categories below follow from this.
      r.outcome = i + s < 3 ? Outcome::solved : Outcome::timeout;
      r.fuel_used = static_cast<std::int64_t>(1000 * (i + 1));
      r.seconds = 0.01 * static_cast<double>(i + 1);
      settings[s].rows.push_back(r);
    }
  }
  const Document cactus(cactus_plot_svg(batch, settings));
  expect_inside(cactus, "cactus");
  EXPECT_EQ(cactus.with_class("axis").size(), 4u);
  EXPECT_EQ(cactus.with_class("series").size(), 4u);
  EXPECT_EQ(cactus.with_class("limit").size(), 2u) << "the budget and the time limit";
  std::vector<std::string> titles;
  for (const Element* title : cactus.with_class("title"))
    titles.push_back(cactus.text(*title));
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "Solved against fuel: num_variables=100,clauses_to_variables_ratio=4200",
                        "Solved against time: num_variables=100,clauses_to_variables_ratio=4200"}));
  // Modules are named by their file name without the folder, behind a letter for the setting; the
  // limits are the batch's 1000000 fuel as "1M" and its 5000 ms as 5 seconds.
  EXPECT_EQ(
      legend_texts(cactus),
      (std::vector<std::string>{"A: libvelunder.so (3 solved)", "B: libbreakweight.so (2 solved)",
                                "limit: 1M fuel used", "A: libvelunder.so (3 solved)",
                                "B: libbreakweight.so (2 solved)", "limit: 5 seconds"}));

  // 0 and 1 are indexes into `settings`: the first becomes the scatter's A, the second its B.
  const Document scatter(scatter_plot_svg(batch, settings, 0, 1));
  expect_inside(scatter, "scatter");
  EXPECT_EQ(scatter.with_class("axis").size(), 4u);
  EXPECT_EQ(scatter.with_class("diagonal").size(), 2u);
  std::size_t both = 0, only_a = 0;
  for (const Element* group : scatter.with_class("points")) {
    const std::size_t points = scatter.named(*group, "circle").size();
    if (group->attributes.at("data-category") == "both") both += points;
    if (group->attributes.at("data-category") == "only-a") only_a += points;
  }
  EXPECT_EQ(both, 2u * 2) << "challenges 0 and 1, in both panels";
  EXPECT_EQ(only_a, 1u * 2) << "challenge 2";
}

TEST(Charts, NamesAreEscapedAndCut) {
  // The markup characters must survive as escapes, which expat turns back into the original text.
  // XML 1.0 cannot hold \x01 even when escaped, and \xff never occurs in UTF-8, so each is
  // expected as "?".
  const std::string name = "a<b & \"c\" \x01 \xff";
  const std::string long_name(100, 'n');
  CactusChart chart{"<title>", "seconds", 2, {{name, {1}}, {long_name, {2}}}, std::nullopt};
  const Document doc(cactus_chart_svg(chart));
  ASSERT_FALSE(doc.elements.empty());
  EXPECT_EQ(doc.with_class("series")[0]->attributes.at("data-series"), "a<b & \"c\" ? ?");
  // The 100 letters are cut to 40 and an ellipsis, and the count of solved challenges is added
  // after the cut so that it stays readable.
  EXPECT_EQ(legend_texts(doc), (std::vector<std::string>{"a<b & \"c\" ? ? (1 solved)",
                                                         std::string(40, 'n') + "… (1 solved)"}));
  // Written unescaped, this title would open an element of its own instead of being text.
  EXPECT_EQ(doc.text(*doc.with_class("title")[0]), "<title>");
}

} // namespace
} // namespace kel::host
