// Level 1 played by the autopilot, headless, through the real input path: fifteen game minutes
// that must leave the books, the save file, the preferences store and the number of live
// objects in order with nothing logged as an error; and a restart on the same data directory
// that finds the money, the stations and the uncollected piles as they were, and an offline
// offer once time has passed; and a shop left with nothing that earns still gets going.

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Input.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "pilot/Autopilot.h"
#include "player/Joystick.h"
#include "shop/MoneyArea.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "state/SaveData.h"
#include "state/StartTime.h"
#include "stations/OfflineRewardPanel.h"
#include "stations/StageNode.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// What a restart must bring back.
struct Progress {
  std::int32_t money = 0;
  std::int32_t moveSpeedLevel = 0;
  std::int32_t capacityLevel = 0;
  // stageType -> level, speed level, capacity level, money paid into the next level
  std::map<StageType, std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> nodes;
  std::map<std::string, std::int32_t> piles;  // preferences key -> value

  friend bool operator==(const Progress&, const Progress&) = default;
  friend void PrintTo(const Progress& p, std::ostream* out) {
    *out << "money " << p.money << ", player levels " << p.moveSpeedLevel << "/" << p.capacityLevel;
    for (const auto& [type, levels] : p.nodes) {
      const auto& [level, speed, capacity, spent] = levels;
      *out << ", " << EnumName(type) << " " << level << "/" << speed << "/" << capacity << " paid "
           << spent;
    }
    for (const auto& [key, value] : p.piles) *out << ", pile " << key << " " << value;
  }
};

class IntegrationAutoplay : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    RegisterGameComponents();
    ResetInput();
    GameStats::Reset();
  }
  void TearDown() override {
    scene.reset();
    ResetInput();
    DataDirTest::TearDown();
  }
  static void ResetInput() {
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
  }

  // A new start of the game on the data directory: the old scene goes as a quitting process's
  // would, and the preferences store is read back from its file.
  void Start() {
    if (scene) {
      scene->SendApplicationQuit();
      scene.reset();
    }
    ResetInput();
    SetDataDirectoryOverride(dir_ / "elsewhere");
    Prefs::Instance();
    SetDataDirectoryOverride(dir_);
    Prefs::Instance();
    scene = std::make_unique<Scene>();
    ASSERT_TRUE(LoadLevel(*scene, 1).ok);
    pilot = nullptr;
  }
  void Fly(std::uint64_t seed) { pilot = AttachAutopilot(*scene, seed); }

  // Ticks `seconds` of game time and returns the most objects alive at once.
  std::size_t Run(double seconds) {
    std::size_t most = 0;
    const auto frames = static_cast<int>(seconds * 60.0 + 0.5);
    for (int i = 0; i < frames; ++i) {
      scene->Tick(kFrame);
      most = std::max(most, scene->liveObjectCount());
    }
    return most;
  }

  Progress Read() const {
    Progress p;
    const GameManager* game = GameManager::instance.Get();
    if (game == nullptr) return p;
    p.money = game->playerMoney;
    p.moveSpeedLevel = game->playerMoveSpeedLevel;
    p.capacityLevel = game->playerCapacityLevel;
    for (const StageNode* node : scene->FindObjectsOfType<StageNode>()) {
      p.nodes[node->stageType] = {node->currentLevel, node->currentSpeedLevel,
                                  node->currentCapacityLevel, node->spentMoney};
    }
    for (const MoneyArea* pile : scene->FindObjectsOfType<MoneyArea>()) {
      p.piles[pile->moneyKey] = pile->moneyCount;
    }
    return p;
  }

  // True when the save file holds the money and every node's levels as the game has them.
  bool SaveFileCurrent() const {
    const SaveData data = SaveData::ReadSaveData();
    const Progress now = Read();
    if (data.playerMoney != now.money || !data.level1.saveNodes) return false;
    for (const SaveNode& node : *data.level1.saveNodes) {
      auto found = now.nodes.find(node.stageType);
      if (found == now.nodes.end() ||
          found->second !=
              std::tuple(node.level, node.speedLevel, node.capacityLevel, node.spentMoney))
        return false;
    }
    return true;
  }

  OfflineRewardPanel* Offer() const { return scene->FindObjectOfType<OfflineRewardPanel>(); }

  static void SetLastStart(std::time_t when) {
    Prefs::Instance().SetString(GameManager::LAST_Start_TIME, FormatStartTime(when));
  }

  CaptureSink log;
  std::unique_ptr<Scene> scene;
  Autopilot* pilot = nullptr;
};

