// The road between shops, played from files: level 1 as shipped and two small stand-in shops
// (tests/game/road) as levels 2 and 3. The pad on opens once every station is bought and the
// player holds the price; it switches the level with money and the player's levels carried
// over; going back finds the old shop, its stations and its money piles as they were; the
// game opens in the shop played last.

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "game/ShopRoad.h"
#include "player/Joystick.h"
#include "shop/MoneyArea.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "state/SaveData.h"
#include "stations/StageNode.h"
#include "support/RoadAssets.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sweetshop {
namespace {

// The fixed length of one tick; TickUntil divides by it to turn seconds into frames.
constexpr float kFrame = 1.0f / 60.0f;
// Has to match the price in level 1's scene. The label check and the sums of money left after the
// trip both rest on it.
constexpr std::int32_t kRoadPrice = 1200;  // level 1's pad on, as the scene sets it

// Plays whole trips between shops in one Scene object, whose contents change when the level does.
// Pointers to nodes, roads and piles die with the old shop, so the helpers look objects up by path
// on each call.
class ShopRoadTest : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    RegisterGameComponents();
    RegisterLevelComponents();
    Joystick::direction = {0.0f, 0.0f};
    // Set up anew for each test, because some tests delete scene files under the assets root.
    assets_.emplace();
  }
  void TearDown() override {
    // The scene is dropped before the assets it was loaded from.
    scene_.reset();
    assets_.reset();
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
    DataDirTest::TearDown();
  }

  void Start(int level = 1) {
    // The old scene is gone before the new one is built, so two shops never exist together and the
    // new one has to take its state from what was saved.
    scene_.reset();
    scene_ = std::make_unique<Scene>();
    const SceneLoadResult loaded = LoadLevel(*scene_, level);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    Tick(0.6f);
  }
  void Tick(float seconds) { test::TickSeconds(*scene_, seconds, kFrame); }
  bool TickUntil(const std::function<bool()>& done, float seconds) {
    for (int frames = static_cast<int>(seconds / kFrame); frames > 0; --frames) {
      if (done()) return true;
      scene_->Tick(kFrame);
    }
    return done();
  }

  GameManager& Game() { return *GameManager::instance.Get(); }
  // Gives 0 while there is no GameManager, so a caller can tell a gap between two shops from
  // having arrived.
  std::int32_t Level() {
    const GameManager* game = GameManager::instance.Get();
    return game != nullptr ? game->currentLevel : 0;
  }
  // The object at `path`, active or not.
  GameObject* Obj(std::string_view path) { return test::FindByPath(*scene_, path); }
  // Null if the object or the component is missing. Fetch it again after Start() or Take().
  ShopRoad* Road(std::string_view name) {
    GameObject* object = Obj("Shop/Road/" + std::string(name));
    return object != nullptr ? object->GetComponent<ShopRoad>() : nullptr;
  }
  StageNode* Node(std::string_view name) {
    GameObject* object = Obj("Shop/" + std::string(name));
    return object != nullptr ? object->GetComponent<StageNode>() : nullptr;
  }
  // Shops 1 and 2 have their counter's pile at the same path, so this is the pile of whichever
  // shop is loaded now.
  MoneyArea* CounterPile() {
    GameObject* object = Obj("Shop/Counter_01/Level1/MoneyPile");
    return object != nullptr ? object->GetComponent<MoneyArea>() : nullptr;
  }
  void Place(const glm::vec3& where) {
    // The player is looked up on each call, since a change of level replaces it.
    scene_->FindWithTag("Player")->transform().SetPosition(where);
    Tick(0.1f);
  }
  void StepAside() { Place({0.0f, 0.0f, -4.0f}); }
  // Stands on the road pad until another shop has started; true when one did.
  bool Take(std::string_view road) {
    const std::int32_t from = Level();
    Place(Obj("Shop/Road/" + std::string(road))->transform().position());
    // 0 means no manager is there and is not taken as an arrival. Without that test, the gap in
    // the middle of a switch would count as one.
    const bool switched = TickUntil([&] { return Level() != 0 && Level() != from; }, 6.0f);
    Tick(0.6f);
    // Leaves any pad the player may be standing on in the new shop, so that it does not start
    // another trip.
    StepAside();
    return switched;
  }
  // Pays through the pad as a player does, so the money must be there already. It waits for a
  // level above the one found at the start, and gives false if none is reached in 10 seconds.
  bool Buy(std::string_view station) {
    StageNode* node = Node(station);
    if (node == nullptr) return false;
    const std::int32_t before = node->currentLevel;
    Place(Obj("Shop/" + std::string(station) + "/Pad")->transform().position());
    const bool bought = TickUntil([&] { return node->currentLevel > before; }, 10.0f);
    StepAside();
    return bought;
  }

  // Level 1 with every station bought, and the player's money and own levels as given.
  void StartWithLevel1Complete(std::int32_t money) {
    // The first start only provides live stations to change. They are saved, and the second start
    // loads them, so the tests begin with a finished shop that came from the file.
    Start(1);
    for (StageNode* node : scene_->FindObjectsOfType<StageNode>(true)) {
      // Inactive stations are included in the search. Those whose first level has needMoney -1 are
      // left out; the test of going back skips the same ones, so the two conditions must stay
      // alike.
      if (!node->nodeLevels.empty() && node->nodeLevels[0].needMoney != -1) node->Init(1, 0, 0, 0);
    }
    Game().playerMoney = money;
    // Two different values, so that swapping the two levels on the way would show.
    Game().playerMoveSpeedLevel = 2;
    Game().playerCapacityLevel = 3;
    ASSERT_TRUE(Game().SaveGameData());
    Start(1);
  }

  // Reads the save from disk, where Game() gives the state in memory.
  static SaveData ReadFile() { return SaveData::ReadSaveData(); }

  std::optional<test::RoadAssets> assets_;
  std::unique_ptr<Scene> scene_;
};

