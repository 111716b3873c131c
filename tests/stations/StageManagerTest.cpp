/*
 * Drives the stage manager through its two jobs in a small shop built in code: finding a chair for
 * a customer and turning upgrade pads into advert offers. Tables are built first, listed by
 * UpdateTableList, and then asked for chairs through the manager, which hands back chair objects
 * the tables own. A purchase also brings the list up to date. The advert tests buy the first
 * counter, since upgrade pads stay hidden until then, and run frames until the manager's timer
 * makes an offer.
 */
#include "stations/StageManager.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/core/Random.h"
#include "shop/TableController.h"
#include "stations/StationTestWorld.h"

namespace sweetshop {
namespace {

using test::NodeParts;
using test::NodeSpec;

class StageManager_InAShop : public test::StationWorld {
 protected:
  void SetUp() override {
    StationWorld::SetUp();
    AddStageManager();
  }

  // The chairs are children of the table, stored in the order GetChair hands them out. The stage
  // manager is not told about the new table, so a test that draws through it calls UpdateTableList
  // afterwards.
  TableController* AddTable(const std::string& name, int seats, bool active = true) {
    GameObject* object = scene_.CreateObject(name, nullptr, active);
    auto* table = object->AddComponent<TableController>();
    table->maxCustomerNum = seats;
    for (int i = 0; i < seats; ++i) {
      table->chairsPos.emplace_back(
          scene_.CreateObject("Chair" + std::to_string(i), &object->transform()));
    }
    return table;
  }
  GameObject* Chair(TableController* table, int i) {
    return table->chairsPos[static_cast<std::size_t>(i)].Get();
  }
};

// The count of customers closes the table: with two seats the second GetChair brings customerNum
// to 2 and clears isAvailable. Clear undoes both, so the same chairs can be handed out again.
TEST_F(StageManager_InAShop, ATableHandsOutItsChairsInOrderAndClosesOnTheLast) {
  TableController* table = AddTable("Table", 2);
  Tick();
  EXPECT_EQ(table->GetChair(), Chair(table, 0));
  EXPECT_TRUE(table->isAvailable);
  EXPECT_EQ(table->GetChair(), Chair(table, 1));
  EXPECT_FALSE(table->isAvailable);
  EXPECT_EQ(table->customerNum, 2);
  table->Clear();
  EXPECT_TRUE(table->isAvailable);
  EXPECT_EQ(table->customerNum, 0);
}

TEST_F(StageManager_InAShop, ATableWithFewerChairsThanSeatsLogsAndHandsOutNone) {
  TableController* table = AddTable("Short", 1);
  // Three seats but one chair: the second request looks for index 1, counted from zero, finds
  // nothing and closes the table, although fewer than three customers sit there. Without the
  // closing, later customers would keep being sent to it.
  table->maxCustomerNum = 3;
  EXPECT_EQ(table->GetChair(), Chair(table, 0));
  EXPECT_EQ(table->GetChair(), nullptr);
  EXPECT_FALSE(table->isAvailable);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "has no chair 1"));
}

TEST_F(StageManager_InAShop, ATableThatHasBegunFillingIsFilledBeforeAnotherIsOpened) {
  TableController* empty = AddTable("Empty", 4);
  TableController* filling = AddTable("Filling", 4);
  // No frame has run since the tables were added, so the list is brought up to date by hand before
  // the first draw.
  stage_->UpdateTableList();
  // One customer taken directly from the table marks it as begun; the three draws through the
  // manager must then return its chairs 1, 2 and 3, although the empty table was added first.
  filling->GetChair();
  for (int i = 1; i < 4; ++i) EXPECT_EQ(stage_->GetChair(), Chair(filling, i));
  EXPECT_FALSE(filling->isAvailable);
  EXPECT_EQ(empty->customerNum, 0);
  EXPECT_NE(stage_->GetChair(), nullptr) << "then the empty one opens";
  EXPECT_EQ(empty->customerNum, 1);
}