TEST_F(IntegrationAutoplay, FifteenMinutesKeepTheBooksTheFilesAndTheObjectCountStraight) {
  Start();
  Fly(11);
  const std::size_t firstMinute = Run(60.0);
  const std::size_t firstTen = std::max(firstMinute, Run(540.0));
  const std::size_t lastFive = Run(300.0);

  // Progress: a good part of the shop is open and trading.
  const GameStats& stats = GameStats::Current();
  EXPECT_GE(stats.stationsBought.size(), 8u);
  EXPECT_GT(stats.customersServed, 50);
  EXPECT_GT(stats.goodsSold, stats.customersServed - 1);
  EXPECT_GT(pilot->counters().upgradesBought, 0);
  EXPECT_EQ(pilot->counters().tasksFailed * 10 < pilot->counters().tasks, true)
      << pilot->counters().tasksFailed << " of " << pilot->counters().tasks << " tasks failed";

  // The books: money is what was collected minus what was spent, from an empty save.
  const GameManager* game = GameManager::instance.Get();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->playerMoney, stats.moneyEarned - stats.moneySpent);
  EXPECT_GT(stats.moneySpent, 0);
  EXPECT_GT(stats.saveWrites, 0);

  // The save file parses and holds the game's state.
  const std::optional<std::string> text = ReadFileText(SaveFile());
  ASSERT_TRUE(text.has_value());
  std::string problem;
  const std::optional<SaveData> saved = SaveData::FromJson(*text, &problem);
  ASSERT_TRUE(saved.has_value()) << problem;
  EXPECT_EQ(saved->playerMoney, game->playerMoney);
  EXPECT_EQ(saved->playerMoveSpeedLevel, game->playerMoveSpeedLevel);
  EXPECT_EQ(saved->playerCapacityLevel, game->playerCapacityLevel);
  EXPECT_EQ(saved->levelCount, 1);
  ASSERT_TRUE(saved->level1.saveNodes.has_value());
  for (const StageNode* node : scene->FindObjectsOfType<StageNode>()) {
    const auto& list = *saved->level1.saveNodes;
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const SaveNode& s) { return s.stageType == node->stageType; });
    ASSERT_NE(found, list.end()) << EnumName(node->stageType);
    EXPECT_EQ(found->level, node->currentLevel) << EnumName(node->stageType);
    EXPECT_EQ(found->speedLevel, node->currentSpeedLevel) << EnumName(node->stageType);
    EXPECT_EQ(found->capacityLevel, node->currentCapacityLevel) << EnumName(node->stageType);
    EXPECT_EQ(found->spentMoney, node->spentMoney) << EnumName(node->stageType);
  }

  // The preferences store parses and holds the level and every pile's value.
  const std::optional<std::string> prefsText = ReadFileText(dir_ / Prefs::kFileName);
  ASSERT_TRUE(prefsText.has_value());
  const nlohmann::json prefs = nlohmann::json::parse(*prefsText, nullptr, false);
  ASSERT_TRUE(prefs.is_object()) << *prefsText;
  EXPECT_EQ(prefs.value("LoadingScene", -1), 1);
  EXPECT_TRUE(ParseStartTime(prefs.value(std::string(GameManager::LAST_Start_TIME), "")));
  const std::vector<MoneyArea*> piles = scene->FindObjectsOfType<MoneyArea>();
  EXPECT_GE(piles.size(), 3u);
  for (const MoneyArea* pile : piles) {
    ASSERT_TRUE(prefs.contains(pile->moneyKey)) << pile->moneyKey;
    EXPECT_EQ(prefs[pile->moneyKey].get<std::int32_t>(), pile->moneyCount) << pile->moneyKey;
  }

  // Live objects: the shop grows while stations are bought, then the count levels off.
  EXPECT_LT(firstTen, 8 * firstMinute);
  EXPECT_LT(lastFive, firstTen + firstTen / 2) << "first minute " << firstMinute;

  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  for (const CaptureSink::Entry& entry : log.entries()) {
    if (entry.level == LogLevel::Error) ADD_FAILURE() << entry.message;
  }
}

