/*
 * Drives the upgrade panel through a small shop world and checks labels, buttons, station levels,
 * money and the save file after presses. A test adds its stations, sets their levels with Init,
 * builds the panel rows and then starts the world, in that order, because the start loads a save
 * taken from the stations as they stand. Presses arrive in two ways: Click on a button reference,
 * which needs no open panel, or pointer events through Input, which need the button to be active
 * on screen. Rows are reached by index in the order given to Build. Many checks follow a press
 * without a tick between, so they also demand that the change is immediate.
 */
#include "stations/UIManager.h"

#include <gtest/gtest.h>

#include "engine/ui/Input.h"
#include "goods/CarryItemCtrl.h"
#include "player/PlayerController.h"
#include "state/SaveData.h"
#include "stations/StationTestWorld.h"
#include "stations/UpgradePanelBuilder.h"

namespace sweetshop {
namespace {

using test::NodeParts;
using test::NodeSpec;

class UIManager_InAShop : public test::StationWorld {
 protected:
  void SetUp() override {
    StationWorld::SetUp();
    AddStageManager();
    AddGameManager(1);
  }
  void TearDown() override {
    // Input state is static and outlives the scene, so a pointer left down or moved here would
    // reach the next test.
    Input::Reset();
    StationWorld::TearDown();
  }

  // A bought machine with the given step prices.
  NodeParts Machine(StageType type, std::vector<std::int32_t> speed,
                    std::vector<std::int32_t> capacity) {
    // The node comes back with level 0, so its row is locked. A test that wants it bought calls
    // Init(1, speed level, capacity level, 0) before StartWith.
    NodeSpec spec{type, type, {10}};
    spec.speedPrices = std::move(speed);
    spec.capacityPrices = std::move(capacity);
    return AddNode(spec);
  }

  // Call this before StartWith, whose tick is the first frame the panel takes part in. The
  // position of a spec in `rows` is the index of its row in stateUpInfos.
  UIManager* Build(std::vector<UpgradeRowSpec> rows) {
    ui_ = BuildUpgradeUI(scene_, rows);
    return ui_;
  }

  // Saves `money` and every station's levels as the test has set them, then starts
  // everything: the game manager loads them as at a real start.
  void StartWith(std::int32_t money) {
    SaveData data;
    data.playerMoney = money;
    // Loading replaces the levels on the nodes, so the save has to carry what Init set. A save
    // without these nodes would not describe the stations the test prepared.
    std::vector<SaveNode> nodes;
    for (const StageNode* node : scene_.FindObjectsOfType<StageNode>()) {
      nodes.push_back(SaveNode{node->stageType, node->currentLevel, node->currentSpeedLevel,
                               node->currentCapacityLevel, node->spentMoney});
    }
    data.level1.saveNodes = std::move(nodes);
    SaveData::WriteSaveData(data);
    Tick();
  }

  // Finds active objects only, so text in a closed panel or an unselected tab gives nullptr. Open
  // the panel and the tab before using the result.
  Text* TextAt(std::string_view path) {
    GameObject* object = scene_.Find(path);
    return object != nullptr ? object->GetComponent<Text>() : nullptr;
  }
  // Reads the button's own flag and not that of its parents, so a button can count as shown while
  // the panel around it is closed. This lets tests check rows without opening anything.
  bool Shown(const Ref<Button>& button) const { return button->gameObject().activeSelf(); }

  // Presses and releases the pointer over a button through the input path, as a player does.
  void ClickThroughInput(const std::string& path) {
    GameObject* object = scene_.Find(path);
    // Fails for a button in a closed panel, since the scene search skips inactive objects. The
    // assertion leaves this helper only; the calling test runs on.
    ASSERT_NE(object, nullptr) << path;
    const glm::vec2 centre = object->GetComponent<Button>()->WorldRect().center();
    // The tick between press and release puts them in separate frames, and both use the centre
    // measured before the press, so a layout change in between does not move the release.
    Input::Feed::PointerDown(centre);
    Tick();
    Input::Feed::PointerUp(centre);
    Tick();
  }

