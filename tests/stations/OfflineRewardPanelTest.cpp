// The offline-earnings offer at the start of a level: shown only when the shop earned while the
// player was away, saying how much and what capped it; its button pays once and clears the
// level's accumulated time.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Widgets.h"
#include "player/PlayerController.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/StartTime.h"
#include "stations/OfflineRewardPanel.h"
#include "stations/UIManager.h"
#include "stations/UpgradePanelBuilder.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace sweetshop {
namespace {

class OfflineRewardPanel_InAScene : public test::DataDirTest {
 protected:
  // A save file in which `level` has been played and has `seconds` of offline time at
  // offline-earnings level `moneyLevel`.
  static void SaveAway(std::int32_t level, std::int32_t seconds, std::int32_t moneyLevel = 0) {
    SaveData data;
    data.levelCount = level;
    GameLevel* record = data.Level(level);
    record->levelId = level;
    record->saveNodes = std::vector<SaveNode>{};
    record->offlineTime = seconds;
    record->offlineMoneyLevel = moneyLevel;
    SaveData::WriteSaveData(data);
    // The start adds the wall-clock time since the last start: make that (nearly) nothing, so
    // the offline time is the one given here.
    Prefs::Instance().SetString(GameManager::LAST_Start_TIME, FormatStartTime(std::time(nullptr)));
  }

  // The shop's start: a game manager, the upgrade panel (the money label), a player and the
  // offer's window with its labels and button.
  void StartLevel(std::int32_t level = 1) {
    scene_ = std::make_unique<Scene>();
    Scene& scene = *scene_;
    GameObject* managers = scene.CreateObject("GameManager", nullptr, false);
    game_ = managers->AddComponent<GameManager>();
    game_->currentLevel = level;
    managers->SetActive(true);
    BuildUpgradeUI(scene, {});
    player_ = scene.CreateObject("Player")->AddComponent<PlayerController>();

    GameObject* root = scene.CreateObject("OfflinePanel", nullptr, false);
    window_ = scene.CreateObject("Window", &root->transform());
    amount_ = scene.CreateObject("Amount", &window_->transform())->AddComponent<Text>();
    detail_ = scene.CreateObject("Detail", &window_->transform())->AddComponent<Text>();
    GameObject* button = scene.CreateObject("ClaimButton", &window_->transform());
    button->AddComponent<Image>();
    claim_ = button->AddComponent<Button>();
    panel_ = root->AddComponent<OfflineRewardPanel>();
    panel_->window = window_;
    panel_->amountText = amount_;
    panel_->detailText = detail_;
    panel_->claimButton = claim_;
    root->SetActive(true);
    test::TickFrames(scene, 2);
  }

