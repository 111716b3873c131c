/*
 * Lays out UTF-8 text in lines and queues a quad for each visible glyph. Measure and Draw both
 * start with Prepare, which fills codepoints_ and lines_; these are scratch, overwritten by the
 * next call. Widths are in raster pixels and are scaled to layer pixels by font size over raster
 * size. Draw repeats Prepare's skipping and kerning rules, so the two loops must change together
 * or aligned text shifts.
 */
#include "desktop/TextDrawer.h"

#include <algorithm>
#include <cmath>

namespace sweetshop::desktop {

namespace {

// Control characters take no space, so "\r\n" breaks a line just once.
bool Drawable(char32_t c) {
  return c >= 0x20 && c != 0x7F;
}

}  // namespace

int TextDrawer::RasterSize(const TextStyle& style) const {
  // The lower bound keeps a zero or negative scale from producing an empty raster size.
  return FontAtlas::QuantiseSize(style.fontSize * std::max(style.pixelsPerUnit, 1e-3f));
}

void TextDrawer::Prepare(std::string_view text, int rasterSize) {
  DecodeUtf8(text, codepoints_);
  lines_.clear();
  Line line{0, 0, 0.0f};
  const GlyphInfo* previous = nullptr;
  // Runs one step past the end so the last line is closed like the others: "a\nb" gives [0, 1) and
  // [2, 3). Empty text still gives one line, which keeps lines_.size() - 1 from wrapping around.
  for (std::size_t i = 0; i <= codepoints_.size(); ++i) {
    if (i == codepoints_.size() || codepoints_[i] == U'\n') {
      line.end = i;
      lines_.push_back(line);
      line = Line{i + 1, i + 1, 0.0f};
      previous = nullptr;
      continue;
    }
    if (!Drawable(codepoints_[i])) continue;
    const GlyphInfo* glyph = font_.Glyph(codepoints_[i], rasterSize);
    if (glyph == nullptr) continue;
    if (previous != nullptr) line.width += font_.Kerning(*previous, *glyph, rasterSize);
    line.width += glyph->advance;
    previous = glyph;
  }
}

glm::vec2 TextDrawer::Measure(std::string_view text, const TextStyle& style) {
  const int raster = RasterSize(style);
  Prepare(text, raster);
  const float unit = style.fontSize / static_cast<float>(raster);
  float width = 0.0f;
  for (const Line& line : lines_) width = std::max(width, line.width);
  const LineMetrics m = font_.Metrics(raster);
  const float height = static_cast<float>(lines_.size() - 1) * m.lineAdvance + m.ascent + m.descent;
  return glm::vec2(width, height) * unit;
}

void TextDrawer::Draw(std::string_view text, const Rect& rect, const TextStyle& style,
                      UiBatch& batch, const UiFill& fill) {
  // The negated comparison also rejects a NaN font size.
  if (text.empty() || !(style.fontSize > 0.0f) || style.color.a <= 0.0f) return;
  const int raster = RasterSize(style);
  Prepare(text, raster);
  // Layer pixels per raster pixel: the raster was made at the label's on-screen size.
  const float unit = style.fontSize / static_cast<float>(raster);
  // On the screen layer glyphs land on whole pixels, where the atlas is sampled 1:1.
  const bool snap = std::abs(style.pixelsPerUnit - 1.0f) < 1e-3f && std::abs(unit - 1.0f) < 1e-3f;
  auto place = [&](float v) { return snap ? std::round(v) : v; };

  const LineMetrics m = font_.Metrics(raster);
  const float block = static_cast<float>(lines_.size() - 1) * m.lineAdvance + m.ascent + m.descent;
  // Centres the whole block vertically, then steps down from its top to the first baseline.
  float baseline = rect.center().y - block * unit * 0.5f + m.ascent * unit;

  for (const Line& line : lines_) {
    float x = rect.min.x;
    const float width = line.width * unit;
    if (style.alignment == TextAlignment::Center) x = rect.center().x - width * 0.5f;
    if (style.alignment == TextAlignment::Right) x = rect.max().x - width;
    const float y = place(baseline);
    float pen = 0.0f;  // raster pixels from the line start
    const GlyphInfo* previous = nullptr;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      if (!Drawable(codepoints_[i])) continue;
      const GlyphInfo* glyph = font_.Glyph(codepoints_[i], raster);
      if (glyph == nullptr) continue;
      if (previous != nullptr) pen += font_.Kerning(*previous, *glyph, raster);
      // Rounds the position, not the pen, so rounding errors do not add up along the line.
      const float left = place(x + pen * unit);
      if (glyph->present) {
        if (glyph->size.x > 0.0f) {
          glm::vec2 min(left + glyph->offset.x * unit, y + glyph->offset.y * unit);
          batch.AddGlyph(min, min + glyph->size * unit, glyph->uvMin, glyph->uvMax, style.color,
                         fill);
        }
      } else if (codepoints_[i] != U' ') {
        // The "tofu" box of a character the font lacks.
        UiShape box;
        // Sized from the advance and ascent, so the box fits the space the pen moves over.
        box.half = glm::vec2(glyph->advance * 0.38f, m.ascent * 0.42f) * unit;
        box.center = glm::vec2(left + glyph->advance * 0.5f * unit, y - m.ascent * 0.42f * unit);
        box.color = style.color;
        box.border = std::max(1.0f, static_cast<float>(raster) * 0.07f) * unit;
        box.radius = box.border;
        batch.Add(box, fill);
      }
      pen += glyph->advance;
      previous = glyph;
    }
    baseline += m.lineAdvance * unit;
  }
}

}  // namespace sweetshop::desktop
