/*
 * Runs a table of CSS sizes, pixel ratios and caps, both real screens and odd values, through
 * LayoutCanvas and checks the pixel size and the ratio it reports.
 */
#include "web/CanvasSize.h"

#include <gtest/gtest.h>

#include <limits>

namespace sweetshop::web {
namespace {

TEST(LayoutCanvas, ScalesTheCssSizeByTheCappedPixelRatio) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The smaller of ratio and cap is used: 390 x 844 at 3.0 with cap 2.0 gives 780 x 1688. A ratio
  // or cap that is no usable number gives 1.0, and a cap of 0.01 is raised to 0.25. A CSS side
  // below 1 counts as 1 before scaling, so 0 at ratio 2 gives 2 pixels.
  const struct {
    const char* what;
    glm::dvec2 css;
    double ratio;
    double cap;
    glm::ivec2 pixels;
    double used;
  } cases[] = {
      {"a desktop screen", {1280, 720}, 1.0, 2.0, {1280, 720}, 1.0},
      {"a phone at its own ratio under the cap", {390, 844}, 1.5, 2.0, {585, 1266}, 1.5},
      {"a dense phone, capped", {390, 844}, 3.0, 2.0, {780, 1688}, 2.0},
      {"the same phone turned", {844, 390}, 3.0, 2.0, {1688, 780}, 2.0},
      {"a fractional size rounds", {100.4, 100.6}, 1.0, 2.0, {100, 101}, 1.0},
      {"a slow phone asks for fewer pixels", {400, 800}, 3.0, 0.5, {200, 400}, 0.5},
      {"no ratio reported", {640, 480}, 0.0, 2.0, {640, 480}, 1.0},
      {"a ratio that is not a number", {640, 480}, nan, 2.0, {640, 480}, 1.0},
      {"an endless ratio counts as none", {640, 480}, inf, 2.0, {640, 480}, 1.0},
      {"a cap that is not a number", {640, 480}, 3.0, nan, {640, 480}, 1.0},
      {"a tiny cap", {1000, 1000}, 3.0, 0.01, {250, 250}, 0.25},
      {"a hidden canvas", {0, 0}, 2.0, 2.0, {2, 2}, 2.0},
      {"a negative size", {-5, 300}, 1.0, 2.0, {1, 300}, 1.0},
      {"a huge canvas", {20000, 100}, 2.0, 2.0, {8192, 200}, 2.0},
  };
  for (const auto& c : cases) {
    const CanvasLayout layout = LayoutCanvas(c.css, c.ratio, c.cap);
    EXPECT_EQ(layout.pixels, c.pixels) << c.what;
    // The ratio is not lowered when a side hits the pixel limit: 20000 * 2 is held at 8192, yet
    // 2.0 is reported.
    EXPECT_DOUBLE_EQ(layout.ratio, c.used) << c.what;
  }
}

}  // namespace
}  // namespace sweetshop::web
