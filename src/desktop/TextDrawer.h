#pragma once
// Lays out text labels (one line per '\n', centred vertically, aligned left, centre or right)
// and appends their glyph quads to a UiBatch. Glyphs are rasterised at the pixel size the
// label covers on screen: `pixelsPerUnit` says how many screen pixels one layer pixel spans
// (1 on the screen layer; the projected scale on a world canvas). Missing characters draw as
// hollow boxes.

#include "desktop/FontAtlas.h"
#include "desktop/UiBatch.h"
#include "engine/ui/Widgets.h"

#include <string_view>
#include <vector>

namespace sweetshop::desktop {

struct TextStyle {
  float fontSize = 24.0f;  // layer pixels per line
  TextAlignment alignment = TextAlignment::Center;
  glm::vec4 color{1.0f};  // display-encoded
  float pixelsPerUnit = 1.0f;
};

class TextDrawer {
 public:
  explicit TextDrawer(FontAtlas& font) : font_(font) {}

  void Draw(std::string_view text, const Rect& rect, const TextStyle& style, UiBatch& batch,
            const UiFill& fill = {});
  // Width and height of the laid-out text in layer pixels.
  glm::vec2 Measure(std::string_view text, const TextStyle& style);

 private:
  struct Line {
    std::size_t begin;
    std::size_t end;
    float width;  // raster pixels
  };
  int RasterSize(const TextStyle& style) const;
  void Prepare(std::string_view text, int rasterSize);

  FontAtlas& font_;
  std::vector<char32_t> codepoints_;
  std::vector<Line> lines_;
};

}  // namespace sweetshop::desktop
