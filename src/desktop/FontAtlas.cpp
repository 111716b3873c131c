/*
 * Decodes UTF-8 text and rasterises glyphs on demand into an atlas of one byte per pixel. Load
 * replaces the font and empties the cache. Glyph looks up a codepoint and size; on a miss with an
 * outline to draw it asks Pack for a place, renders the bitmap there and widens the dirty row
 * range, which grows until ClearDirty. Once Pack fails, full_ blocks new glyphs while cached ones
 * still come back, and BeginFrame does the clearing, so glyph pointers and atlas coordinates hold
 * until then unless Load is called.
 */
#include "desktop/FontAtlas.h"

#include "engine/core/Log.h"
#include "engine/core/Storage.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sweetshop::desktop {

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = bytes[i];
    int length = 0;
    char32_t value = 0;
    // The smallest value that needs this many bytes; a result below it is an overlong form, such
    // as C0 80 for zero, and is refused.
    char32_t minimum = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
      minimum = 0x10000;
    }
    // A stray continuation byte, or a lead of F8 and above, leaves length at 0. A sequence cut off
    // by the end of the text also fails here, before a byte past the end is read.
    bool ok = length > 0 && i + static_cast<std::size_t>(length) <= n;
    for (int k = 1; ok && k < length; ++k) {
      const unsigned char next = bytes[i + static_cast<std::size_t>(k)];
      if ((next & 0xC0) != 0x80) {
        ok = false;
      } else {
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
      }
    }
    if (ok && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
      out.push_back(value);
      i += static_cast<std::size_t>(length);
    } else {
      out.push_back(0xFFFD);
      // Skips one byte and not the whole claimed length, so a valid character right after a broken
      // sequence is still decoded.
      ++i;
    }
  }
}

std::filesystem::path DefaultFontPath() {
  if (const char* custom = std::getenv("SWEETSHOP_FONT"); custom != nullptr && custom[0] != '\0')
    return custom;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

struct FontAtlas::Impl {
  std::string data;  // the font file; stb_truetype reads it in place
  stbtt_fontinfo font{};
  bool loaded = false;
  float ascent = 0.0f;  // font units
  float descent = 0.0f;
  float lineGap = 0.0f;
};

FontAtlas::FontAtlas()
    : impl_(std::make_unique<Impl>()),
      pixels_(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0) {}

FontAtlas::~FontAtlas() = default;

bool FontAtlas::Load(const std::filesystem::path& file) {
  Clear();
  impl_ = std::make_unique<Impl>();
  std::string error;
  std::optional<std::string> data = ReadFileText(file, &error);
  if (!data) {
    Log::Error("desktop: no font, text shows as boxes: {}", error);
    return false;
  }
  // The font info keeps a pointer into these bytes, so they must be in their final place before
  // stbtt_InitFont and stay unchanged while the font is in use.
  impl_->data = std::move(*data);
  const auto* bytes = reinterpret_cast<const unsigned char*>(impl_->data.data());
  const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
  if (impl_->data.size() < 12 || offset < 0 || stbtt_InitFont(&impl_->font, bytes, offset) == 0) {
    Log::Error("desktop: {} is not a TrueType font, text shows as boxes", file.string());
    impl_->data.clear();
    return false;
  }
  int ascent = 0;
  int descent = 0;
  int lineGap = 0;
  stbtt_GetFontVMetrics(&impl_->font, &ascent, &descent, &lineGap);
  impl_->ascent = static_cast<float>(ascent);
  // stb_truetype gives the descent as a negative number; flipping the sign lets ascent + descent
  // be the height of a line.
  impl_->descent = static_cast<float>(-descent);
  impl_->lineGap = static_cast<float>(lineGap);
  impl_->loaded = true;
  return true;
}

bool FontAtlas::loaded() const {
  return impl_->loaded;
}

int FontAtlas::QuantiseSize(float pixels) {
  if (!(pixels >= 4.0f)) return 4;  // NaN too
  return static_cast<int>(std::lround(std::min(pixels, static_cast<float>(kMaxPixelSize))));
}

LineMetrics FontAtlas::Metrics(int pixelSize) const {
  LineMetrics m;
  const float px = static_cast<float>(pixelSize);
  if (!impl_->loaded) {
    // Fixed proportions stand in for a font: at 20 pixels, 16 lie above the baseline, 4 below, and
    // lines are 23 apart.
    m.ascent = 0.8f * px;
    m.descent = 0.2f * px;
    m.lineAdvance = 1.15f * px;
    return m;
  }
  // The "pixel height" of a line is ascent + descent, as stbtt_ScaleForPixelHeight has it.
  const float scale = px / (impl_->ascent + impl_->descent);
  m.ascent = impl_->ascent * scale;
  m.descent = impl_->descent * scale;
  m.lineAdvance = (impl_->ascent + impl_->descent + impl_->lineGap) * scale;
  return m;
}

const GlyphInfo* FontAtlas::Glyph(char32_t codepoint, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 4, kMaxPixelSize);
  // The size fits the low 8 bits because it was just clamped to 160 at most; 'A' (0x41) at 16
  // pixels gives 0x4110.
  const std::uint64_t key =
      (static_cast<std::uint64_t>(codepoint) << 8) | static_cast<std::uint64_t>(pixelSize);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  if (full_) return nullptr;

  GlyphInfo glyph;
  const float px = static_cast<float>(pixelSize);
  const int index =
      impl_->loaded ? stbtt_FindGlyphIndex(&impl_->font, static_cast<int>(codepoint)) : 0;
  // Index 0 means the font has no such character. The miss is cached as well, with an advance but
  // no bitmap, so it uses no atlas room.
  if (index == 0) {
    // East Asian characters are square; others take a narrow box.
    const bool wide = codepoint >= 0x2E80 && codepoint <= 0xFFEF;
    glyph.advance = (wide ? 1.0f : 0.6f) * px;
    return &glyphs_.emplace(key, glyph).first->second;
  }
  const float scale = stbtt_ScaleForPixelHeight(&impl_->font, px);
  int advance = 0;
  int bearing = 0;
  stbtt_GetGlyphHMetrics(&impl_->font, index, &advance, &bearing);
  glyph.present = true;
  glyph.index = static_cast<std::uint32_t>(index);
  glyph.advance = static_cast<float>(advance) * scale;
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  stbtt_GetGlyphBitmapBox(&impl_->font, index, scale, scale, &x0, &y0, &x1, &y1);
  const int width = x1 - x0;
  const int height = y1 - y0;
  // A blank such as a space has an empty box: it is cached as present, with an advance and zero
  // size.
  if (width > 0 && height > 0) {
    glm::ivec2 at;
    // A glyph that finds no room is not cached, so it gets another try after the next clear.
    if (!Pack(width, height, at)) return nullptr;
    std::uint8_t* target = pixels_.data() + static_cast<std::size_t>(at.y) * kAtlasSize + at.x;
    stbtt_MakeGlyphBitmap(&impl_->font, target, width, height, kAtlasSize, scale, scale, index);
    // With an empty range the old begin means nothing, so the new row replaces it. The end needs
    // no such case, since ClearDirty leaves it at 0.
    dirtyBegin_ = dirtyBegin_ == dirtyEnd_ ? at.y : std::min(dirtyBegin_, at.y);
    dirtyEnd_ = std::max(dirtyEnd_, at.y + height);
    const float inv = 1.0f / static_cast<float>(kAtlasSize);
    glyph.uvMin = glm::vec2(at) * inv;
    glyph.uvMax = glm::vec2(at + glm::ivec2(width, height)) * inv;
    glyph.offset = glm::vec2(static_cast<float>(x0), static_cast<float>(y0));
    glyph.size = glm::vec2(static_cast<float>(width), static_cast<float>(height));
  }
  return &glyphs_.emplace(key, glyph).first->second;
}

