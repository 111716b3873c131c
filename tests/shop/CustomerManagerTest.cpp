// The customer manager: registration of cabinet kinds and their stand positions, claims and
// returns, the carry capacity that grows with each cabinet, and the Escape dump.

#include "shop/CustomerManager.h"

#include "ShopTestScene.h"
#include "engine/ui/Input.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sweetshop {
namespace {

using CustomerManager_InAShop = test::ShopFloor;

TEST_F(CustomerManager_InAShop, RegistersEachKindOnceWithTheStandPositionsOfItsFirstCabinet) {
  CustomerManager* manager = AddCustomerManager();
  SalesCabinets* bread =
      AddCabinet("Bread", {-6, 0, 6}, ItemType::Bread, Shelfs::CroassantShelf, 4, 3);
  SalesCabinets* iceCream =
      AddCabinet("IceCream", {0, 0, 6}, ItemType::IceCream, Shelfs::IcecreamShelf, 4, 2);
  Seconds(0.2f);  // both register 0.1 s after their start
  EXPECT_EQ(manager->shelfsList,
            (std::vector<Shelfs>{Shelfs::CroassantShelf, Shelfs::IcecreamShelf}));
  // The cap is the sum of the registered stand positions, 3 for bread and 2 for ice cream;
  // counting the second bread cabinet below would make it 9.
  EXPECT_EQ(manager->maxCustomerNum, 5);

  SalesCabinets* secondBread =
      AddCabinet("Bread2", {6, 0, 6}, ItemType::Bread, Shelfs::CroassantShelf, 4, 4);
  Seconds(0.2f);
  EXPECT_EQ(manager->shelfsList.size(), 2u) << "a second cabinet of a kind adds nothing";
  EXPECT_EQ(manager->maxCustomerNum, 5);
  // Pointers are compared, not contents: the manager hands out the first cabinet's own list, so a
  // claim or return changes what that cabinet holds.
  EXPECT_EQ(manager->TargetsOf(Shelfs::CroassantShelf), &bread->customerList);
  EXPECT_EQ(manager->TargetsOf(Shelfs::IcecreamShelf), &iceCream->customerList);
  EXPECT_EQ(secondBread->customerList.size(), 4u);

  // Claims made through the manager are the cabinet's own list.
  const Ref<GameObject> stand = bread->customerList[1];
  manager->RemoveCustomerTarget(Shelfs::CroassantShelf, stand);
  EXPECT_EQ(bread->customerList.size(), 2u);
  manager->AddCustomerTarget(Shelfs::CroassantShelf, stand);
  EXPECT_EQ(bread->customerList.back(), stand) << "given back at the end";
}

TEST_F(CustomerManager_InAShop, ClaimingAnUnlistedPositionOrReturningAListedOneChangesNothing) {
  CustomerManager* manager = AddCustomerManager();
  SalesCabinets* bread =
      AddCabinet("Bread", {0, 0, 0}, ItemType::Bread, Shelfs::CroassantShelf, 2, 2);
  Seconds(0.2f);
  const MarkerList before = bread->customerList;
  // A second entry for the same position would let two customers claim it at once.
  manager->AddCustomerTarget(Shelfs::CroassantShelf, before[0]);
  manager->RemoveCustomerTarget(Shelfs::CroassantShelf, Marker("Elsewhere", {}));
  EXPECT_EQ(bread->customerList, before);
  // Kinds that never registered have no list and are left alone.
  manager->AddCustomerTarget(Shelfs::Pudding_Shelf, before[0]);
  manager->RemoveCustomerTarget(Shelfs::Pudding_Shelf, before[0]);
  // An unknown kind gives null, not an empty list, so callers have to test the pointer before
  // reading it.
  EXPECT_EQ(manager->TargetsOf(Shelfs::Pudding_Shelf), nullptr);
  EXPECT_EQ(bread->customerList, before);
}

TEST_F(CustomerManager_InAShop, TheListOfADestroyedCabinetReadsAsEmpty) {
  CustomerManager* manager = AddCustomerManager();
  SalesCabinets* bread =
      AddCabinet("Bread", {0, 0, 0}, ItemType::Bread, Shelfs::CroassantShelf, 2, 2);
  Seconds(0.2f);
  scene.Destroy(&bread->gameObject());
  // Gives the destruction time to finish before the manager is asked; by then the list that
  // belonged to the cabinet must no longer be reached.
  Seconds(0.05f);
  EXPECT_EQ(manager->TargetsOf(Shelfs::CroassantShelf), nullptr);
  manager->AddCustomerTarget(Shelfs::CroassantShelf, Marker("Stand", {}));  // no crash, no effect
  EXPECT_EQ(manager->TargetsOf(Shelfs::CroassantShelf), nullptr);
}

// The bound is compared before a step is added, so the result may pass it: from 4 with bound 5 and
// step 2, the first event gives 6 and later ones do nothing.
struct CapacityCase {
  int start, bound, step, events;
  int expected;
};

TEST_F(CustomerManager_InAShop, CarryCapacityGrowsByOneStepPerEventWhileBelowItsBound) {
  const CapacityCase cases[] = {
      {4, 5, 2, 1, 6},                   // one step may pass the bound
      {4, 5, 2, 3, 6},                   // and then stops
      {0, 3, 1, 5, 3}, {5, 5, 1, 2, 5},  // at the bound from the start
      {2, 0, 1, 1, 2},
  };
  CustomerManager* manager = AddCustomerManager();
  // The manager subscribes when it starts, so an event sent before this tick would be lost.
  Seconds(0.05f);  // listening from its start
  for (const CapacityCase& c : cases) {
    // One manager serves all cases, so its three fields are overwritten before the events are
    // sent.
    manager->custoemrMaxCount = c.start;
    manager->levelUpMax = c.bound;
    manager->levelUpIncrease = c.step;
    for (int i = 0; i < c.events; ++i)
      EventCenter::GetInstance().EventTrigger(EventTypes::CustomerCapticalLevelUp);
    EXPECT_EQ(manager->custoemrMaxCount, c.expected)
        << c.start << " up to " << c.bound << " by " << c.step << ", " << c.events << " events";
  }
}

TEST_F(CustomerManager_InAShop, EveryCabinetThatStartsGivesLaterCustomersOneMoreStepOfCapacity) {
  // Cabinets made before the manager still start after it, in the same start phase.
  AddCabinet("Bread", {-6, 0, 0}, ItemType::Bread, Shelfs::CroassantShelf, 2, 1);
  AddCabinet("IceCream", {0, 0, 0}, ItemType::IceCream, Shelfs::IcecreamShelf, 2, 1);
  CustomerManager* manager =
      AddCustomerManager(/*carry=*/2, /*levelUpMax=*/10, /*levelUpIncrease=*/3);
  Seconds(0.05f);
  // Two cabinets have started: 2 + 3 + 3 = 8. That is below 10, so the next one still adds 3 and
  // gives 11, and the fourth finds the bound passed and adds nothing.
  EXPECT_EQ(manager->custoemrMaxCount, 8);
  AddCabinet("Cake", {6, 0, 0}, ItemType::PinkCake, Shelfs::PinkCake_Shelf, 2, 1);
  Seconds(0.05f);
  EXPECT_EQ(manager->custoemrMaxCount, 11) << "the last step passes the bound of 10";
  AddCabinet("Cake2", {6, 0, 6}, ItemType::PinkCake, Shelfs::PinkCake_Shelf, 2, 1);
  Seconds(0.05f);
  EXPECT_EQ(manager->custoemrMaxCount, 11);
}

TEST_F(CustomerManager_InAShop, EscapeLogsTheFreeStandPositionsOfEachKindAndTheCustomerCap) {
  CustomerManager* manager = AddCustomerManager();
  SalesCabinets* bread =
      AddCabinet("Bread", {-6, 0, 0}, ItemType::Bread, Shelfs::CroassantShelf, 2, 2);
  SalesCabinets* iceCream =
      AddCabinet("IceCream", {0, 0, 0}, ItemType::IceCream, Shelfs::IcecreamShelf, 2, 1);
  Seconds(0.2f);
  // Claims the one ice cream position, so that kind prints no line at all, while the cap stays at
  // 2 + 1 = 3 because claims do not lower it.
  manager->RemoveCustomerTarget(Shelfs::IcecreamShelf, iceCream->customerList[0]);
  // Drops what was logged while the shop was built, since the comparison below expects nothing but
  // the dump.
  log.Clear();
  Input::Feed::KeyDown(Key::Escape);
  scene.Tick(kFrame);
  Input::Feed::KeyUp(Key::Escape);
  std::vector<std::string> lines;
  for (const auto& entry : log.entries())
    if (entry.level == LogLevel::Info) lines.push_back(entry.message);
  // Two lines per free position, the kind and then the position's name, and one closing line with
  // the cap, spelt as the manager logs it.
  const std::vector<std::string> expected = {"CroassantShelf", bread->customerList[0]->name(),
                                             "CroassantShelf", bread->customerList[1]->name(),
                                             "MaxCusotmerNum3"};
  EXPECT_EQ(lines, expected);
  scene.Tick(kFrame);
  EXPECT_EQ(log.Count(LogLevel::Info), static_cast<int>(expected.size())) << "once per press";
}

}  // namespace
}  // namespace sweetshop
