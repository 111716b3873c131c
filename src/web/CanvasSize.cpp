/*
 * Works out the drawing-buffer size from the CSS size and a capped pixel ratio, replacing unusable
 * numbers first so that no NaN reaches the clamp and the integer cast.
 */
#include "web/CanvasSize.h"

#include <algorithm>
#include <cmath>

namespace sweetshop::web {

namespace {

constexpr double kMaxSide = 8192.0;

double Positive(double value, double fallback) {
  return std::isfinite(value) && value > 0.0 ? value : fallback;
}

int Side(double css, double ratio) {
  return static_cast<int>(std::clamp(std::round(Positive(css, 1.0) * ratio), 1.0, kMaxSide));
}

}  // namespace

CanvasLayout LayoutCanvas(glm::dvec2 cssSize, double devicePixelRatio, double ratioCap) {
  CanvasLayout out;
  // With a device ratio of 3 and a cap of 2, 390 CSS pixels become 780.
  out.ratio = std::min(Positive(devicePixelRatio, 1.0), std::max(Positive(ratioCap, 1.0), 0.25));
  out.pixels = {Side(cssSize.x, out.ratio), Side(cssSize.y, out.ratio)};
  return out;
}

}  // namespace sweetshop::web