  std::unique_ptr<Scene> scene_;
  GameManager* game_ = nullptr;
  PlayerController* player_ = nullptr;
  GameObject* window_ = nullptr;
  Text* amount_ = nullptr;
  Text* detail_ = nullptr;
  Button* claim_ = nullptr;
  OfflineRewardPanel* panel_ = nullptr;
};

TEST_F(OfflineRewardPanel_InAScene, OffersTheMoneyEarnedWhileAwayAndPaysItOnce) {
  // 20 whole minutes at 3 a minute; the half minute over is dropped (and leaves room for the
  // second or two the start may add to the time away).
  SaveAway(1, 20 * 60 + 30);
  StartLevel();
  ASSERT_TRUE(window_->activeInHierarchy());
  EXPECT_EQ(amount_->text, "+60");
  EXPECT_NE(detail_->text.find("20 min"), std::string::npos) << detail_->text;
  EXPECT_NE(detail_->text.find("3 a minute"), std::string::npos) << detail_->text;
  EXPECT_EQ(detail_->text.find("capped"), std::string::npos) << detail_->text;
  EXPECT_FALSE(player_->isMove);  // the player waits for the offer

  claim_->Click();
  claim_->Click();  // a second click finds no offer
  EXPECT_EQ(game_->playerMoney, 60);
  EXPECT_EQ(UIManager::instance->moneyTxt->text, "60");
  EXPECT_FALSE(window_->activeSelf());
  EXPECT_TRUE(player_->isMove);
  const SaveData saved = SaveData::ReadSaveData();
  EXPECT_EQ(saved.playerMoney, 60);
  EXPECT_EQ(saved.level1.offlineTime, 0);
  EXPECT_EQ(game_->GetOffLineMoney(1), 0);
}

TEST_F(OfflineRewardPanel_InAScene, SaysWhenTheLevelsMaximumCappedTheMoney) {
  struct Case {
    std::int32_t level, seconds, moneyLevel;
    const char* amount;
    const char* cap;
  };
  // 3599 s at 3 a minute would be 177; level 1 keeps at most 70. Level 2 at offline level 1:
  // 19 a minute, at most 1140.
  for (const Case& c : {Case{1, 3599, 0, "+70", "70"}, Case{2, 5 * 3600, 1, "+1140", "1140"}}) {
    SCOPED_TRACE(c.amount);
    SaveAway(c.level, c.seconds, c.moneyLevel);
    StartLevel(c.level);
    ASSERT_TRUE(window_->activeInHierarchy());
    EXPECT_EQ(amount_->text, c.amount);
    EXPECT_NE(detail_->text.find(std::string("capped at the shop's maximum of ") + c.cap),
              std::string::npos)
        << detail_->text;
    claim_->Click();
    EXPECT_EQ(SaveData::ReadSaveData().Level(c.level)->offlineTime, 0);
  }
}

TEST_F(OfflineRewardPanel_InAScene, StaysHiddenWithoutOfflineMoney) {
  // A first start, less than a whole minute away, and a level that was never saved. The start
  // time is kept to the second, so the start may add one second to the time away.
  for (std::int32_t seconds : {-1, 0, 58}) {
    SCOPED_TRACE(seconds);
    if (seconds >= 0) SaveAway(1, seconds);
    Scene scene;
    GameObject* managers = scene.CreateObject("GameManager", nullptr, false);
    managers->AddComponent<GameManager>()->currentLevel = 1;
    managers->SetActive(true);
    GameObject* root = scene.CreateObject("OfflinePanel", nullptr, false);
    GameObject* window = scene.CreateObject("Window", &root->transform());
    root->AddComponent<OfflineRewardPanel>()->window = window;
    root->SetActive(true);
    test::TickFrames(scene, 2);
    EXPECT_FALSE(window->activeSelf());
    EXPECT_FALSE(root->GetComponent<OfflineRewardPanel>()->isShowing);
    root->GetComponent<OfflineRewardPanel>()->Claim();
    EXPECT_EQ(GameManager::instance->playerMoney, 0);
  }
}

TEST_F(OfflineRewardPanel_InAScene, AClaimCutShortByAKillIsPaidOnceAcrossTheRestart) {
  // A kill after `landed` of the claim's writes: later writes never reach the disk.
  for (int landed : {0, 1, 2}) {
    SCOPED_TRACE(::testing::Message() << landed << " of the claim's writes landed");
    const std::filesystem::path dir = dir_ / std::to_string(landed);
    std::filesystem::create_directories(dir);
    SetDataDirectoryOverride(dir);
    SaveAway(1, 20 * 60 + 30);
    StartLevel();
    ASSERT_TRUE(window_->activeInHierarchy());
    {
      ScopedWriteFailure killed(/*count=*/1000, /*skip=*/landed);
      claim_->Click();
      scene_.reset();
    }
    Prefs::Instance().Reload();
    StartLevel();
    if (window_->activeInHierarchy()) claim_->Click();
    EXPECT_EQ(game_->playerMoney, 60) << "paid once, whatever the kill cut";
    EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 60);
    EXPECT_EQ(game_->GetOffLineMoney(1), 0);
    scene_.reset();
  }
}

TEST(OfflineRewardPanel_Text, AwayTimeReadsInHoursAndMinutes) {
  EXPECT_EQ(OfflineRewardPanel::AwayText(-30), "0 min");
  EXPECT_EQ(OfflineRewardPanel::AwayText(59 * 60 + 59), "59 min");
  EXPECT_EQ(OfflineRewardPanel::AwayText(2 * 3600 + 5 * 60), "2 h 05 min");
}

}  // namespace
}  // namespace sweetshop
