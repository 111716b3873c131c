// The autopilot in a small shop built in code: it takes the starting money, buys the pad it can
// pay for and an upgrade through the panel's buttons, steps off a pad that appeared under it to
// pay, throws carried trash away, takes an offline offer from the screen and buys away
// earnings once no station is left to save for. All of it through the pointer: the money it
// ends with is what it collected minus what the game charged.

#include "pilot/Autopilot.h"

#include "PilotTestWorld.h"
#include "framework/GameTypes.h"
#include "goods/ItemTypes.h"
#include "goods/TrashBox.h"
#include "shop/MoneyArea.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "stations/Area.h"
#include "stations/OfflineRewardPanel.h"
#include "stations/StageManager.h"
#include "stations/StageNode.h"
#include "stations/UIManager.h"
#include "stations/UpgradePanelBuilder.h"

#include <gtest/gtest.h>

#include <tuple>

namespace sweetshop {
namespace {

constexpr glm::vec3 kPadAt{4.0f, 0.0f, 0.0f};
constexpr glm::vec3 kPileAt{-4.0f, 0.0f, 4.0f};

class Autopilot_InAShop : public test::PilotWorld {
 protected:
  // The shop: a game manager, one station with a pad and a panel row, a money pile, the player.
  // With `nextPadPrice`, a second station's pad appears once the first is bought.
  void Build(glm::vec3 playerAt, std::int32_t pileMoney, std::vector<std::int32_t> speedPrices,
             std::int32_t nextPadPrice = 0) {
    AddFloor();
    scene.BeginActivationBatch();
    GameObject* managers = scene.CreateObject("GameManager");
    game = managers->AddComponent<GameManager>();
    game->currentLevel = 1;
    managers->AddComponent<StageManager>();

    GameObject* station = scene.CreateObject("Counter_01");
    node = station->AddComponent<StageNode>();
    node->stageType = StageType::Counter_01;
    node->preType = StageType::Counter_01;
    GameObject* level = scene.CreateObject("Level1", &station->transform(), false);
    node->nodeLevels.push_back(NodeLevel{1, 60, level});
    for (std::int32_t price : speedPrices) node->speedLevel.push_back(StateLevel{0, price});
    GameObject* padObject = AddBox("Pad", kPadAt + glm::vec3(0.0f, 0.4f, 0.0f), {2.0f, 0.8f, 2.0f},
                                   NavigationRole::None, true, &station->transform());
    padObject->SetActive(false);
    pad = padObject->AddComponent<Area>();
    pad->stageNode = node;
    node->area = padObject;

    if (nextPadPrice > 0) {
      GameObject* next = scene.CreateObject("Machine1");
      nextNode = next->AddComponent<StageNode>();
      nextNode->stageType = StageType::Machine1;
      nextNode->preType = StageType::Counter_01;
      GameObject* nextLevel = scene.CreateObject("Level1", &next->transform(), false);
      nextNode->nodeLevels.push_back(NodeLevel{1, nextPadPrice, nextLevel});
      GameObject* nextPad = AddBox("Pad", {4.0f, 0.4f, 6.0f}, {2.0f, 0.8f, 2.0f},
                                   NavigationRole::None, true, &next->transform());
      nextPad->SetActive(false);
      nextPad->AddComponent<Area>()->stageNode = nextNode;
      nextNode->area = nextPad;
    }
    if (pileMoney > 0) {
      GameObject* place = scene.CreateObject("StartMoney");
      GameObject* pileObject =
          AddBox("Pile", kPileAt + glm::vec3(0.0f, 0.25f, 0.0f), {2.0f, 0.5f, 2.0f},
                 NavigationRole::None, true, &place->transform());
      pile = pileObject->AddComponent<MoneyArea>();
      pile->startMoneyCount = pileMoney;
    }
    const UpgradeRowSpec rows[] = {{"You", "You", nullptr, UpgradeTab::Staff},
                                   {"Counter", "Counter", node, UpgradeTab::Machine},
                                   {"Offline", "Away pay", nullptr, UpgradeTab::Staff, true}};
    BuildUpgradeUI(scene, rows);
    AddJoystick();
    player = AddPlayer(playerAt);
    scene.EndActivationBatch();
    BuildNavigation();
    pilot = AttachAutopilot(scene, 7);
  }

  void Run(double seconds) {
    const double until = scene.clock().time + seconds;
    while (scene.clock().time < until) Tick();
  }