TEST_F(ShopRoadTest, ThePadOnShowsOnlyOnceEveryStationOfTheShopIsBought) {
  Start(1);
  ShopRoad* road = Road("NextShop");
  ASSERT_NE(road, nullptr);
  EXPECT_FALSE(road->isShow());
  EXPECT_FALSE(Obj("Shop/Road/NextShop/Visual")->activeSelf());

  StartWithLevel1Complete(100);
  // Fetched again, because the helper has built a new scene and the old pointer is dead.
  road = Road("NextShop");
  EXPECT_TRUE(road->isShow());
  EXPECT_TRUE(Obj("Shop/Road/NextShop/Visual")->activeSelf());
  EXPECT_EQ(road->Price(), kRoadPrice);
  EXPECT_EQ(Obj("Shop/Road/NextShop/Visual/Label/Price")->GetComponent<Text>()->text, "1200");
  EXPECT_EQ(Obj("Shop/Road/NextShop/Visual/Title/Text")->GetComponent<Text>()->text, "Open shop 2");
}

TEST_F(ShopRoadTest, WithoutThePriceStandingOnThePadChangesNothing) {
  // 1199, one short of the price.
  StartWithLevel1Complete(kRoadPrice - 1);
  Place(Obj("Shop/Road/NextShop")->transform().position());
  Tick(4.0f);
  EXPECT_EQ(Level(), 1);
  EXPECT_EQ(Game().playerMoney, kRoadPrice - 1);
  EXPECT_EQ(ReadFile().levelCount, 1);
  // Money that arrives while the player waits there counts.
  Game().AddMoney(1);
  EXPECT_TRUE(TickUntil([&] { return Level() == 2; }, 3.0f));
  EXPECT_EQ(Game().playerMoney, 0);
}

