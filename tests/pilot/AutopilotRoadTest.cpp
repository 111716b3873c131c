// The autopilot on the road: in a shop with every station bought it saves for the road, takes it
// through the input path and plays on in the next shop, which it opens from level 0.

#include "engine/core/Scene.h"
#include "engine/ui/Input.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "pilot/Autopilot.h"
#include "player/Joystick.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "state/SaveData.h"
#include "stations/StageManager.h"
#include "stations/StageNode.h"
#include "support/RoadAssets.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Autopilot_OnTheRoad : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    RegisterGameComponents();
    RegisterLevelComponents();
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
    GameStats::Reset();
    assets_.emplace();
  }
  void TearDown() override {
    scene_.reset();
    assets_.reset();
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
    DataDirTest::TearDown();
  }

  // A save file of level 1 with every station bought and `money` to spend.
  void SaveLevel1Complete(std::int32_t money) {
    Scene scene;
    ASSERT_TRUE(LoadLevel(scene, 1).ok);
    for (int i = 0; i < 30; ++i) scene.Tick(kFrame);
    for (StageNode* node : scene.FindObjectsOfType<StageNode>(true)) {
      if (!node->nodeLevels.empty() && node->nodeLevels[0].needMoney != -1) node->Init(1, 0, 0, 0);
    }
    GameManager::instance->playerMoney = money;
    ASSERT_TRUE(GameManager::instance->SaveGameData());
  }

  std::int32_t Level() const {
    const GameManager* game = GameManager::instance.Get();
    return game != nullptr ? game->currentLevel : 0;
  }

  std::optional<test::RoadAssets> assets_;
  std::unique_ptr<Scene> scene_;
};

TEST_F(Autopilot_OnTheRoad, TakesTheRoadOnceEveryStationIsBoughtAndPlaysOnInTheNextShop) {
  SaveLevel1Complete(20000);
  scene_ = std::make_unique<Scene>();
  ASSERT_TRUE(LoadLevel(*scene_, 1).ok);
  const Ref<Autopilot> pilot(AttachAutopilot(*scene_, 7));

  int frames = 0;
  for (; frames < 60 * 120 && Level() != 2; ++frames) scene_->Tick(kFrame);
  ASSERT_EQ(Level(), 2) << "the pilot never took the road";
  for (int i = 0; i < 30; ++i) scene_->Tick(kFrame);
  ASSERT_TRUE(pilot) << "the pilot did not come along";
  EXPECT_EQ(pilot->counters().roadsTaken, 1);

  // In the new shop it opens the first station from the starting money.
  const std::size_t before = GameStats::Current().stationsBought.size();
  for (int i = 0; i < 60 * 120 && GameStats::Current().stationsBought.size() == before; ++i)
    scene_->Tick(kFrame);
  ASSERT_GT(GameStats::Current().stationsBought.size(), before);
  const LevelVisit* visit = GameStats::Current().Visit(2);
  ASSERT_NE(visit, nullptr);
  EXPECT_FALSE(visit->purchases.empty());
  EXPECT_EQ(SaveData::ReadSaveData().levelCount, 2);
}

TEST_F(Autopilot_OnTheRoad, LeavesTheRoadAloneWhileAStationIsLeft) {
  scene_ = std::make_unique<Scene>();
  ASSERT_TRUE(LoadLevel(*scene_, 1).ok);
  GameManager::instance->levelCount = 2;  // the road on is open and free
  AttachAutopilot(*scene_, 7);
  for (int i = 0; i < 60 * 60; ++i) scene_->Tick(kFrame);
  EXPECT_EQ(Level(), 1);
  EXPECT_FALSE(StageManager::StationsLeft(*scene_).empty());
}

}  // namespace
}  // namespace sweetshop
