/*
 * Follows a station node from its saved levels through its purchases: the price it asks, which of
 * its two pads is up, which level objects are active and what a station component on them hears.
 * Init sets the levels, RefreshArea brings the pads in line with them, and AreaUnlock buys the
 * next level and refreshes the other nodes through the stage manager, which the fixture must
 * therefore add first. A node at level n asks the price at index n of its level list.
 */
#include "stations/StageNode.h"

#include <gtest/gtest.h>

#include "state/SaveData.h"
#include "stations/StationTestWorld.h"

namespace sweetshop {
namespace {

using test::NodeParts;
using test::NodeSpec;
using Journal = std::vector<std::string>;

class StageNode_InAShop : public test::StationWorld {
 protected:
  void SetUp() override {
    StationWorld::SetUp();
    AddStageManager();
  }
  // What the game manager does at start, without the save file.
  void StartAll(std::initializer_list<NodeParts*> nodes) {
    // Every node gets its levels before the first pad is refreshed, because a refresh depends on
    // whether other nodes have been bought. In one loop, an early node would be judged against
    // later ones that are not yet set up.
    for (NodeParts* n : nodes) n->node->Init(0, 0, 0, 0);
    for (NodeParts* n : nodes) n->node->RefreshArea();
  }
};

// With one price AddNode builds no upgrade pad, so upgrade.object stays null and the node has to
// cope with that at each refresh. After the purchase nothing is left to sell and currentMoney
// drops to 0.
TEST_F(StageNode_InAShop, ASingleLevelNodeNeverShowsAnUpgradePadAndCostsNothingOnceBought) {
  NodeParts counter = AddNode({StageType::Counter_01, StageType::Counter_01, {50}});
  StartAll({&counter});
  EXPECT_TRUE(counter.unlock.shown()) << "its own prerequisite: shown from the start";
  EXPECT_EQ(counter.node->currentMoney, 50);
  EXPECT_EQ(counter.unlock.label->text, "50");

  counter.node->AreaUnlock();
  EXPECT_EQ(counter.node->currentLevel, 1);
  EXPECT_EQ(counter.node->currentMoney, 0);
  EXPECT_FALSE(counter.unlock.shown());
  EXPECT_EQ(counter.upgrade.object, nullptr);
  EXPECT_TRUE(counter.levels[0]->activeSelf());
}

// A chain of three: counter, machine, table. Buying the counter shows the machine's pad but not
// the table's, as a pad looks at its direct prerequisite.
TEST_F(StageNode_InAShop, APadWaitsForItsPrerequisiteAndShowsWhenThatIsBought) {
  NodeParts counter = AddNode({StageType::Counter_01, StageType::Counter_01, {50}});
  NodeParts machine = AddNode({StageType::Machine1, StageType::Counter_01, {80}});
  NodeParts table = AddNode({StageType::Table1, StageType::Machine1, {120}});
  StartAll({&counter, &machine, &table});
  EXPECT_FALSE(machine.unlock.shown());
  EXPECT_FALSE(table.unlock.shown());

  counter.node->AreaUnlock();  // refreshes every node through the stage manager
  EXPECT_TRUE(machine.unlock.shown());
  EXPECT_FALSE(table.unlock.shown());
  EXPECT_EQ(machine.unlock.label->text, "80");

  machine.node->AreaUnlock();
  EXPECT_TRUE(table.unlock.shown());
}

TEST_F(StageNode_InAShop, APrerequisiteCarriedByTwoNodesIsMetByEither) {
  NodeParts first = AddNode({StageType::Machine1, StageType::Machine1, {10}});
  NodeParts second = AddNode({StageType::Machine1, StageType::Machine1, {10}});
  NodeParts later = AddNode({StageType::Table1, StageType::Machine1, {10}});
  StartAll({&first, &second, &later});
  EXPECT_FALSE(later.unlock.shown());
  // The first Machine1 node stays unbought; one bought node of the required type is enough.
  second.node->AreaUnlock();
  EXPECT_TRUE(later.unlock.shown());
}

TEST_F(StageNode_InAShop, UpgradePadsAppearAllAtOnceWhenTheFirstCounterIsBought) {
  NodeParts counter = AddNode({StageType::Counter_01, StageType::Counter_01, {50}});
  NodeParts machine = AddNode({StageType::Machine1, StageType::Machine1, {10, 200, 300}});
  NodeParts cabinet = AddNode({StageType::SalesCabinets1, StageType::SalesCabinets1, {10, 400}});
  StartAll({&counter, &machine, &cabinet});
  // Both nodes reach level 1 while the counter is unbought. They are owned, yet their next prices
  // stay out of sight until the counter's own purchase refreshes them.
  machine.node->AreaUnlock();
  cabinet.node->AreaUnlock();
  EXPECT_FALSE(machine.upgrade.shown()) << "no upgrade pad before the counter is bought";
  EXPECT_FALSE(cabinet.upgrade.shown());

  counter.node->AreaUnlock();
  EXPECT_TRUE(machine.upgrade.shown());
  EXPECT_TRUE(cabinet.upgrade.shown());
  EXPECT_EQ(machine.upgrade.label->text, "200");
  EXPECT_EQ(cabinet.upgrade.label->text, "400");

  // From level 1, two purchases at 200 and 300 reach level 3, the length of the price list.
  machine.node->AreaUnlock();
  machine.node->AreaUnlock();
  EXPECT_EQ(machine.node->currentLevel, 3);
  EXPECT_FALSE(machine.upgrade.shown()) << "the highest level hides both pads";
  EXPECT_FALSE(machine.unlock.shown());
  EXPECT_EQ(machine.node->currentMoney, 0);
}

TEST_F(StageNode_InAShop, ANegativePriceMakesTheStepAdvertOnlyAtEveryRefresh) {
  NodeParts counter = AddNode({StageType::Counter_01, StageType::Counter_01, {50}});
  // After the first purchase the next price is -5, which the node holds as -1: a negative price
  // marks the step as advert-only, and its size is not kept.
  NodeParts machine = AddNode({StageType::Machine1, StageType::Machine1, {10, -5, 300}});
  StartAll({&counter, &machine});
  counter.node->AreaUnlock();
  machine.node->AreaUnlock();
  EXPECT_EQ(machine.node->currentMoney, -1);
  EXPECT_TRUE(machine.upgrade.shown());
  EXPECT_TRUE(machine.upgrade.area->isAdsUnlock);
  EXPECT_TRUE(machine.upgrade.advertVisual->activeSelf());
  EXPECT_FALSE(machine.upgrade.moneyVisual->activeSelf());

  // Ending advert mode on the pad lasts until the next refresh, which reads the negative price
  // again.
  machine.upgrade.area->EndAdsUnlock();
  machine.node->RefreshArea();
  EXPECT_TRUE(machine.upgrade.area->isAdsUnlock) << "a refresh puts it back into advert mode";
}

TEST_F(StageNode_InAShop, InitTakesThePadPriceFromTheLevelListAloneNotFromTheUpgradeLists) {
  NodeSpec spec{StageType::Machine1, StageType::Machine1, {10, 200}};
  // These lists set the highest speed and capacity levels by their length, 2 and 1. The -3 among
  // them must not turn the pad into an advert pad.
  spec.speedPrices = {7, -3};
  spec.capacityPrices = {9};
  NodeParts machine = AddNode(spec);
  machine.node->Init(1, 0, 0, 0);
  EXPECT_EQ(machine.node->currentMoney, 200);
  EXPECT_EQ(machine.node->maxSpeedLevel, 2);
  EXPECT_EQ(machine.node->maxCapticalLevel, 1);
  // Back at level 0 the price is the one at index 0, which is 10; the speed level of 1 does not
  // shift the index. Init may be called again on the same node.
  machine.node->Init(0, 1, 0, 0);
  EXPECT_EQ(machine.node->currentMoney, 10);
}

TEST_F(StageNode_InAShop, InitWithSavedLevelsLeavesExactlyThoseLevelObjectsActive) {
  NodeParts machine = AddNode({StageType::Machine1, StageType::Machine1, {10, 20, 30}});
  machine.node->Init(0, 0, 0, 0);
  for (GameObject* level : machine.levels) EXPECT_FALSE(level->activeSelf());
  // The arguments are level, speed level, capacity level and money already spent. Level 2
  // activates the first two objects and asks the third price, 30, which stays whole: the 15
  // already paid is held apart in spentMoney. Capacity 3 is kept although this node has no
  // capacity list.
  machine.node->Init(2, 1, 3, 15);
  EXPECT_TRUE(machine.levels[0]->activeSelf());
  EXPECT_TRUE(machine.levels[1]->activeSelf());
  EXPECT_FALSE(machine.levels[2]->activeSelf());
  EXPECT_TRUE(machine.node->isUnlock);
  EXPECT_EQ(machine.node->currentMoney, 30);
  EXPECT_EQ(machine.node->spentMoney, 15);
  EXPECT_EQ(machine.node->currentSpeedLevel, 1);
  EXPECT_EQ(machine.node->currentCapacityLevel, 3);
}

TEST_F(StageNode_InAShop, ALevelAboveTheHighestIsLoggedActivatesNothingAndStillCountsAsBought) {
  NodeParts machine = AddNode({StageType::Machine1, StageType::Machine1, {10, 20}});
  // Level 5 of 2 is not cut down to 2: not even the first two objects become active, and neither
  // pad is up.
  machine.node->Init(5, 0, 0, 0);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "解锁错误，解锁时当前等级不能大于最大等级,且不能为0"));
  EXPECT_TRUE(machine.node->isUnlock);
  for (GameObject* level : machine.levels) EXPECT_FALSE(level->activeSelf());
  EXPECT_FALSE(machine.unlock.shown());
  EXPECT_FALSE(machine.upgrade.shown());
}