// Two tables of one seat give two chairs, and the third request returns null, which callers have
// to expect as an ordinary answer.
TEST_F(StageManager_InAShop, NoChairWhenEveryTableIsFull) {
  AddTable("A", 1);
  AddTable("B", 1);
  stage_->UpdateTableList();
  EXPECT_NE(stage_->GetChair(), nullptr);
  EXPECT_NE(stage_->GetChair(), nullptr);
  EXPECT_EQ(stage_->GetChair(), nullptr);
}

TEST_F(StageManager_InAShop, EmptyTablesAreChosenWithEqualChances) {
  std::array<TableController*, 3> tables{AddTable("A", 2), AddTable("B", 2), AddTable("C", 2)};
  TableController* full = AddTable("Full", 1);
  // The single seat is taken, so this table is closed before the draws. The total below equals
  // kDraws only if none of the draws landed here or came back null.
  full->GetChair();
  stage_->UpdateTableList();
  // A fixed seed makes the draws repeatable. Of 3000 draws about 1000 should fall on each open
  // table; the bounds allow 871 to 1139.
  Random::SeedGlobal(1234);
  constexpr int kDraws = 3000;
  std::array<int, 3> chosen{};
  for (int draw = 0; draw < kDraws; ++draw) {
    GameObject* chair = stage_->GetChair();
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (chair == Chair(tables[i], 0)) ++chosen[i];
      // Emptying the tables after every draw keeps the choice among equals. Otherwise the table
      // just drawn would count as begun and win the next draw too.
      tables[i]->Clear();
    }
  }
  EXPECT_EQ(chosen[0] + chosen[1] + chosen[2], kDraws);
  for (int count : chosen) {
    EXPECT_GT(count, kDraws * 0.29);
    EXPECT_LT(count, kDraws * 0.38);
  }
}

TEST_F(StageManager_InAShop, TheTableListHoldsTablesOnActiveObjectsOnlyAndFollowsPurchases) {
  AddTable("Shown", 2);
  NodeParts table = AddNode({StageType::Table1, StageType::Table1, {40}});
  // The component sits on the level 1 object, which is inactive until the node is bought, so the
  // first listing leaves it out. AreaUnlock activates that object, and the list grows to two
  // without another UpdateTableList here.
  auto* hidden = table.levels[0]->AddComponent<TableController>();
  table.node->Init(0, 0, 0, 0);
  stage_->UpdateTableList();
  ASSERT_EQ(stage_->tables.size(), 1u);
  table.node->AreaUnlock();
  ASSERT_EQ(stage_->tables.size(), 2u);
  EXPECT_EQ(stage_->tables[1].Get(), hidden);
}

TEST_F(StageManager_InAShop, UpgradePadsWaitForTheFirstCounterNotTheSecond) {
  NodeParts second = AddNode({StageType::Counter_02, StageType::Counter_02, {5}});
  EXPECT_FALSE(stage_->IsUnlockCounter()) << "no first counter in the scene";
  NodeParts first = AddNode({StageType::Counter_01, StageType::Counter_01, {5}});
  // Init with level 1 makes a node count as bought without going through a purchase.
  second.node->Init(1, 0, 0, 0);
  EXPECT_FALSE(stage_->IsUnlockCounter());
  first.node->Init(1, 0, 0, 0);
  EXPECT_TRUE(stage_->IsUnlockCounter());
}

// Offers switched on with a two-second wait, so that a test needs few frames. The values are set
// after the base SetUp, which creates stage_.
class StageManager_AdvertOffer : public StageManager_InAShop {
 protected:
  void SetUp() override {
    StageManager_InAShop::SetUp();
    stage_->canShowAreaAds = true;
    stage_->maxAdsTime = 2.0f;
  }
  // A bought node whose upgrade pad sells the next level at `price`.
  NodeParts PricedPad(StageType type, std::int32_t price) {
    // Three prices with level 1 already bought: the pad asks the price at index 1, which is
    // `price`, and one more level remains after it.
    NodeParts parts = AddNode({type, type, {1, price, 1}});
    parts.node->Init(1, 0, 0, 0);
    return parts;
  }
};