TEST_F(ShopRoadTest, BuyingTheRoadOpensTheNextShopWithMoneyAndPlayerLevelsCarriedOver) {
  StartWithLevel1Complete(5000);
  // Taken before the trip, to compare the old shop's stations with the file written by the switch.
  const SaveData before = ReadFile();
  ASSERT_TRUE(Take("NextShop"));
  EXPECT_EQ(Level(), 2);
  EXPECT_EQ(Game().playerMoney, 5000 - kRoadPrice);
  EXPECT_EQ(Game().playerMoveSpeedLevel, 2);
  EXPECT_EQ(Game().playerCapacityLevel, 3);
  // Only money and the player's own levels travel; no station starts out bought.
  for (StageNode* node : scene_->FindObjectsOfType<StageNode>(true))
    EXPECT_EQ(node->currentLevel, 0) << EnumName(node->stageType);

  const SaveData after = ReadFile();
  EXPECT_EQ(after.levelCount, 2);
  EXPECT_EQ(after.playerMoney, 5000 - kRoadPrice);
  EXPECT_EQ(after.level1.saveNodes, before.level1.saveNodes);  // the old shop as it was left
  EXPECT_EQ(Prefs::Instance().GetInt("LoadingScene"), 2);
  EXPECT_EQ(LastPlayedLevel(), 2);
  EXPECT_EQ(Road("PreviousShop")->isShow(), true);
  EXPECT_EQ(Obj("Shop/Road/PreviousShop/Visual/Title/Text")->GetComponent<Text>()->text,
            "Back to shop 1");
  // The whole trip has to pass without a single entry other than Info.
  for (const auto& entry : log_.entries()) EXPECT_EQ(entry.level, LogLevel::Info) << entry.message;
}

TEST_F(ShopRoadTest, GoingBackFindsEachShopWithItsStationsAndMoneyPiles) {
  StartWithLevel1Complete(5000);
  // 40 here and 7 in the second shop: different amounts show which pile came back.
  CounterPile()->GenerateMoney(40);
  ASSERT_TRUE(Take("NextShop"));

  // Level 2's counter stands where level 1's stands; its pile is its own.
  ASSERT_TRUE(Buy("Counter_01"));
  ASSERT_NE(CounterPile(), nullptr);
  EXPECT_EQ(CounterPile()->moneyCount, 0);
  CounterPile()->GenerateMoney(7);
  // Taken after the counter is bought, so both later trips can be checked against it: neither may
  // cost anything.
  const std::int32_t money = Game().playerMoney;

  ASSERT_TRUE(Take("PreviousShop"));
  EXPECT_EQ(Level(), 1);
  EXPECT_EQ(Game().playerMoney, money);  // the way back is free
  for (StageNode* node : scene_->FindObjectsOfType<StageNode>(true)) {
    if (!node->nodeLevels.empty() && node->nodeLevels[0].needMoney != -1) {
      EXPECT_EQ(node->currentLevel, 1) << EnumName(node->stageType);
    }
  }
  EXPECT_EQ(CounterPile()->moneyCount, 40);
  // The road was paid for on the first trip, so its price is now 0 and the label says GO instead
  // of a number.
  EXPECT_EQ(Road("NextShop")->Price(), 0);
  EXPECT_EQ(Obj("Shop/Road/NextShop/Visual/Label/Price")->GetComponent<Text>()->text, "GO");

  ASSERT_TRUE(Take("NextShop"));
  EXPECT_EQ(Game().playerMoney, money);
  EXPECT_EQ(Node("Counter_01")->currentLevel, 1);
  EXPECT_EQ(CounterPile()->moneyCount, 7);
  // Each shop keeps its own offline time: both have been saved, so both count the next start.
  const SaveData file = ReadFile();
  EXPECT_TRUE(file.level1.saveNodes.has_value());
  EXPECT_TRUE(file.level2.saveNodes.has_value());
  EXPECT_FALSE(file.level3.saveNodes.has_value());
}

TEST_F(ShopRoadTest, AFailedSaveKeepsTheMoneyAndTheShop) {
  StartWithLevel1Complete(5000);
  {
    // Writes fail only inside this block, so the visit at the end of the test can save again.
    ScopedWriteFailure failing(1000);
    Place(Obj("Shop/Road/NextShop")->transform().position());
    Tick(3.0f);
  }
  EXPECT_EQ(Level(), 1);
  EXPECT_EQ(Game().playerMoney, 5000);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "the road to shop 2 could not be saved"));
  // Memory alone is not enough: the file must not hold a half-made switch either.
  const SaveData file = ReadFile();
  EXPECT_EQ(file.playerMoney, 5000);
  EXPECT_EQ(file.levelCount, 1);
  // Only a new visit tries again.
  Tick(2.0f);
  EXPECT_EQ(Level(), 1);
  StepAside();
  EXPECT_TRUE(Take("NextShop"));
  EXPECT_EQ(Game().playerMoney, 5000 - kRoadPrice);
}

