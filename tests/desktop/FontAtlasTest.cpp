/*
 * Checks the path from UTF-8 bytes to drawn text: decoding into code points, rasterising glyphs
 * into an atlas by character and pixel size, and laying them out as quads in a UiBatch. Tests on
 * the fixture need the default font and are skipped where it is not installed; the decoder test
 * and the missing-font test run without it. An atlas that has filled up refuses new glyphs until
 * BeginFrame clears it, so the order of calls within a frame matters.
 */
#include "desktop/FontAtlas.h"
#include "desktop/TextDrawer.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sweetshop::desktop {
namespace {

TEST(DecodeUtf8, TurnsEveryBadByteIntoOneReplacementCharacter) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string expected;
  };
  // A cut or invalid sequence gives one U+FFFD per byte, not one per sequence: the three bytes ED
  // A0 80 of a surrogate give three. Two literals are split because a hex escape takes every hex
  // digit after it, so "\x80b" would be read as a single escape.
  const Case cases[] = {
      {"ascii", "Lv.3", U"Lv.3"},
      {"chinese", "\xE7\x8E\xA9\xE5\xAE\xB6", U"玩家"},
      {"four bytes", "\xF0\x9F\x8D\xB0", U"\U0001F370"},
      {"lone continuation",
       "a\x80"
       "b",
       U"a\uFFFDb"},
      {"cut sequence at end", "x\xE7\x8E", U"x\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead",
       "\xFF"
       "A",
       U"\uFFFDA"},
  };
  // Shared by all cases and not cleared between them, so DecodeUtf8 must replace the old contents
  // rather than append.
  std::vector<char32_t> out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeUtf8(c.bytes, out);
    EXPECT_EQ(std::u32string(out.begin(), out.end()), c.expected);
  }
}

class FontAtlas_Loaded : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests can assume a loaded
    // font.
    if (!std::filesystem::exists(DefaultFontPath()))
      GTEST_SKIP() << "font " << DefaultFontPath() << " not installed (fonts-dejavu-core)";
    ASSERT_TRUE(font.Load(DefaultFontPath()));
  }
  FontAtlas font;
};

TEST_F(FontAtlas_Loaded, RasterisesAtTheRequestedPixelSize) {
  const GlyphInfo* small = font.Glyph(U'H', 16);
  ASSERT_NE(small, nullptr);
  // Copied before the next Glyph call, so the comparison does not depend on the first pointer
  // staying valid.
  const GlyphInfo small16 = *small;
  const GlyphInfo* big = font.Glyph(U'H', 48);
  ASSERT_NE(big, nullptr);
  ASSERT_TRUE(small16.present);
  // A line's pixel height is ascent + descent; a capital H is about 0.63 of it in DejaVu Sans.
  EXPECT_NEAR(small16.size.y, 16 * 0.63f, 1.5f);
  EXPECT_NEAR(big->size.y, 48 * 0.63f, 1.5f);
  // Advance scales with pixel size: 48 / 16 = 3, with some room for rounding.
  EXPECT_NEAR(big->advance / small16.advance, 3.0f, 0.15f);
  EXPECT_GT(font.dirtyEnd(), font.dirtyBegin());
}

TEST_F(FontAtlas_Loaded, CharactersTheFontLacksComeBackAsBoxesWithAWideAdvance) {
  const GlyphInfo* han = font.Glyph(U'玩', 24);
  ASSERT_NE(han, nullptr);
  EXPECT_FALSE(han->present);
  // The box is as wide as the pixel size, 24 here.
  EXPECT_FLOAT_EQ(han->advance, 24.0f);
  UiBatch batch;
  TextDrawer drawer(font);
  TextStyle style;
  drawer.Draw("玩家进入", Rect{{0, 0}, {200, 40}}, style, batch);
  EXPECT_EQ(batch.quadCount(), 4u);  // one hollow box each
  for (const UiVertex& v : batch.vertices())
    EXPECT_GT(v.shape.y, 0.0f) << "a box is drawn as an outline";
}

TEST_F(FontAtlas_Loaded, AFullAtlasRefusesGlyphsUntilTheNextFrameClearsIt) {
  // Every size of every digit, large: far more than one atlas holds.
  bool refused = false;
  // Stops at the first null, which leaves the atlas full for the checks below.
  for (int size = 60; size <= FontAtlas::kMaxPixelSize && !refused; ++size)
    for (char32_t c = U'0'; c <= U'9' && !refused; ++c) refused = font.Glyph(c, size) == nullptr;
  ASSERT_TRUE(refused);
  // A different glyph is refused too: once full, the atlas stays closed for the rest of the frame.
  EXPECT_EQ(font.Glyph(U'#', 150), nullptr) << "no half-cleared atlas within a frame";
  font.BeginFrame();
  EXPECT_EQ(font.clears(), 1);
  EXPECT_NE(font.Glyph(U'#', 150), nullptr);
}

TEST(FontAtlas, AMissingFontFileLogsAndStillLaysOutBoxes) {
  // Must exist before Load is called, or the error would be logged with nothing to capture it.
  CaptureSink log;
  FontAtlas font;
  EXPECT_FALSE(font.Load("/nonexistent/font.ttf"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "desktop: no font"));
  const GlyphInfo* a = font.Glyph(U'A', 20);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->present);
  EXPECT_GT(font.Metrics(20).lineAdvance, 0.0f);
}

TEST_F(FontAtlas_Loaded, AlignmentPlacesTheLineInsideItsRectangle) {
  TextDrawer drawer(font);
  const Rect rect{{100, 50}, {300, 40}};
  struct Case {
    TextAlignment alignment;
    float expectedLeft;  // where the text starts, roughly
  };
  TextStyle style;
  style.fontSize = 20.0f;
  // Measured rather than written down, so the expected positions follow the font. The rectangle
  // spans x from 100 to 400, which puts its centre at 250.
  const float width = drawer.Measure("Lv.12", style).x;
  const Case cases[] = {{TextAlignment::Left, 100.0f},
                        {TextAlignment::Center, 250.0f - width / 2},
                        {TextAlignment::Right, 400.0f - width}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    UiBatch batch;
    style.alignment = c.alignment;
    drawer.Draw("Lv.12", rect, style, batch);
    ASSERT_FALSE(batch.empty());
    float left = 1e9f;
    float top = 1e9f;
    float bottom = -1e9f;
    for (const UiVertex& v : batch.vertices()) {
      left = std::min(left, v.position.x);
      top = std::min(top, v.position.y);
      bottom = std::max(bottom, v.position.y);
    }
    // The tolerance allows for the small gap between where a line starts and the edge of its first
    // glyph.
    EXPECT_NEAR(left, c.expectedLeft, 3.0f);
    EXPECT_GE(top, rect.min.y);
    EXPECT_LE(bottom, rect.max().y);
  }
}

}  // namespace
}  // namespace sweetshop::desktop
