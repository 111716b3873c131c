#pragma once
// Glyphs of one TrueType font (DejaVu Sans), rasterised by stb_truetype into a single-channel
// atlas at the exact pixel size they are drawn at, so text stays crisp at any window size and
// for labels seen at any distance. Sizes are whole pixels (4..kMaxPixelSize); a new size or a
// new character is rasterised on first use.
//
// Characters the font lacks (Chinese, for one) come back as missing glyphs with an advance,
// which the text drawer shows as a hollow box; nothing here fails on any input.
//
// When the atlas is full a glyph comes back null for the rest of the frame and the atlas is
// cleared at the next BeginFrame, so a frame never mixes old and new atlas contents.
// No GL here: the UI pass uploads the dirty rows.

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sweetshop::desktop {

// Decodes UTF-8 into `out` (cleared first). Every byte that does not start a valid, shortest
// sequence becomes one U+FFFD; surrogates and values past U+10FFFF do too.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

// The default font file, or the one named by $SWEETSHOP_FONT when set.
std::filesystem::path DefaultFontPath();

struct GlyphInfo {
  bool present = false;   // the font has it (else: draw a box of `advance` width)
  glm::vec2 uvMin{0.0f};  // atlas coordinates 0..1 of the bitmap
  glm::vec2 uvMax{0.0f};
  glm::vec2 offset{0.0f};   // pixels from the pen (on the baseline) to the bitmap's top-left
  glm::vec2 size{0.0f};     // bitmap pixels; 0 for blanks
  float advance = 0.0f;     // pixels
  std::uint32_t index = 0;  // the font's glyph index (0 when missing)
};

struct LineMetrics {
  float ascent = 0.0f;   // pixels above the baseline
  float descent = 0.0f;  // pixels below it (positive)
  float lineAdvance = 0.0f;
};

class FontAtlas {
 public:
  static constexpr int kAtlasSize = 1024;
  static constexpr int kMaxPixelSize = 160;  // bigger text is drawn from this size, scaled

  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // False (with an error logged) when the file is missing or not a font; every glyph is then
  // missing and text draws as boxes.
  bool Load(const std::filesystem::path& file);
  bool loaded() const;

  static int QuantiseSize(float pixels);
  LineMetrics Metrics(int pixelSize) const;
  // Null only when the atlas has no room left this frame.
  const GlyphInfo* Glyph(char32_t codepoint, int pixelSize);
  float Kerning(const GlyphInfo& left, const GlyphInfo& right, int pixelSize) const;

  void BeginFrame();

  const std::uint8_t* pixels() const { return pixels_.data(); }
  // Rows [dirtyBegin, dirtyEnd) changed since ClearDirty; begin == end when nothing did.
  int dirtyBegin() const { return dirtyBegin_; }
  int dirtyEnd() const { return dirtyEnd_; }
  void ClearDirty();
  std::size_t glyphCount() const { return glyphs_.size(); }
  int clears() const { return clears_; }

 private:
  struct Impl;
  bool Pack(int width, int height, glm::ivec2& at);
  void Clear();

  std::unique_ptr<Impl> impl_;
  std::vector<std::uint8_t> pixels_;
  std::unordered_map<std::uint64_t, GlyphInfo> glyphs_;
  glm::ivec2 cursor_{1, 1};
  int rowHeight_ = 0;
  bool full_ = false;
  int dirtyBegin_ = 0;
  int dirtyEnd_ = 0;
  int clears_ = 0;
};

}  // namespace sweetshop::desktop
