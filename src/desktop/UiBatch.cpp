/*
 * Builds the vertex and index lists for one frame of interface drawing on the CPU. A shape or
 * glyph is turned into four corner vertices that carry everything the shader needs, so quads of
 * different kinds can share one buffer. Both paths end in Quad, which keeps the fixed pattern of
 * four vertices and six indices that UiPass relies on to find a quad from an index. Quads stay in
 * the order they were added, and that is also the order they are painted.
 */
#include "desktop/UiBatch.h"

#include <algorithm>
#include <cmath>

namespace sweetshop::desktop {

namespace {

// Maps a position to 0..1 across the fill rectangle: with min.x 100 and size.x 200, x = 150 gives
// u = 0.25. The floor on the size keeps an empty rectangle from dividing by zero. Corners outside
// the rectangle give values below 0 or above 1, which interpolate correctly.
glm::vec4 FillCoord(glm::vec2 position, const UiFill& fill) {
  glm::vec2 size = glm::max(fill.size, glm::vec2(1e-4f));
  glm::vec2 uv = (position - fill.min) / size;
  return {uv.x, uv.y, fill.method, std::clamp(fill.amount, 0.0f, 1.0f)};
}

// The sRGB curve: linear near black, a power curve above it, so 0.5 becomes about 0.735. Clamping
// first keeps pow away from negative input.
float Encode(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

glm::vec4 EncodeColor(glm::vec4 linear) {
  return {Encode(linear.r), Encode(linear.g), Encode(linear.b), std::clamp(linear.a, 0.0f, 1.0f)};
}

void UiBatch::Clear() {
  vertices_.clear();
  indices_.clear();
}

void UiBatch::Quad(const UiVertex (&corners)[4]) {
  // Read before the insert, so it is the index of the first new corner. The second quad has base 4
  // and gets indices 4, 5, 6, 4, 6, 7.
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), std::begin(corners), std::end(corners));
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiBatch::Add(const UiShape& s, const UiFill& fill) {
  // Shapes that would show nothing add no vertices, so callers need not test for them.
  if (s.color.a <= 0.0f || s.half.x <= 0.0f || s.half.y <= 0.0f) return;
  // Grow the quad by the blur and a pixel of antialiasing so edges are not cut.
  const glm::vec2 grown = s.half + glm::vec2(s.softness + 1.5f);
  const float c = std::cos(s.rotation);
  const float sn = std::sin(s.rotation);
  const glm::vec2 signs[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const float kind = static_cast<float>(s.kind);
  UiVertex corners[4];
  for (int i = 0; i < 4; ++i) {
    glm::vec2 local = signs[i] * grown;
    // Only the position is rotated. The local coordinate stays unrotated, so the shader can
    // measure distance to an upright shape.
    glm::vec2 turned(local.x * c - local.y * sn, local.x * sn + local.y * c);
    glm::vec2 position = s.center + turned;
    corners[i] = UiVertex{position,
                          local,
                          s.half,
                          glm::vec2(0.0f),
                          s.color,
                          glm::vec4(s.radius, s.border, kind, s.softness),
                          FillCoord(position, fill)};
  }
  Quad(corners);
}

void UiBatch::AddGlyph(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                       glm::vec4 color, const UiFill& fill) {
  // Glyph quads are not grown as shapes are: their edges come from the atlas, and a larger quad
  // would sample neighbouring texels.
  if (color.a <= 0.0f) return;
  const glm::vec2 p[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  const glm::vec2 uv[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  const glm::vec2 half = (max - min) * 0.5f;
  const float kind = static_cast<float>(UiShapeKind::Glyph);
  UiVertex corners[4];
  for (int i = 0; i < 4; ++i) {
    corners[i] = UiVertex{p[i],
                          p[i] - (min + half),
                          half,
                          uv[i],
                          color,
                          glm::vec4(0.0f, 0.0f, kind, 0.0f),
                          FillCoord(p[i], fill)};
  }
  Quad(corners);
}

}  // namespace sweetshop::desktop