  // What the game charged and paid out must explain the money exactly.
  void ExpectMoneyAccountedFor(std::int32_t startMoney = 0) {
    const GameStats& stats = GameStats::Current();
    EXPECT_EQ(game->playerMoney, startMoney + stats.moneyEarned - stats.moneySpent);
  }

  GameManager* game = nullptr;
  StageNode* node = nullptr;
  StageNode* nextNode = nullptr;
  Area* pad = nullptr;
  MoneyArea* pile = nullptr;
  PlayerController* player = nullptr;
  Autopilot* pilot = nullptr;
};

TEST_F(Autopilot_InAShop, TakesTheStartingMoneyThenBuysThePadAndAnUpgradeThroughTheInput) {
  Build({0.0f, 0.0f, -6.0f}, 100, {30});
  Run(30.0);
  EXPECT_EQ(pile->moneyCount, 0) << "the pile was walked onto";
  EXPECT_EQ(node->currentLevel, 1) << "the pad was paid";
  EXPECT_EQ(node->currentSpeedLevel, 1) << "the panel's paid step was bought";
  EXPECT_EQ(game->playerCapacityLevel, 1) << "one free player step, not a flood of them";
  EXPECT_EQ(game->playerMoney, 100 - 60 - 30);
  ExpectMoneyAccountedFor();
  ASSERT_EQ(GameStats::Current().stationsBought.size(), 1u);
  EXPECT_EQ(GameStats::Current().stationsBought[0].stageType, StageType::Counter_01);
  EXPECT_EQ(pilot->counters().padsBought, 1);
  EXPECT_GE(pilot->counters().upgradesBought, 2);
  EXPECT_GT(pilot->counters().taps, 4) << "open, tab, steps and close were tapped";
  EXPECT_FALSE(UIManager::instance->mainPanel->activeSelf()) << "the panel was closed again";
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// Saving up for the next station: the panel steps bought while its pad is in sight may take,
// all together, only about a third of its price, however many of them are cheap enough alone.
TEST_F(Autopilot_InAShop, SpendsOnlyASlightShareOfTheNextPadsPriceOnUpgrades) {
  Build({0.0f, 0.0f, -6.0f}, 560, {100, 100, 100, 100, 100}, 1000);
  Run(40.0);
  ASSERT_EQ(node->currentLevel, 1);
  EXPECT_EQ(nextNode->currentLevel, 0) << "too dear";
  EXPECT_EQ(node->currentSpeedLevel, 3) << "3 x 100 fit in 35 % of 1000, a fourth would not";
  EXPECT_EQ(game->playerMoney, 560 - 60 - 300);
  ExpectMoneyAccountedFor();
}

// Away earnings pay only at a later start: they wait until no station is left to save for.
TEST_F(Autopilot_InAShop, BuysAwayEarningsOnlyOnceNoPadIsLeftToSaveFor) {
  Build({0.0f, 0.0f, -6.0f}, 560, {}, 1000);
  UIManager::instance->offlineLevel = {StateLevel{1, 100}};
  Run(30.0);
  ASSERT_EQ(node->currentLevel, 1);
  EXPECT_EQ(game->GetOffLineMoneyLevel(1), 0) << "the next pad is in sight";
  game->AddMoney(1000);
  Run(40.0);
  ASSERT_EQ(nextNode->currentLevel, 1);
  EXPECT_EQ(game->GetOffLineMoneyLevel(1), 1) << "nothing left to save for";
  EXPECT_EQ(game->playerMoney, 1560 - 60 - 1000 - 100);
  ExpectMoneyAccountedFor();
}

TEST_F(Autopilot_InAShop, LeavesAPadThatAppearedUnderItAndComesBackToPay) {
  // The money is in the save file; the player starts on the pad, which therefore never saw it
  // come in.
  SaveData data;
  data.playerMoney = 80;
  SaveData::WriteSaveData(data);
  Build(kPadAt, 0, {});
  Run(15.0);
  EXPECT_EQ(node->currentLevel, 1);
  EXPECT_EQ(game->playerMoney, 20);
  ExpectMoneyAccountedFor(80);
}

TEST_F(Autopilot_InAShop, FinishesAPadPaidInFullWhoseLevelWasNotSaved) {
  // The game quit between the last payment and the level it bought: the price is paid.
  SaveData data;
  data.playerMoney = 5;
  data.level1.levelId = 1;
  data.level1.saveNodes = std::vector<SaveNode>{SaveNode{StageType::Counter_01, 0, 0, 0, 60}};
  SaveData::WriteSaveData(data);
  Build({0.0f, 0.0f, -6.0f}, 0, {});
  Run(10.0);
  EXPECT_EQ(node->currentLevel, 1);
  EXPECT_EQ(game->playerMoney, 5) << "nothing more was charged";
}

TEST_F(Autopilot_InAShop, LeavesTooDearAPadAlone) {
  Build({0.0f, 0.0f, -6.0f}, 40, {});
  Run(20.0);
  EXPECT_EQ(pile->moneyCount, 0);
  EXPECT_EQ(node->currentLevel, 0);
  EXPECT_EQ(node->spentMoney, 0) << "nothing paid into a price it cannot reach";
  EXPECT_EQ(game->playerMoney, 40);
}

TEST_F(Autopilot_InAShop, ThrowsCarriedTrashIntoTheTrashBox) {
  Build({0.0f, 0.0f, -6.0f}, 0, {});
  GameObject* box =
      AddBox("TrashBox", {-6.0f, 0.5f, -6.0f}, {1.2f, 1.0f, 1.2f}, NavigationRole::None, true);
  box->SetTag("TrashBox");
  box->AddComponent<TrashBox>()->transhBoxType = TranshBoxType::OnlyTrash;
  GameObject* trash = scene.CreateObject("Trash");
  trash->AddComponent<ItemTypes>()->itemType = ItemType::Trash;
  CarryItemCtrl* carry = player->carryItemCtrl.Get();
  carry->IntoList(trash);
  ASSERT_EQ(carry->carryCount, 1);
  Run(8.0);
  EXPECT_EQ(carry->carryCount, 0);
  EXPECT_TRUE(carry->carryList.empty());
}

TEST_F(Autopilot_InAShop, ThrowsGoodsNoShelfHasRoomForIntoTheBinThatTakesEverything) {
  // Cakes with no shelf anywhere: the pilot holds them for a while (a shelf may yet empty),
  // then walks them to the bin that takes any good; the bin that takes only trash will not do.
  Build({0.0f, 0.0f, -6.0f}, 0, {});
  for (const auto& [name, at, kind] :
       {std::tuple{"OnlyTrashBox", glm::vec3(-2.0f, 0.5f, -6.0f), TranshBoxType::OnlyTrash},
        std::tuple{"AllItemBox", glm::vec3(-8.0f, 0.5f, -6.0f), TranshBoxType::AllItem}}) {
    GameObject* box = AddBox(name, at, {1.2f, 1.0f, 1.2f}, NavigationRole::None, true);
    box->SetTag("TrashBox");
    box->AddComponent<TrashBox>()->transhBoxType = kind;
  }
  CarryItemCtrl* carry = player->carryItemCtrl.Get();
  for (int i = 0; i < 2; ++i) {
    GameObject* cake = scene.CreateObject("Cake");
    cake->AddComponent<ItemTypes>()->itemType = ItemType::Cake;
    carry->IntoList(cake);
  }
  Run(10.0);
  EXPECT_EQ(carry->carryCount, 2) << "goods are kept a while before they are thrown away";
  Run(40.0);
  EXPECT_EQ(carry->carryCount, 0);
  EXPECT_TRUE(carry->carryList.empty());
}

TEST_F(Autopilot_InAShop, TapsTheOfflineOfferAndTakesTheMoney) {
  // An hour away on a level that has been played: the offer is 70 (level 1's cap at level 0).
  SaveData data;
  data.level1.levelId = 1;
  data.level1.saveNodes = std::vector<SaveNode>{};
  data.level1.offlineTime = 3600;
  SaveData::WriteSaveData(data);

  GameObject* root = scene.CreateObject("OfflinePanel", nullptr, false);
  auto* offer = root->AddComponent<OfflineRewardPanel>();
  GameObject* window = scene.CreateObject("Window", &root->transform());
  int clicks = 0;
  Button* claim = AddButton("Claim", Rect{{540.0f, 400.0f}, {200.0f, 60.0f}}, &clicks);
  claim->transform().SetParent(&window->transform(), true);
  offer->window = window;
  offer->claimButton = claim;
  root->SetActive(true);
  Build({0.0f, 0.0f, -6.0f}, 0, {});
  Tick(2);
  ASSERT_TRUE(offer->isShowing);
  Run(3.0);
  EXPECT_FALSE(offer->isShowing);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(GameStats::Current().moneyEarned, 70);
  ExpectMoneyAccountedFor();  // (it went on to buy the pad with it)
  EXPECT_EQ(game->GetLevelOffLineTime(1), 0);
}

}  // namespace
}  // namespace sweetshop