TEST_F(IntegrationAutoplay, ARestartFindsTheShopAsItWasAndOffersWhatItEarnedWhileAway) {
  Start();
  Fly(5);
  Run(300.0);
  // Whenever the game stops, the file already holds everything (every purchase is saved).
  EXPECT_TRUE(SaveFileCurrent());
  const Progress before = Read();
  ASSERT_GT(before.nodes.size(), 3u);
  ASSERT_GE(std::count_if(before.nodes.begin(), before.nodes.end(),
                          [](const auto& n) { return std::get<0>(n.second) > 0; }),
            4);

  // At once: everything as it was, and no offer for no time away.
  SetLastStart(std::time(nullptr));
  Start();
  Run(0.2);
  EXPECT_EQ(Read(), before);
  EXPECT_FALSE(Offer()->isShowing);

  // Two hours later: the same shop, and the offer of what it earned (capped at level 1's 70).
  SetLastStart(std::time(nullptr) - 2 * 3600);
  Start();
  Run(0.2);
  EXPECT_EQ(Read(), before);
  OfflineRewardPanel* offer = Offer();
  ASSERT_TRUE(offer->isShowing);
  EXPECT_EQ(offer->offeredMoney, 70);

  // The pilot takes it from the screen; the window holds the player until then.
  Fly(5);
  for (int frame = 0; frame < 180 && offer->isShowing; ++frame) Run(kFrame);
  EXPECT_FALSE(offer->isShowing);
  EXPECT_EQ(GameManager::instance->playerMoney, before.money + 70);
  EXPECT_EQ(GameManager::instance->GetLevelOffLineTime(1), 0);

  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(IntegrationAutoplay, AShopLeftWithNothingThatEarnsGetsGoingAgain) {
  // The counter bought, the starting money paid into its cashier step, nothing on the floor:
  // nothing can earn and nothing can be paid for.
  Start();
  Run(0.1);
  const Progress fresh = Read();
  ASSERT_EQ(fresh.piles.size(), 1u);  // the starting pile; the others come with their stations
  SaveData stuck;
  stuck.playerMoney = 0;
  stuck.level1.levelId = 1;
  stuck.level1.saveNodes =
      std::vector<SaveNode>{{.stageType = StageType::Counter_01, .level = 1, .spentMoney = 80}};
  SaveData::WriteSaveData(stuck);
  for (const auto& [key, value] : fresh.piles) Prefs::Instance().SetInt(key, 0);
  Start();
  Run(0.1);
  ASSERT_EQ(Read().money, 0);
  for (const auto& [key, value] : Read().piles) ASSERT_EQ(value, 0) << key;
  ASSERT_EQ(std::get<0>(Read().nodes[StageType::Counter_01]), 1);

  Fly(3);
  double ovenAt = -1.0;
  for (int second = 0; second < 600 && ovenAt < 0.0; ++second) {
    Run(1.0);
    if (std::get<0>(Read().nodes[StageType::Machine1]) >= 1) ovenAt = scene->clock().time;
  }
  ASSERT_GT(ovenAt, 0.0) << "the oven was not bought within 10 game minutes";
  Run(600.0 - scene->clock().time);
  EXPECT_GE(std::get<0>(Read().nodes[StageType::SalesCabinets1]), 1);
  EXPECT_GT(GameStats::Current().customersServed, 0) << "the shop does not earn";
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace sweetshop
