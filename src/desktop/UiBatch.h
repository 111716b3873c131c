#pragma once
// CPU side of the interface drawing: a list of quads, each an antialiased shape (rounded
// box, triangle, ring) described by a signed distance in its own frame, or a glyph from the
// font atlas. Positions are in layer pixels (screen pixels, or a world canvas's pixels; the
// pass maps them with one matrix per layer), y down. Colours are display-encoded (sRGB)
// straight alpha.
//
// Fill: every vertex carries its place in the rectangle of the image it belongs to, so a
// fill amount clips a whole composed sprite (horizontal from the left, vertical from the
// bottom, radial clockwise from the top) rather than each of its parts.

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace sweetshop::desktop {

enum class UiShapeKind : std::uint8_t { Box = 0, Glyph = 1, Triangle = 2 };

struct UiVertex {
  glm::vec2 position;  // layer pixels
  glm::vec2 local;     // pixels from the shape's centre, in its unrotated frame
  glm::vec2 half;      // half extents of the shape
  glm::vec2 uv;        // atlas coordinates (glyphs)
  glm::vec4 color;
  glm::vec4 shape;  // corner radius, border width (0: filled), kind, edge softness (pixels)
  glm::vec4 fill;   // u, v in the image rectangle (0..1, v down), method, amount
};

// The clip of an image's fill (same numbers as platform FillMethod).
struct UiFill {
  glm::vec2 min{0.0f};  // the image rectangle the fill is measured in
  glm::vec2 size{1.0f};
  float method = 0.0f;  // 0 none, 1 horizontal, 2 vertical, 3 radial
  float amount = 1.0f;
};

struct UiShape {
  glm::vec2 center{0.0f};
  glm::vec2 half{0.0f};
  float rotation = 0.0f;  // radians, clockwise on screen (y down)
  glm::vec4 color{1.0f};
  float radius = 0.0f;    // corner radius (boxes)
  float border = 0.0f;    // ring width; 0 fills the shape
  float softness = 0.0f;  // extra edge blur in pixels (shadows, glows)
  UiShapeKind kind = UiShapeKind::Box;
};

class UiBatch {
 public:
  void Clear();
  // A shape; `fill` clips it (pass the default for none).
  void Add(const UiShape& shape, const UiFill& fill = {});
  // A glyph quad: `min`/`max` in layer pixels, `uvMin`/`uvMax` in the atlas.
  void AddGlyph(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
                const UiFill& fill = {});

  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  std::size_t quadCount() const { return vertices_.size() / 4; }
  bool empty() const { return vertices_.empty(); }

 private:
  void Quad(const UiVertex (&corners)[4]);
  std::vector<UiVertex> vertices_;
  std::vector<std::uint32_t> indices_;
};

// Display encoding of a linear colour (alpha unchanged).
glm::vec4 EncodeColor(glm::vec4 linear);

}  // namespace sweetshop::desktop