TEST_F(StageManager_AdvertOffer,
       TheTwoDearestFreshPadsSwitchTheDearerFirstAndTheOtherAMomentLater) {
  AddNode({StageType::Counter_01, StageType::Counter_01, {1}}).node->Init(1, 0, 0, 0);
  NodeParts mid = PricedPad(StageType::Machine1, 500);
  NodeParts dear = PricedPad(StageType::Machine2, 800);
  NodeParts cheap = PricedPad(StageType::Machine3, 300);
  for (NodeParts* n : {&mid, &dear, &cheap}) n->node->RefreshArea();
  Tick();
  ASSERT_TRUE(dear.upgrade.shown());

  // Stops 0.1 s short of the two-second wait to show that nothing switches early; from there
  // single frames find the moment. The 3.0 limit ends the loop if the switch never comes, and the
  // check on elapsed then fails.
  test::TickSeconds(scene_, 1.9f);
  EXPECT_FALSE(dear.upgrade.area->isAdsUnlock);
  float elapsed = 1.9f;
  while (!dear.upgrade.area->isAdsUnlock && elapsed < 3.0f) {
    Tick();
    elapsed += 1.0f / 60.0f;
  }
  EXPECT_NEAR(elapsed, 2.0f, 0.03f);
  EXPECT_FALSE(mid.upgrade.area->isAdsUnlock);
  // The second pad is still unchanged 0.04 s after the first and has switched by 0.07 s, so the
  // two do not change in the same frame.
  test::TickSeconds(scene_, 0.04f);
  EXPECT_FALSE(mid.upgrade.area->isAdsUnlock);
  test::TickSeconds(scene_, 0.03f);
  EXPECT_TRUE(mid.upgrade.area->isAdsUnlock);
  EXPECT_FALSE(cheap.upgrade.area->isAdsUnlock);
  EXPECT_EQ(stage_->adsTimer < 0.2f, true) << "the next offer is counted from this one";
}

TEST_F(StageManager_AdvertOffer, APartlyPaidPadOrASingleLevelNodeIsNeverOffered) {
  AddNode({StageType::Counter_01, StageType::Counter_01, {1}}).node->Init(1, 0, 0, 0);
  NodeParts paid = PricedPad(StageType::Machine1, 900);
  // One coin of the 900 is enough to rule this pad out, although it has the highest price. The 700
  // node has no upgrade pad at all, which leaves the pad at 100.
  paid.node->spentMoney = 1;
  NodeParts single = AddNode({StageType::Machine2, StageType::Machine2, {700}});
  single.node->Init(0, 0, 0, 0);
  NodeParts fresh = PricedPad(StageType::Machine3, 100);
  Tick();
  // Called directly, so the test does not depend on the timer. The ten frames after it, about 0.17
  // s, outlast the short delay between a first and a second offer.
  stage_->FindAndSetAdsUnlockArea();
  Tick(10);
  EXPECT_FALSE(paid.upgrade.area->isAdsUnlock);
  EXPECT_FALSE(single.unlock.area->isAdsUnlock);
  EXPECT_TRUE(fresh.upgrade.area->isAdsUnlock) << "alone, it is the dearest";
}

TEST_F(StageManager_AdvertOffer, NoOfferIsMadeWhileOffersAreOff) {
  stage_->canShowAreaAds = false;
  AddNode({StageType::Counter_01, StageType::Counter_01, {1}}).node->Init(1, 0, 0, 0);
  NodeParts pad = PricedPad(StageType::Machine1, 500);
  // Five times the wait passes, and the timer still reads zero: time spent with offers off is not
  // saved up towards a later offer.
  test::TickSeconds(scene_, 10.0f);
  EXPECT_FALSE(pad.upgrade.area->isAdsUnlock);
  EXPECT_FLOAT_EQ(stage_->adsTimer, 0.0f);
}

}  // namespace
}  // namespace sweetshop
