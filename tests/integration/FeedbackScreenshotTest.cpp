// What level 1 shows a player while money changes hands, drawn by the real renderer (under
// Xvfb in CI): a pad's ring grows on screen as the pad is paid, a sale's "+N" appears over
// the counter's money pile, and a full oven wears a red MAX sign.

#include "desktop/ImageFile.h"
#include "desktop/Offscreen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "goods/CreatMachine.h"
#include "player/Joystick.h"
#include "shop/CounterController.h"
#include "shop/MoneyArea.h"
#include "state/GameManager.h"
#include "stations/StageNode.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The gold of the pad's ring and of the pop-ups' figures, as drawn.
bool Gold(const glm::u8vec4& c) {
  return c.r > 235 && c.g > 190 && c.b < 130;
}

// The red of a MAX sign (not the baker's deeper red).
bool SignRed(const glm::u8vec4& c) {
  return c.r > 200 && c.g > 70 && c.g < 135 && c.b > 60 && c.b < 130;
}

struct ScreenBox {
  glm::ivec2 min{0};
  glm::ivec2 max{0};
};

template <typename Test>
int Count(const desktop::RgbaImage& image, const ScreenBox& box, Test&& test) {
  int n = 0;
  for (int y = std::max(box.min.y, 0); y < std::min(box.max.y, image.height); ++y)
    for (int x = std::max(box.min.x, 0); x < std::min(box.max.x, image.width); ++x)
      if (test(image.At(x, y))) ++n;
  return n;
}
int CountGold(const desktop::RgbaImage& image, const ScreenBox& box) {
  return Count(image, box, Gold);
}

class FeedbackScreenshot : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: run under xvfb-run -a";
    RegisterGameComponents();
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
    renderer_ = desktop::OffscreenRenderer::Create(1280, 720);
    ASSERT_NE(renderer_, nullptr);
    Input::SetScreenSize(1280, 720);  // what the camera projects onto
    scene_ = std::make_unique<Scene>();
    ASSERT_TRUE(LoadLevel(*scene_, 1).ok);
    Tick(0.5f);
  }
  void TearDown() override {
    scene_.reset();
    renderer_.reset();
    Input::Reset();
    DataDirTest::TearDown();
  }

  void Tick(float seconds) {
    for (int i = static_cast<int>(seconds / kFrame + 0.5f); i > 0; --i) scene_->Tick(kFrame);
  }
  desktop::RgbaImage Shot(const char* name) {
    renderer_->Render(*scene_);
    desktop::RgbaImage image = renderer_->Read();
    if (const char* keep = std::getenv("SWEETSHOP_KEEP_SCREENSHOT"))
      desktop::WritePng(std::string(keep) + "-" + name + ".png", image);
    return image;
  }
  // The screen box around world points, grown by `margin` pixels.
  ScreenBox Around(std::initializer_list<glm::vec3> points, int margin) {
    ScreenBox box{glm::ivec2(1 << 20), glm::ivec2(-(1 << 20))};
    const Camera* camera = Camera::main();
    for (const glm::vec3& p : points) {
      const glm::vec3 s = camera->WorldToScreenPoint(p);
      box.min = glm::min(box.min, glm::ivec2(s) - margin);
      box.max = glm::max(box.max, glm::ivec2(s) + margin);
    }
    return box;
  }
  GameObject* Find(const char* path) { return scene_->Find(path); }

  std::unique_ptr<desktop::OffscreenRenderer> renderer_;
  std::unique_ptr<Scene> scene_;
};

TEST_F(FeedbackScreenshot, APadsRingGrowsOnScreenAsThePadIsPaid) {
  GameObject* pad = Find("Shop/Counter_01/Pad");
  ASSERT_NE(pad, nullptr);
  const glm::vec3 c = pad->transform().position();
  GameManager& game = *GameManager::instance.Get();
  game.playerMoney = 15;  // of the 50 the checkout costs
  scene_->FindWithTag("Player")->transform().SetPosition(c);
  Tick(1.0f);
  ASSERT_EQ(Find("Shop/Counter_01")->GetComponent<StageNode>()->spentMoney, 15);
  const ScreenBox floor = Around({c + glm::vec3(-1, 0, -1), c + glm::vec3(1, 0, -1),
                                  c + glm::vec3(-1, 0, 1), c + glm::vec3(1, 0, 1)},
                                 4);
  const int early = CountGold(Shot("ring-early"), floor);

  game.playerMoney = 20;  // paid on at once: 35 of 50
  Tick(1.0f);
  ASSERT_EQ(Find("Shop/Counter_01")->GetComponent<StageNode>()->spentMoney, 35);
  const int later = CountGold(Shot("ring-later"), floor);
  RecordProperty("goldEarly", early);
  RecordProperty("goldLater", later);
  EXPECT_GT(early, 100) << "no ring on the pad";
  EXPECT_GT(later, early + early / 2) << "the ring did not grow with the payment";
}

TEST_F(FeedbackScreenshot, ASaleShowsItsTakingsOverTheCountersPile) {
  Find("Shop/Counter_01")->GetComponent<StageNode>()->AreaUnlock();
  Tick(1.0f);
  MoneyArea* pile =
      Find("Shop/Counter_01/Level1")->GetComponent<CounterController>()->moneyArea.Get();
  ASSERT_NE(pile, nullptr);
  const glm::vec3 p = pile->transform().position();
  // The camera follows the baker: stand by the pile so it is in the picture.
  scene_->FindWithTag("Player")->transform().SetPosition(p + glm::vec3(2.0f, 0.0f, 0.0f));
  Tick(1.5f);
  const ScreenBox above = Around({p, p + glm::vec3(0, 3.2f, 0)}, 60);
  const int before = CountGold(Shot("sale-before"), above);
  pile->GenerateMoney(22);  // a customer served
  Tick(0.25f);
  const int after = CountGold(Shot("sale-after"), above);
  RecordProperty("goldBefore", before);
  RecordProperty("goldAfter", after);
  EXPECT_GT(after, before + 80) << "no \"+22\" over the pile";
}

TEST_F(FeedbackScreenshot, AFullOvenWearsAMaxSign) {
  Find("Shop/Counter_01")->GetComponent<StageNode>()->AreaUnlock();
  Find("Shop/Machine1")->GetComponent<StageNode>()->AreaUnlock();
  Tick(0.2f);
  auto* oven = Find("Shop/Machine1/Level1")->GetComponent<CreatMachine>();
  ASSERT_NE(oven, nullptr);
  // The baker stands in front of the oven (the camera follows), out of its pick-up zone.
  scene_->FindWithTag("Player")->transform().SetPosition(
      oven->transform().TransformPoint({0, 0, 5.5f}));
  Tick(1.0f);
  const glm::vec3 over = oven->transform().TransformPoint({0, 2.5f, 0.9f});
  const ScreenBox box = Around({over}, 50);
  const int before = Count(Shot("oven-filling"), box, SignRed);
  for (int i = 0; i < 60 * 40 && oven->currentNum < oven->currentMaxNum; ++i) scene_->Tick(kFrame);
  ASSERT_EQ(oven->currentNum, oven->currentMaxNum);
  Tick(0.5f);
  const int after = Count(Shot("oven-full"), box, SignRed);
  RecordProperty("redBefore", before);
  RecordProperty("redAfter", after);
  EXPECT_GT(after, before + 150) << "no MAX sign over the full oven";
}

}  // namespace
}  // namespace sweetshop