TEST_F(StageNode_InAShop, NegativeSavedValuesAreLoggedAndReadAsZero) {
  NodeParts machine = AddNode({StageType::Machine1, StageType::Machine1, {10, 20}});
  // Each of the four negative values gives its own warning, and level 0 then leads to the first
  // price.
  machine.node->Init(-1, -2, -3, -4);
  EXPECT_EQ(machine.node->currentLevel, 0);
  EXPECT_EQ(machine.node->currentSpeedLevel, 0);
  EXPECT_EQ(machine.node->currentCapacityLevel, 0);
  EXPECT_EQ(machine.node->spentMoney, 0);
  EXPECT_EQ(machine.node->currentMoney, 10);
  EXPECT_EQ(log_.Count(LogLevel::Warning), 4);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "the level of the saved Machine1 is -1; using 0"));
}

TEST_F(StageNode_InAShop, AStationComponentHearsItsLevelsInOrderAndLevelUpTwiceWhenBought) {
  Journal journal;
  NodeParts machine = AddNode({StageType::Machine1, StageType::Machine1, {10, 20}}, &journal);
  // Nothing reaches the journal yet, because the recording component is on an inactive level
  // object. The purchase activates it, and it then receives the saved values, capacity 3 before
  // speed 2.
  machine.node->Init(0, 2, 3, 0);
  machine.node->AreaUnlock();
  EXPECT_EQ(journal, (Journal{"LevelUp 1", "CapticalLevelUp 3", "SpeedLevelUp 2", "LevelUp 1"}))
      << "once through Set as its object appears, once from the purchase";

  journal.clear();
  // The calls raise the saved levels by one, speed from 2 to 3 and capacity from 3 to 4, and
  // report the new values.
  machine.node->SpeedLevelUp();
  machine.node->CapticalLevelUp();
  EXPECT_EQ(journal, (Journal{"SpeedLevelUp 3", "CapticalLevelUp 4"}));
}

TEST_F(StageNode_InAShop, EveryPurchaseIsWrittenAtOnceTheFirstOneToo) {
  AddGameManager(1);
  NodeParts machine = AddNode({StageType::Machine1, StageType::Machine1, {10, 20, 30}});
  Tick();  // the game manager starts: the file exists from here on
  for (int level = 1; level <= 2; ++level) {
    // No frame runs between the purchase and the read, so the write has to happen inside
    // AreaUnlock. The loop covers the unlock and an upgrade, expecting saved levels 1 and 2.
    machine.node->AreaUnlock();
    const SaveData data = SaveData::ReadSaveData();
    ASSERT_TRUE(data.level1.saveNodes.has_value());
    ASSERT_EQ(data.level1.saveNodes->size(), 1u);
    EXPECT_EQ((*data.level1.saveNodes)[0].level, level) << "a purchase lost if the game stops now";
  }
}

}  // namespace
}  // namespace sweetshop