  // Not owned here. Null until Build has run.
  UIManager* ui_ = nullptr;
};

// The label trails the loaded value: after one tick the game holds 1234 while the label still
// reads 0. TickSeconds turns 0.06 s into 4 frames (0.06 * 60 + 0.5 = 4.1, cut to 4), within which
// the label must catch up.
TEST_F(UIManager_InAShop, TheMoneyLabelShowsTheLoadedMoneyAFewFramesAfterStart) {
  SaveData data;
  data.playerMoney = 1234;
  SaveData::WriteSaveData(data);
  Build({});
  Tick();
  EXPECT_EQ(game_->playerMoney, 1234);
  EXPECT_EQ(ui_->moneyTxt->text, "0");
  test::TickSeconds(scene_, 0.06f);
  EXPECT_EQ(ui_->moneyTxt->text, "1234");
  EXPECT_EQ(scene_.Find("UI/MoneyLabel/Text")->GetComponent<Text>(), ui_->moneyTxt.Get());
}

// The current level is the index of the next price: level 0 costs 100, level 1 costs 200. Holding
// exactly 100 is enough and leaves 0, so the second press, at 200, is refused.
TEST_F(UIManager_InAShop, PayingForAStepWithExactlyItsPriceLeavesZeroShownAtOnce) {
  NodeParts machine = Machine(StageType::Machine1, {100, 200}, {50});
  machine.node->Init(1, 0, 0, 0);
  Build({{"Machine1", "Oven", machine.node, UpgradeTab::Machine}});
  StartWith(100);
  ui_->InitializeLevelUp();
  const StateUpInfo& row = ui_->stateUpInfos[0];
  EXPECT_EQ(row.speedNeedMoney->text, "100");
  EXPECT_EQ(row.speedLevel->text, "Lv.0");
  EXPECT_TRUE(Shown(row.speedUpBtn));
  EXPECT_FALSE(Shown(row.speedAdsBtn));

  // No tick follows the press, so money, label, row and save file must all have changed by the
  // time Click returns.
  row.speedUpBtn->Click();
  EXPECT_EQ(game_->playerMoney, 0);
  EXPECT_EQ(ui_->moneyTxt->text, "0");
  EXPECT_EQ(machine.node->currentSpeedLevel, 1);
  EXPECT_EQ(row.speedLevel->text, "Lv.1");
  EXPECT_EQ(row.speedNeedMoney->text, "200");
  const SaveData saved = SaveData::ReadSaveData();
  EXPECT_EQ(saved.playerMoney, 0);
  // The list is optional in the save; stopping here keeps the next line from reading an absent
  // value.
  ASSERT_TRUE(saved.level1.saveNodes.has_value());
  EXPECT_EQ((*saved.level1.saveNodes)[0].speedLevel, 1);

  row.speedUpBtn->Click();
  EXPECT_EQ(machine.node->currentSpeedLevel, 1) << "too little money: nothing happens";
}

// Prices of 0 and below both count as free. Two advert presses go past 0 and -5 to level 2, where
// the next price is 30, so the paid button takes over. The 7 held stays untouched throughout.
TEST_F(UIManager_InAShop, AFreeStepOffersTheAdvertButtonWhichGrantsItWithoutMoney) {
  NodeParts machine = Machine(StageType::Machine1, {0, -5, 30}, {});
  machine.node->Init(1, 0, 0, 0);
  Build({{"Machine1", "Oven", machine.node, UpgradeTab::Machine}});
  StartWith(7);
  ui_->InitializeLevelUp();
  const StateUpInfo& row = ui_->stateUpInfos[0];
  EXPECT_TRUE(Shown(row.speedAdsBtn));
  EXPECT_FALSE(Shown(row.speedUpBtn));
  row.speedAdsBtn->Click();
  row.speedAdsBtn->Click();
  EXPECT_EQ(machine.node->currentSpeedLevel, 2);
  EXPECT_EQ(game_->playerMoney, 7);
  EXPECT_TRUE(Shown(row.speedUpBtn));
  EXPECT_EQ(row.speedNeedMoney->text, "30");
}

// Plain subtraction of a price of -500 would turn 3 into 503. The step is still granted, but the
// money must stay at 3.
TEST_F(UIManager_InAShop, ThePaidButtonOfAFreeStepNeverPaysThePlayer) {
  NodeParts machine = Machine(StageType::Machine1, {-500, 10}, {});
  machine.node->Init(1, 0, 0, 0);
  Build({{"Machine1", "Oven", machine.node, UpgradeTab::Machine}});
  StartWith(3);
  ui_->UsedMoneySpeedLevelUp(machine.node);  // the button is hidden; a direct call still may come
  EXPECT_EQ(machine.node->currentSpeedLevel, 1);
  EXPECT_EQ(game_->playerMoney, 3);
}

// A list is at its end when the level equals its length. With one price of 10, the first press
// gives level 1 and leaves 990; the empty capacity list is at its end at level 0.
TEST_F(UIManager_InAShop, AStepAtTheEndOfItsListShowsMaxAndNoButtonAndCannotBeRaised) {
  NodeParts machine = Machine(StageType::Machine1, {10}, {});
  machine.node->Init(1, 0, 0, 0);
  Build({{"Machine1", "Oven", machine.node, UpgradeTab::Machine}});
  StartWith(1000);
  const StateUpInfo& row = ui_->stateUpInfos[0];
  row.speedUpBtn->Click();
  EXPECT_EQ(machine.node->currentSpeedLevel, 1);
  EXPECT_EQ(row.speedNeedMoney->text, "MAX");
  EXPECT_FALSE(Shown(row.speedUpBtn));
  EXPECT_FALSE(Shown(row.speedAdsBtn));
  EXPECT_EQ(row.capticalNeedMoney->text, "MAX")
      << "an empty capacity list is at its end from the start";
  EXPECT_FALSE(Shown(row.capticalUpBtn));
  EXPECT_FALSE(Shown(row.capticalAdsBtn));

  // Click is called on hidden buttons on purpose: the limit must hold in the handlers and not rest
  // on the buttons being out of sight. There is no price left to look up at these levels.
  for (const Ref<Button>& button :
       {row.speedUpBtn, row.speedAdsBtn, row.capticalUpBtn, row.capticalAdsBtn}) {
    button->Click();
  }
  EXPECT_EQ(machine.node->currentSpeedLevel, 1);
  EXPECT_EQ(machine.node->currentCapacityLevel, 0);
  EXPECT_EQ(game_->playerMoney, 990);
}

// Both stations have the same prices, so a press that reached the wrong one would show in its
// levels and not in the money. Two steps of 10 take 100 to 80.
TEST_F(UIManager_InAShop, ARowActsOnItsOwnStationOnly) {
  NodeParts oven = Machine(StageType::Machine1, {10, 10}, {10, 10});
  NodeParts freezer = Machine(StageType::Machine2, {10, 10}, {10, 10});
  oven.node->Init(1, 0, 0, 0);
  freezer.node->Init(1, 0, 0, 0);
  Build({{"Machine1", "Oven", oven.node, UpgradeTab::Machine},
         {"Machine2", "Freezer", freezer.node, UpgradeTab::Machine}});
  StartWith(100);
  ui_->stateUpInfos[0].capticalUpBtn->Click();
  ui_->stateUpInfos[0].speedUpBtn->Click();
  EXPECT_EQ(oven.node->currentSpeedLevel, 1);
  EXPECT_EQ(oven.node->currentCapacityLevel, 1);
  EXPECT_EQ(freezer.node->currentSpeedLevel, 0);
  EXPECT_EQ(freezer.node->currentCapacityLevel, 0);
  EXPECT_EQ(game_->playerMoney, 80);
}

TEST_F(UIManager_InAShop, ARowCoversItsStationWhileItIsNotBought) {
  NodeParts machine = Machine(StageType::Machine1, {10}, {10});
  machine.node->Init(0, 0, 0, 0);
  Build({{"Machine1", "Oven", machine.node, UpgradeTab::Machine}});
  StartWith(0);
  ui_->InitializeLevelUp();
  EXPECT_TRUE(ui_->stateUpInfos[0].lockPanel->activeSelf());
  // Buys the station directly, with no pad or payment, so the lock can be checked before and after
  // on the same row.
  machine.node->AreaUnlock();
  ui_->InitializeLevelUp();
  EXPECT_FALSE(ui_->stateUpInfos[0].lockPanel->activeSelf());
}

// The first opening must show loaded values with no earlier refresh by the test. Speed level 2
// picks the third price, 30; capacity level 1 picks the second, 0, which is free and so brings up
// the advert button. The freezer was never given a level, so it stays locked and shows no buttons
// although it has prices.
TEST_F(UIManager_InAShop, AtTheFirstOpeningEveryRowShowsItsStationAsLoaded) {
  NodeParts oven = Machine(StageType::Machine1, {10, 20, 30}, {40, 0});
  NodeParts freezer = Machine(StageType::Machine2, {15}, {25});
  oven.node->Init(1, 2, 1, 0);  // bought, speed level 2, capacity level 1
  Build({{"Machine1", "Oven", oven.node, UpgradeTab::Machine},
         {"Machine2", "Freezer", freezer.node, UpgradeTab::Machine}});
  StartWith(100);
  ClickThroughInput("UI/OpenButton");
  ASSERT_TRUE(ui_->mainPanel->activeSelf());

  const StateUpInfo& bought = ui_->stateUpInfos[0];
  EXPECT_FALSE(bought.lockPanel->activeSelf());
  EXPECT_EQ(bought.speedLevel->text, "Lv.2");
  EXPECT_EQ(bought.speedNeedMoney->text, "30");
  EXPECT_TRUE(Shown(bought.speedUpBtn));
  EXPECT_EQ(bought.capticalLevel->text, "Lv.1");
  EXPECT_TRUE(Shown(bought.capticalAdsBtn)) << "its next capacity step costs 0";
  EXPECT_FALSE(Shown(bought.capticalUpBtn));

  const StateUpInfo& locked = ui_->stateUpInfos[1];
  EXPECT_TRUE(locked.lockPanel->activeSelf());
  for (const Ref<Button>& button :
       {locked.speedUpBtn, locked.speedAdsBtn, locked.capticalUpBtn, locked.capticalAdsBtn}) {
    EXPECT_FALSE(Shown(button)) << button->gameObject().name() << ": nothing to press";
  }
  EXPECT_EQ(ui_->moneyTxt->text, "100");
}

// Buying on the pad must refresh the row by itself: the test neither calls InitializeLevelUp nor
// opens the panel between the two lock checks.
TEST_F(UIManager_InAShop, AStationBoughtOnItsPadUnlocksItsRowAtOnce) {
  NodeSpec spec{StageType::Machine1, StageType::Machine1, {10}};
  spec.speedPrices = {20};
  spec.capacityPrices = {30};
  NodeParts machine = AddNode(spec);
  Build({{"Machine1", "Oven", machine.node, UpgradeTab::Machine}});
  AddPlayer();
  StartWith(50);
  // Gives the pad time to appear before the player steps on it; the assertion below confirms that
  // it did.
  test::TickSeconds(scene_, 0.1f);
  const StateUpInfo& row = ui_->stateUpInfos[0];
  EXPECT_TRUE(row.lockPanel->activeSelf()) << "not bought yet";
  ASSERT_TRUE(machine.unlock.shown());

  StandOn(*machine.unlock.area);
  // Half a second on the pad is enough here to pay the price and raise the station to level 1.
  test::TickSeconds(scene_, 0.5f);
  ASSERT_EQ(machine.node->currentLevel, 1);
  EXPECT_FALSE(row.lockPanel->activeSelf());
  EXPECT_EQ(row.speedLevel->text, "Lv.0");
  EXPECT_EQ(row.speedNeedMoney->text, "20");
  EXPECT_EQ(row.capticalNeedMoney->text, "30");
  EXPECT_TRUE(Shown(row.speedUpBtn));
  EXPECT_TRUE(Shown(row.capticalUpBtn));
}

// Neither station is given a level, so both are locked. The 1000 held would cover the 150 and the
// other steps cost nothing, which leaves the missing purchase as the one reason to refuse.
TEST_F(UIManager_InAShop, AStationNotBoughtRefusesEveryStepPaidOrFreeAndKeepsTheMoney) {
  NodeParts paid = Machine(StageType::Machine1, {150}, {150});
  NodeParts free = Machine(StageType::Machine2, {0}, {0});
  Build({{"Machine1", "Oven", paid.node, UpgradeTab::Machine},
         {"Machine2", "Freezer", free.node, UpgradeTab::Machine}});
  StartWith(1000);
  // Every button of both rows, as a press that reached it would.
  for (const StateUpInfo& row : ui_->stateUpInfos) {
    for (const Ref<Button>& button :
         {row.speedUpBtn, row.speedAdsBtn, row.capticalUpBtn, row.capticalAdsBtn}) {
      button->Click();
    }
  }
  for (const NodeParts* machine : {&paid, &free}) {
    EXPECT_EQ(machine->node->currentSpeedLevel, 0) << EnumName(machine->node->stageType);
    EXPECT_EQ(machine->node->currentCapacityLevel, 0) << EnumName(machine->node->stageType);
  }
  EXPECT_EQ(game_->playerMoney, 1000);
  // The file still holds what StartWith wrote.
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 1000);
}

// This row has no station; the offline flag sends it to offlineUpInfo instead of stateUpInfos. Its
// level indexes offlineLevel, so level 0 costs 300 and level 1 costs 800. One step takes 1000 to
// 700 and lifts the rate from 3 to 13 and the cap from 70 to 670.
TEST_F(UIManager_InAShop, TheAwayEarningsRowRaisesRateAndCapForItsPrice) {
  UpgradeRowSpec offline{"Offline", "Away pay", nullptr, UpgradeTab::Staff};
  offline.offline = true;
  Build({offline});
  ui_->offlineLevel = {StateLevel{1, 300}, StateLevel{2, 800}};
  StartWith(1000);
  ClickThroughInput("UI/OpenButton");
  const OfflineUpInfo& row = ui_->offlineUpInfo;
  EXPECT_FALSE(row.lockPanel->activeSelf());
  EXPECT_EQ(row.level->text, "Lv.0");
  EXPECT_EQ(row.earnings->text, "3/min, max 70");
  EXPECT_EQ(row.needMoney->text, "300");

  ClickThroughInput("UI/UpgradePanel/StaffPanel/Row_Offline/UpBtn");
  EXPECT_EQ(game_->playerMoney, 700);
  EXPECT_EQ(ui_->moneyTxt->text, "700");
  EXPECT_EQ(game_->GetOffLineMoneyRatio(1), 13);
  EXPECT_EQ(game_->GetOffLineMoneyMax(1), 670);
  EXPECT_EQ(row.level->text, "Lv.1");
  EXPECT_EQ(row.earnings->text, "13/min, max 670");
  EXPECT_EQ(row.needMoney->text, "800");
  const SaveData saved = SaveData::ReadSaveData();
  EXPECT_EQ(saved.level1.offlineMoneyLevel, 1);
  EXPECT_EQ(saved.playerMoney, 700);

  row.upBtn->Click();
  EXPECT_EQ(game_->GetOffLineMoneyLevel(1), 1) << "800 is more than the 700 held";
  EXPECT_EQ(game_->playerMoney, 700);
  // Sets the money to exactly the next price, so the step succeeds, leaves 0 and reaches the end
  // of the two-entry list.
  game_->playerMoney = 800;
  row.upBtn->Click();
  EXPECT_EQ(game_->GetOffLineMoneyLevel(1), 2);
  EXPECT_EQ(game_->playerMoney, 0);
  EXPECT_EQ(row.needMoney->text, "MAX");
  EXPECT_FALSE(Shown(row.upBtn));
  row.upBtn->Click();
  EXPECT_EQ(game_->GetOffLineMoneyLevel(1), 2) << "at the end of its list";
}

TEST_F(UIManager_InAShop, TheAwayEarningsRowIsCoveredWhereTheLevelKeepsNoOfflineEarnings) {
  // Set before the start, so the panel first fills its rows with level 7 in force.
  game_->currentLevel = 7;
  UpgradeRowSpec offline{"Offline", "Away pay", nullptr, UpgradeTab::Staff};
  offline.offline = true;
  Build({offline});
  ui_->offlineLevel = {StateLevel{1, 300}};
  StartWith(1000);
  ClickThroughInput("UI/OpenButton");
  EXPECT_TRUE(ui_->offlineUpInfo.lockPanel->activeSelf());
  // Bypasses the covered row. The money would cover the 300, so the refusal must come from the
  // level having no such earnings.
  ui_->UsedMoneyOffLineLevelUp();
  EXPECT_EQ(game_->playerMoney, 1000);
}

TEST_F(UIManager_InAShop, ThePlayerRowRaisesThePlayersLevelsFreeAndTheyApplyAtOnce) {
  // Built inactive because hooks can run inside AddComponent on an active object. This way
  // isPlayer and speed are set before the components wake.
  GameObject* hero = scene_.CreateObject("Player", nullptr, false);
  hero->SetTag("Player");
  auto* carry = hero->AddComponent<CarryItemCtrl>();
  carry->isPlayer = true;
  auto* player = hero->AddComponent<PlayerController>();
  player->speed = 5.0f;
  hero->SetActive(true);
  Build({{"Player", "You", nullptr, UpgradeTab::Staff}});
  StartWith(50);
  // Taken after the start, so the comparison is with the values at level 0.
  const float speedBefore = player->playerSpeed;
  const std::int32_t capacityBefore = carry->MaxCount;
  const StateUpInfo& row = ui_->stateUpInfos[0];

  row.speedUpBtn->Click();
  EXPECT_EQ(game_->playerMoveSpeedLevel, 1);
  // One speed level multiplies the starting speed by 1.1, with no tick needed.
  EXPECT_FLOAT_EQ(player->playerSpeed, speedBefore * 1.1f);
  // Both capacity buttons raise the player's level, advert or paid, so the pair gives level 2
  // without touching the 50 held.
  row.capticalAdsBtn->Click();
  row.capticalUpBtn->Click();
  EXPECT_EQ(game_->playerCapacityLevel, 2);
  EXPECT_GT(carry->MaxCount, capacityBefore);
  EXPECT_EQ(game_->playerMoney, 50) << "free of charge";
  EXPECT_EQ(row.speedLevel->text, "Lv.1");
  EXPECT_EQ(row.capticalLevel->text, "Lv.2");

  const SaveData saved = SaveData::ReadSaveData();
  EXPECT_EQ(saved.playerMoveSpeedLevel, 1);
  EXPECT_EQ(saved.playerCapacityLevel, 2);
}

// isMove is off while the panel is open and on again after it closes. Presses go through Input, so
// this also shows that the panel's own buttons still respond while the player is stopped.
TEST_F(UIManager_InAShop, OpeningThePanelStopsThePlayerAndTheTabsShowOneAtATime) {
  auto* player = scene_.CreateObject("Player")->AddComponent<PlayerController>();
  Build({});
  StartWith(0);
  ClickThroughInput("UI/OpenButton");
  EXPECT_TRUE(ui_->mainPanel->activeSelf());
  EXPECT_FALSE(player->isMove);

  ClickThroughInput("UI/UpgradePanel/ItemTab");
  EXPECT_TRUE(ui_->itemPanel->activeSelf());
  EXPECT_FALSE(ui_->staffPanel->activeSelf());
  EXPECT_FALSE(ui_->machinePanel->activeSelf());

  ClickThroughInput("UI/UpgradePanel/CloseButton");
  EXPECT_FALSE(ui_->mainPanel->activeSelf());
  EXPECT_TRUE(player->isMove);
}

TEST_F(UIManager_InAShop, TheTabShownHasItsButtonMarked) {
  Build({});
  StartWith(0);
  auto colour = [](const Ref<Button>& button) {
    return button->gameObject().GetComponent<Image>()->color;
  };
  // If the two colours were equal, the checks below would pass whichever tab was marked.
  ASSERT_NE(ui_->tabColor, ui_->selectedTabColor);
  EXPECT_EQ(colour(ui_->staffBtn), ui_->selectedTabColor) << "the tab shown at first";
  EXPECT_EQ(colour(ui_->machineBtn), ui_->tabColor);

  ClickThroughInput("UI/OpenButton");
  ClickThroughInput("UI/UpgradePanel/MachineTab");
  EXPECT_EQ(colour(ui_->machineBtn), ui_->selectedTabColor);
  EXPECT_EQ(colour(ui_->staffBtn), ui_->tabColor);
  EXPECT_EQ(colour(ui_->itemBtn), ui_->tabColor);
}

// The first text of a spec becomes the object name, as in Row_Machine1, and the second the visible
// title. Other code can find parts by these paths, so renaming one breaks the lookup here.
TEST_F(UIManager_InAShop, RowsHaveStableNamesAndTheirButtonsWorkThroughTheInputPath) {
  NodeParts machine = Machine(StageType::Machine1, {25}, {});
  machine.node->Init(1, 0, 0, 0);
  Build({{"Player", "You", nullptr, UpgradeTab::Staff},
         {"Machine1", "Oven", machine.node, UpgradeTab::Machine}});
  StartWith(100);
  const std::string row = "UI/UpgradePanel/MachinePanel/Row_Machine1/";
  // Hidden parts too: the panel is closed and the advert buttons are off.
  for (const char* part :
       {"Title", "SpeedLevel", "SpeedNeedMoney", "SpeedUpBtn", "SpeedAdsBtn", "CapticalLevel",
        "CapticalNeedMoney", "CapticalUpBtn", "CapticalAdsBtn", "LockPanel"}) {
    // Transform search also sees inactive children, unlike the scene search below. It starts at
    // the UI object, so the path has no leading "UI/".
    EXPECT_NE(ui_->transform().Find(std::string("UpgradePanel/MachinePanel/Row_Machine1/") + part),
              nullptr)
        << part;
  }
  EXPECT_NE(ui_->transform().Find("UpgradePanel/StaffPanel/Row_Player"), nullptr);
  EXPECT_EQ(scene_.Find(row + "Title"), nullptr) << "closed: not found among active objects";

  ClickThroughInput("UI/OpenButton");
  ClickThroughInput("UI/UpgradePanel/MachineTab");
  EXPECT_EQ(TextAt(row + "Title")->text, "Oven");
  // The one speed step costs 25, leaving 75 of 100, and the list is then at its end.
  ClickThroughInput(row + "SpeedUpBtn");
  EXPECT_EQ(machine.node->currentSpeedLevel, 1);
  EXPECT_EQ(game_->playerMoney, 75);
  EXPECT_EQ(TextAt(row + "SpeedNeedMoney")->text, "MAX");
}

// 5 becomes 1005 in the game, the label and the file, all without a tick.
TEST_F(UIManager_InAShop, DebugAddMoneyAddsAThousandAndWritesTheFile) {
  Build({});
  StartWith(5);
  ui_->DebugAddMoney();
  EXPECT_EQ(game_->playerMoney, 1005);
  EXPECT_EQ(ui_->moneyTxt->text, "1005");
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 1005);
}

}  // namespace
}  // namespace sweetshop
