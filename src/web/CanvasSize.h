#pragma once
// The canvas's drawing-buffer size: its CSS size times the device pixel ratio, the ratio
// capped so a slow phone with a dense screen does not pay for pixels nobody can tell apart.

#include <glm/glm.hpp>

namespace sweetshop::web {

// The ratio phones get by default: past 2 the extra pixels cost more than they show.
inline constexpr double kDefaultPixelRatioCap = 2.0;

struct CanvasLayout {
  glm::ivec2 pixels{1};  // the drawing buffer, at least 1x1 and at most 8192 a side
  double ratio = 1.0;    // drawing-buffer pixels per CSS pixel, as used
};

// A ratio or a cap that is not a positive finite number (a browser that reports none) counts
// as 1, a cap below 0.25 as 0.25; a CSS size that is not a positive number as 1 CSS pixel.
CanvasLayout LayoutCanvas(glm::dvec2 cssSize, double devicePixelRatio,
                          double ratioCap = kDefaultPixelRatioCap);

}  // namespace sweetshop::web
