// Level 1 after a minute of play by the autopilot, drawn by the real renderer (under Xvfb in
// CI): the picture must be a picture of a shop, and the money label must show its number.

#include "desktop/ImageFile.h"
#include "desktop/Offscreen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "pilot/Autopilot.h"
#include "player/Joystick.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace sweetshop {
namespace {

class AutoplayScreenshot : public test::DataDirTest {};

int Luma(const glm::u8vec4& c) {
  return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
}

TEST_F(AutoplayScreenshot, AMinuteIntoTheGameTheShopIsColourfulAndTheMoneyLabelShowsText) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: run under xvfb-run -a";
  RegisterGameComponents();
  Input::Reset();
  Joystick::direction = {0.0f, 0.0f};

  auto renderer = desktop::OffscreenRenderer::Create(1280, 720);
  ASSERT_NE(renderer, nullptr);
  Scene scene;
  ASSERT_TRUE(LoadLevel(scene, 1).ok);
  Autopilot* pilot = AttachAutopilot(scene, 7);
  ASSERT_NE(pilot, nullptr);
  for (int frame = 0; frame < 3600; ++frame) scene.Tick(1.0f / 60.0f);
  renderer->Render(scene);
  const desktop::RgbaImage image = renderer->Read();
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 720);
  if (const char* keep = std::getenv("SWEETSHOP_KEEP_SCREENSHOT")) desktop::WritePng(keep, image);

  // Not blank, and many colours (sampled on a grid, quantised to 5 bits per channel).
  std::set<int> colours;
  for (int y = 0; y < image.height; y += 4)
    for (int x = 0; x < image.width; x += 4) {
      const glm::u8vec4 c = image.At(x, y);
      colours.insert(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
    }
  EXPECT_GT(colours.size(), 200u) << "a blank or flat picture";

  // The money label: its rectangle holds both the light digits and the dark-enough ground.
  GameObject* label = scene.Find("UI/MoneyLabel");
  ASSERT_NE(label, nullptr);
  const ScreenRect* rect = label->GetComponent<ScreenRect>();
  ASSERT_NE(rect, nullptr);
  const Rect area = rect->WorldRect();
  int light = 0;
  int dark = 0;
  for (int y = static_cast<int>(area.min.y); y < static_cast<int>(area.max().y); ++y)
    for (int x = static_cast<int>(area.min.x); x < static_cast<int>(area.max().x); ++x) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const int l = Luma(image.At(x, y));
      if (l > 235) ++light;
      if (l < 200) ++dark;
    }
  EXPECT_GT(light, 30) << "no text drawn in the money label";
  EXPECT_GT(dark, 300) << "no label ground behind the text";

  // A click on the open button, as a person would, opens the upgrade panel on screen.
  pilot->SetEnabled(false);
  scene.Tick(1.0f / 60.0f);
  GameObject* open = scene.Find("UI/OpenButton");
  ASSERT_NE(open, nullptr);
  const Rect button = open->GetComponent<ScreenRect>()->WorldRect();
  const glm::vec2 centre = button.min + button.size * 0.5f;
  Input::Feed::PointerDown(centre);
  scene.Tick(1.0f / 60.0f);
  Input::Feed::PointerUp(centre);
  for (int frame = 0; frame < 30; ++frame) scene.Tick(1.0f / 60.0f);
  GameObject* panel = scene.Find("UI/UpgradePanel");
  ASSERT_NE(panel, nullptr) << "the panel did not open";
  renderer->Render(scene);
  const desktop::RgbaImage withPanel = renderer->Read();
  if (const char* keep = std::getenv("SWEETSHOP_KEEP_PANEL_SCREENSHOT"))
    desktop::WritePng(keep, withPanel);
  const Rect panelArea = panel->GetComponent<ScreenRect>()->WorldRect();
  const glm::ivec2 middle(panelArea.min + panelArea.size * 0.5f);
  int changed = 0;
  for (int y = middle.y - 50; y < middle.y + 50; ++y)
    for (int x = middle.x - 50; x < middle.x + 50; ++x)
      if (x >= 0 && y >= 0 && x < 1280 && y < 720 && image.At(x, y) != withPanel.At(x, y))
        ++changed;
  EXPECT_GT(changed, 2000) << "the open panel is not drawn";
}

}  // namespace
}  // namespace sweetshop