float FontAtlas::Kerning(const GlyphInfo& left, const GlyphInfo& right, int pixelSize) const {
  if (!impl_->loaded || !left.present || !right.present) return 0.0f;
  const float scale = stbtt_ScaleForPixelHeight(&impl_->font, static_cast<float>(pixelSize));
  return static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->font, static_cast<int>(left.index),
                                                      static_cast<int>(right.index))) *
         scale;
}

// Fills the atlas in rows from left to right, each as tall as its tallest bitmap, and never
// returns to an earlier row. From (1, 1) a 10 by 12 bitmap moves the cursor to x = 12; if nothing
// taller joins that row, the next one starts at y = 14.
bool FontAtlas::Pack(int width, int height, glm::ivec2& at) {
  constexpr int kPad = 1;  // keeps bilinear samples from bleeding into a neighbour
  if (width + 2 * kPad > kAtlasSize || height + 2 * kPad > kAtlasSize) {
    full_ = true;
    return false;
  }
  if (cursor_.x + width + kPad > kAtlasSize) {
    cursor_.x = kPad;
    cursor_.y += rowHeight_ + kPad;
    rowHeight_ = 0;
  }
  if (cursor_.y + height + kPad > kAtlasSize) {
    full_ = true;
    return false;
  }
  at = cursor_;
  cursor_.x += width + kPad;
  rowHeight_ = std::max(rowHeight_, height);
  return true;
}

void FontAtlas::Clear() {
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  cursor_ = {1, 1};
  rowHeight_ = 0;
  full_ = false;
  dirtyBegin_ = 0;
  // Every row counts as changed, so the zeroed pixels also replace old glyphs in the uploaded
  // copy.
  dirtyEnd_ = kAtlasSize;
}

void FontAtlas::BeginFrame() {
  if (full_) {
    Clear();
    // Load clears the atlas too, but only clears forced by a full atlas are counted.
    ++clears_;
  }
}

void FontAtlas::ClearDirty() {
  dirtyBegin_ = dirtyEnd_ = 0;
}

}  // namespace sweetshop::desktop
