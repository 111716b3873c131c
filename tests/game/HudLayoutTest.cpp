// The screen interface's arrangement for window shapes from narrow phones to wide desktops.

#include "game/HudLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sweetshop {
namespace {

bool Overlap(const Rect& a, const Rect& b) {
  return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}

bool Inside(const Rect& inner, glm::vec2 screen) {
  return inner.min.x >= 0.0f && inner.min.y >= 0.0f && inner.max().x <= screen.x + 0.01f &&
         inner.max().y <= screen.y + 0.01f && inner.size.x > 0.0f && inner.size.y > 0.0f;
}

// Portrait and landscape phones, tablets and desktop windows.
const glm::vec2 kScreens[] = {{480, 800},  {500, 700},   {360, 640},   {360, 800},
                              {390, 844},  {1080, 2400}, {768, 1024},  {800, 600},
                              {1280, 720}, {1920, 1080}, {2400, 1080}, {2560, 1080}};

TEST(HudLayout, NoTwoHudRectanglesOverlapAndAllStayOnScreenAtEveryWindowShape) {
  for (glm::vec2 screen : kScreens) {
    const std::string size = std::to_string(static_cast<int>(screen.x)) + "x" +
                             std::to_string(static_cast<int>(screen.y));
    const HudRects hud = LayOutHud(screen);
    const std::vector<std::pair<const char*, Rect>> parts = {{"button row", hud.buttonRow},
                                                             {"money", hud.money},
                                                             {"upgrade button", hud.upgradeButton},
                                                             {"hint", hud.hint}};
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_TRUE(Inside(parts[i].second, screen)) << parts[i].first << " at " << size;
      EXPECT_FALSE(Overlap(parts[i].second, hud.playArea))
          << parts[i].first << " covers the play area at " << size;
      for (std::size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_FALSE(Overlap(parts[i].second, parts[j].second))
            << parts[i].first << " and " << parts[j].first << " at " << size;
    }
    // Windows stay on screen and leave the top band clear: the money in sight, the buttons free.
    const std::vector<std::pair<const char*, Rect>> windows = {
        {"the upgrade panel", hud.panel},
        {"the away-earnings window", FitWindow(hud.windowArea, {560, 340}, hud.scale)}};
    for (const auto& [name, window] : windows) {
      EXPECT_TRUE(Inside(window, screen)) << name << " at " << size;
      for (const auto& [part, rect] : parts) {
        if (std::string_view(part) == "hint") continue;  // hidden while a window is open
        EXPECT_FALSE(Overlap(window, rect)) << name << " covers the " << part << " at " << size;
      }
    }
    EXPECT_TRUE(Inside(hud.playArea, screen)) << "the play area at " << size;
    EXPECT_GE(hud.playArea.size.y, 0.6f * screen.y) << "the shop keeps most of " << size;
    // The money stays readable: its 30-pixel figure never drops below 15 pixels.
    EXPECT_GE(hud.scale * 30.0f, 15.0f) << size;
  }
}

TEST(HudLayout, TheReferenceScreenKeepsTheReferenceSizesWithTheMoneyCentred) {
  const HudRects hud = LayOutHud({1280, 720});
  EXPECT_FLOAT_EQ(hud.scale, 1.0f);
  EXPECT_FLOAT_EQ(hud.money.center().x, 640.0f);
  // The panel fills the height under the band, in its own proportions, centred across.
  EXPECT_FLOAT_EQ(hud.panel.min.y, hud.money.max().y + HudSizes::kMargin);
  EXPECT_FLOAT_EQ(hud.panel.max().y, 720.0f - HudSizes::kMargin);
  EXPECT_NEAR(hud.panel.size.x / hud.panel.size.y, HudSizes::kPanelWidth / HudSizes::kPanelHeight,
              1e-4f);
  EXPECT_FLOAT_EQ(hud.panel.center().x, 640.0f);
  EXPECT_FLOAT_EQ(hud.upgradeButton.max().x, 1280.0f - HudSizes::kMargin);
}

}  // namespace
}  // namespace sweetshop