TEST_F(ShopRoadTest, TheGameOpensInTheShopPlayedLastWhileItCanBePlayed) {
  struct Case {
    std::int32_t loadingScene;  // 0: no key
    std::int32_t levelCount;
    int opens;
  };
  // The key names the shop played last and levelCount how far the road has reached. For {1, 3, 1}
  // the player went back to shop 1, which opens although 3 is reached. For {3, 2, 1} shop 3 is not
  // reached, and the game opens in shop 1, not in shop 2.
  const Case cases[] = {
      {0, 0, 1},                                   // a first start
      {2, 2, 2}, {3, 3, 3}, {1, 3, 1}, {3, 2, 1},  // a level the file has not reached
      {7, 7, 1},                                   // no such level
  };
  for (const Case& c : cases) {
    SaveData data;
    data.levelCount = c.levelCount;
    ASSERT_TRUE(SaveData::WriteSaveData(data));
    if (c.loadingScene != 0) {
      Prefs::Instance().SetInt("LoadingScene", c.loadingScene);
    } else {
      // Keeps the case without a key independent of its place in the list.
      Prefs::Instance().DeleteKey("LoadingScene");
    }
    EXPECT_EQ(LastPlayedLevel(), c.opens) << c.loadingScene << " " << c.levelCount;
  }
}

TEST_F(ShopRoadTest, ALevelNotReachedIsRefusedWithTheReason) {
  SaveData data;
  data.levelCount = 2;
  ASSERT_TRUE(SaveData::WriteSaveData(data));
  EXPECT_EQ(LevelRefusal(1), "");
  EXPECT_EQ(LevelRefusal(2), "");
  EXPECT_EQ(LevelRefusal(3), "level 3 has not been reached yet (the road has reached level 2)");
  EXPECT_EQ(LevelRefusal(4), "there is no level 4 (levels 1 to 3)");
  // Level 2 is reached and was accepted above, so the deleted scene file is the only reason left
  // to refuse it.
  std::filesystem::remove(Resources::AssetsRoot() / "scenes/level2.json");
  EXPECT_NE(LevelRefusal(2).find("is not in the assets folder"), std::string::npos);
}

TEST_F(ShopRoadTest, ThePadToAShopWithoutAScenefileStaysHidden) {
  // Deleted before the shop starts, so the pad finds no level 2 from its first frame.
  std::filesystem::remove(Resources::AssetsRoot() / "scenes/level2.json");
  StartWithLevel1Complete(5000);
  EXPECT_FALSE(Road("NextShop")->isShow());
  // All stations are bought and 5000 covers the price, so only the absent scene can hold the trip
  // back.
  Place(Obj("Shop/Road/NextShop")->transform().position());
  Tick(3.0f);
  EXPECT_EQ(Level(), 1);
  EXPECT_EQ(Game().playerMoney, 5000);
}

TEST_F(ShopRoadTest, TheRunFiguresFollowEachLevelEnteredAndCompleted) {
  // The figures outlive a scene, so those of earlier tests have to be cleared.
  GameStats::Reset();
  StartWithLevel1Complete(5000);
  ASSERT_TRUE(Take("NextShop"));
  ASSERT_TRUE(Buy("Counter_01"));
  const GameStats& stats = GameStats::Current();
  // Level 1 is started twice by the helper but must still count as one entry.
  ASSERT_EQ(stats.levels.size(), 2u);
  EXPECT_EQ(stats.levels[0].level, 1);
  // A negative completedAt means not completed, so 0.0 is already a valid time.
  EXPECT_GE(stats.levels[0].completedAt, 0.0);  // complete when entered
  EXPECT_EQ(stats.levels[1].level, 2);
  EXPECT_GT(stats.levels[1].enteredAt, stats.levels[0].enteredAt);
  // One counter does not complete shop 2, so its time stays negative.
  EXPECT_LT(stats.levels[1].completedAt, 0.0);
  ASSERT_EQ(stats.levels[1].purchases.size(), 1u);
  EXPECT_EQ(stats.levels[1].purchases[0].stageType, StageType::Counter_01);
  EXPECT_EQ(stats.currentLevel, 2);
}

}  // namespace
}  // namespace sweetshop
