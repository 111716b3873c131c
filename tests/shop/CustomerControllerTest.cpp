// The customer on a real navigation mesh: its wish draw and visit, the walk to the queue,
// waiting when there is nothing to wish for or no place to go, the 0.5 s before arrival
// counts, sitting down at a table and unloading, the bubble, and leaving.

#include "shop/CustomerController.h"

#include "ShopTestScene.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <set>

namespace sweetshop {
namespace {

constexpr glm::vec3 kBreadAt{-5.0f, 0.0f, 5.0f};
constexpr glm::vec3 kCounterAt{5.0f, 0.0f, 5.0f};
constexpr glm::vec3 kSpawn{0.0f, 0.0f, -10.0f};
constexpr glm::vec3 kTableAt{-4.0f, 0.0f, -4.0f};

// The constructor makes just the floor and the customer template. A test then calls Build, or puts
// its own shop together, before it uses the manager, cabinet or counter, which are null until
// then.
class CustomerController_InAShop : public test::ShopFloor {
 protected:
  CustomerController_InAShop() {
    AddFloor();
    customerTemplate = CustomerTemplate();
  }
  // The counter spawns only when a test asks (Newcomer), unless `spawning`.
  void Build(int carry = 5, int queue = 3, bool spawning = false) {
    manager = AddCustomerManager(carry);
    bread = AddCabinet("Bread", kBreadAt, ItemType::Bread, Shelfs::CroassantShelf, 12, 3);
    counter = AddCounter(customerTemplate, kCounterAt, queue, kSpawn);
    // A cabinet registers with the manager 0.1 s after its start, so 0.2 s makes the bread kind
    // known before the first customer draws a wish.
    Seconds(0.2f);
    // Stops the counter's timed spawns, so customers come just when a test makes them and queue
    // places stay predictable.
    if (!spawning) counter->CancelInvoke("CreatCustomer");
  }
  // A customer made by the counter, as its spawn invocation makes one.
  CustomerController* Newcomer() {
    const int before = counter->currentCustomerNum;
    counter->CreatCustomer();
    EXPECT_EQ(counter->currentCustomerNum, before + 1);
    return scene.FindObjectsOfType<CustomerController>().back();
  }
  static bool Shows(const Ref<GameObject>& icon) { return icon && icon->activeSelf(); }
  // Being a child of the goal does not mean arrival: a customer is attached to its stand or queue
  // place while it still walks, so the two flags are asked instead.
  static bool Arrived(const CustomerController& c) { return c.canCarry && !c.isWalk; }
  GameObject& QueuePlace(int i) { return *counter->customerList[static_cast<std::size_t>(i)]; }

  GameObject* customerTemplate = nullptr;
  CustomerManager* manager = nullptr;
  SalesCabinets* bread = nullptr;
  CounterController* counter = nullptr;
};

TEST_F(CustomerController_InAShop, WithOneKindACustomerVisitsItsCabinetOnceAndThenQueues) {
  Build();
  Stock(*bread, 9);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    CustomerController* customer = Newcomer();
    // Walking to the cabinet.
    ASSERT_TRUE(customer->target);
    // Kept as a reference now, because the customer gives this position up later and the test
    // still has to find it back in the cabinet's list.
    GameObject& stand = *customer->target;
    EXPECT_TRUE(IsChildOf(customer->gameObject(), stand));
    EXPECT_EQ(customer->targetType, Shelfs::CroassantShelf);
    EXPECT_FALSE(customer->isFinish);
    EXPECT_FALSE(customer->canCarry);
    EXPECT_TRUE(Shows(customer->isGoToGetItem));
    const int wanted = customer->leftNeedNum;
    EXPECT_GE(wanted, 1);
    EXPECT_LE(wanted, 5);
    EXPECT_EQ(customer->needNumTxt->text, std::to_string(wanted));
    EXPECT_EQ(customer->needItemImage->sprite, "Icon_Croassant");
    EXPECT_TRUE(customer->anim->GetBool("Move"));
    // Claiming takes the position out of the cabinet's list, so a second customer cannot pick it
    // while this one walks there.
    EXPECT_EQ(std::count(bread->customerList.begin(), bread->customerList.end(), customer->target),
              0)
        << "its stand position is claimed";

    // Shopping, then straight to the queue: the only kind is the one just bought.
    ASSERT_GT(
        TickUntil([&] { return IsChildOf(customer->gameObject(), QueuePlace(round)); }, 20.0f),
        0.0f);
    EXPECT_EQ(customer->carryItem->carryCount, wanted);
    EXPECT_TRUE(customer->isFinish);
    EXPECT_TRUE(Shows(customer->isGoToCounter));
    EXPECT_FALSE(Shows(customer->isGoToGetItem));
    EXPECT_EQ(
        std::count(bread->customerList.begin(), bread->customerList.end(), Ref<GameObject>(&stand)),
        1)
        << "the stand position is free again";
    ASSERT_GT(TickUntil([&] { return Arrived(*customer); }, 20.0f), 0.0f);
    EXPECT_LT(
        FlatDistance(customer->transform().position(), QueuePlace(round).transform().position()),
        0.3f);
    EXPECT_FALSE(customer->anim->GetBool("Move"));
    // The message is logged when the stack has no room left. The capacity is 5, so a wish of 5
    // gives it and a wish of 1 to 4 does not.
    EXPECT_EQ(log.Contains(LogLevel::Info, "物品满到柜台"), wanted == 5);
    // Without this, the message of a round that wished for 5 would still be found in the next one.
    log.Clear();
    Stock(*bread, wanted);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The room left is capacity minus carried, and a wish lies between 1 and that room: 5 with 3
// carried leaves 2, so the draws are 1 or 2.
struct WishCase {
  int capacity, carried;
  std::set<int> possible;  // empty: no draw, the old wish stays
};

TEST_F(CustomerController_InAShop, WantsBetweenOneAndTheRoomLeftInItsStack) {
  Build();
  const WishCase cases[] = {
      {5, 0, {1, 2, 3, 4, 5}}, {5, 3, {1, 2}}, {5, 4, {1}}, {5, 5, {}}, {1, 0, {1}}};
  for (const WishCase& c : cases) {
    CustomerController* customer = SpawnCustomer(*customerTemplate, kSpawn);
    customer->carryItem->MaxCount = c.capacity;
    for (int i = 0; i < c.carried; ++i) Load(*customer->carryItem, {ItemType::Cake});
    std::set<int> seen;
    // 200 draws make a gap practically impossible: with five equally likely values, one given
    // value stays unseen with a chance of 0.8 to the power 200, about 4e-20.
    for (int draw = 0; draw < 200; ++draw) {
      // 99 lies outside each case's range, so finding it afterwards means that RandomItem left the
      // wish alone, as it must when the stack is full.
      customer->leftNeedNum = 99;
      customer->RandomItem();
      seen.insert(customer->leftNeedNum);
    }
    EXPECT_EQ(seen, c.possible.empty() ? std::set<int>{99} : c.possible)
        << c.carried << " of " << c.capacity << " carried";
    scene.Destroy(&customer->gameObject());
  }
}

TEST_F(CustomerController_InAShop, ACustomerWhoseStackFillsSaysSoAndQueues) {
  Build();
  Stock(*bread, 9);
  CustomerController* customer = SpawnCustomer(*customerTemplate, kSpawn, counter);
  Load(*customer->carryItem, {ItemType::Cake, ItemType::Cake, ItemType::Cake});
  customer->GoToSalesCabinets();
  ASSERT_TRUE(customer->target);
  customer->leftNeedNum = 2;  // exactly the room left
  ASSERT_GT(TickUntil([&] { return customer->isFinish; }, 20.0f), 0.0f);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "物品满到柜台"));
  EXPECT_TRUE(IsChildOf(customer->gameObject(), QueuePlace(0)));
}

TEST_F(CustomerController_InAShop, WithNothingToWishForACustomerWaitsAndSetsOutOnceACabinetOpens) {
  // Build is not used because it adds a cabinet. The customer cap is passed in because it
  // otherwise comes from the stand positions of registered cabinets, and there are none yet.
  manager = AddCustomerManager(5, 0, 0, /*maxCustomers=*/5);
  counter = AddCounter(customerTemplate, kCounterAt, 3, kSpawn);
  Seconds(0.1f);
  counter->CancelInvoke("CreatCustomer");
  CustomerController* customer = Newcomer();
  Seconds(3.0f);
  EXPECT_FALSE(customer->target);
  EXPECT_TRUE(IsChildOf(customer->gameObject(), *counter->creatPos))
      << "it stays where it was made";
  bread = AddCabinet("Bread", kBreadAt, ItemType::Bread, Shelfs::CroassantShelf, 12, 3);
  const float took = TickUntil([&] { return static_cast<bool>(customer->target); }, 3.0f);
  ASSERT_GT(took, 0.0f);
  // The worst case adds up the 0.1 s until the cabinet registers, one full retry delay if an
  // attempt has just failed, and 0.05 s for frame steps.
  EXPECT_LE(took, 0.1f + CustomerController::kRetryDelay + 0.05f)
      << "it tries again about once a second";
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(CustomerController_InAShop, ACustomerWhoseKindHasNoEmptyStandPositionWaitsForOne) {
  Build();
  // One stand position, still listed but with someone standing on it.
  while (bread->customerList.size() > 1) bread->customerList.pop_back();
  ASSERT_EQ(bread->customerList[0]->name(), "Stand0");
  // A stand position counts as occupied when it has a child, even if the list still offers it; the
  // marker is made a child of Stand0 for that reason.
  GameObject* lingering = Marker("Lingering", bread->customerList[0]->transform().position(),
                                 &bread->customerList[0]->transform());
  CustomerController* customer = Newcomer();
  Seconds(2.5f);
  EXPECT_FALSE(customer->target);
  scene.Destroy(lingering);
  ASSERT_GT(TickUntil([&] { return static_cast<bool>(customer->target); }, 2.0f), 0.0f);
  EXPECT_EQ(customer->target->name(), "Stand0");
}

TEST_F(CustomerController_InAShop, ACustomerFindingTheQueueFullWaitsAtTheCabinetUntilAPlaceFrees) {
  Build(/*carry=*/5, /*queue=*/1);
  Stock(*bread, 9);
  CustomerController* first = Newcomer();
  first->leftNeedNum = 1;
  // Both conditions are needed: Arrived alone also holds while the customer stands at the cabinet.
  ASSERT_GT(
      TickUntil([&] { return Arrived(*first) && IsChildOf(first->gameObject(), QueuePlace(0)); },
                20.0f),
      0.0f);
  CustomerController* second = Newcomer();
  second->leftNeedNum = 1;
  ASSERT_GT(TickUntil([&] { return second->isFinish; }, 20.0f), 0.0f);
  Seconds(3.0f);
  EXPECT_TRUE(Shows(second->isGoToCounter));
  EXPECT_FALSE(IsChildOf(second->gameObject(), QueuePlace(0)));
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  counter->FinishOrder();  // the first is served and leaves
  ASSERT_GT(TickUntil([&] { return IsChildOf(second->gameObject(), QueuePlace(0)); }, 2.0f), 0.0f);
  ASSERT_GT(TickUntil([&] { return Arrived(*second); }, 20.0f), 0.0f);
}

TEST_F(CustomerController_InAShop, ArrivalCountsOnlyHalfASecondAfterAWalkBegins) {
  Build();
  CustomerController* customer = SpawnCustomer(*customerTemplate, kSpawn, counter);
  Seconds(0.2f);
  // The goal is where the customer already stands, so the distance is zero from the first frame
  // and just the start delay can hold arrival back.
  GameObject* here = Marker("Here", customer->transform().position());
  customer->SetNav(here);
  const double began = scene.clock().time;
  double arrivedAt = -1.0;
  TickUntil([&] { return customer->canCarry; }, 2.0f, kFrame,
            [&] {
              if (customer->canCarry) arrivedAt = scene.clock().time;
            });
  ASSERT_GT(arrivedAt, 0.0);
  EXPECT_GE(arrivedAt - began, CustomerController::kStartWalkDelay - 1e-4);
  // Two frames of slack, because the delayed call and the arrival check both act on frame
  // boundaries, possibly one after the other.
  EXPECT_LE(arrivedAt - began, CustomerController::kStartWalkDelay + 2 * kFrame);
  EXPECT_FALSE(customer->isWalk);

  // The arming call outlives a customer destroyed before it fires.
  CustomerController* doomed =
      SpawnCustomer(*customerTemplate, kSpawn + glm::vec3(2, 0, 0), counter);
  doomed->SetNav(here);
  scene.Destroy(&doomed->gameObject());
  Seconds(1.0f);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(CustomerController_InAShop, AtItsChairACustomerTurnsSitsAndPutsItsGoodsOnTheTableTopFirst) {
  Build();
  TableController* table = AddTable(kTableAt, 2);
  Seconds(0.1f);
  CustomerController* customer =
      SpawnCustomer(*customerTemplate, kTableAt + glm::vec3(-3.0f, 0.0f, -3.0f), counter);
  Load(*customer->carryItem, {ItemType::Bread, ItemType::Cake, ItemType::IceCream});
  Seconds(0.6f);
  // Copied before unloading empties the stack. Loading order is bottom to top, so index 2 holds
  // the ice cream that must come off first.
  std::vector<Ref<GameObject>> carried(customer->carryItem->carryList.begin(),
                                       customer->carryItem->carryList.end());
  GameObject* chair = table->GetChair();
  customer->MoveToTable(chair);
  EXPECT_TRUE(Shows(customer->isGoToTable));
  EXPECT_EQ(customer->tableController.Get(), table);
  EXPECT_TRUE(IsChildOf(customer->gameObject(), *chair));

  double arrived = -1.0, sat = -1.0;
  std::vector<double> puts;
  std::size_t onTable = 0;
  double signalled = -1.0;
  TickUntil([&] { return table->customerOnSeat == 1; }, 20.0f, kFrame,
            [&] {
              const double now = scene.clock().time;
              if (arrived < 0.0 && !customer->isToTable) arrived = now;
              if (sat < 0.0 && customer->anim->GetBool("Sit")) sat = now;
              // One time is noted per frame in which the table's stack grew, so the three entries
              // expected later also prove that goods are put down one at a time.
              if (table->foodStack.size() > onTable) {
                onTable = table->foodStack.size();
                puts.push_back(now);
              }
              if (table->customerOnSeat == 1) signalled = now;
            });
  ASSERT_GT(arrived, 0.0);
  ASSERT_GT(sat, 0.0);
  EXPECT_FALSE(customer->popPanel->activeSelf()) << "the bubble is hidden at the chair";
  EXPECT_GE(sat - arrived, CustomerController::kTurnSeconds - 1e-4);
  EXPECT_LE(sat - arrived, CustomerController::kTurnSeconds + kFrame + 1e-4)
      << "the first frame after 0.5 s";
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped; 1 means equal facing.
  const float facing =
      std::abs(glm::dot(customer->transform().rotation(), chair->transform().rotation()));
  EXPECT_NEAR(facing, 1.0f, 1e-4f) << "it faces the chair's way";
  ASSERT_EQ(puts.size(), 3u);
  // Goods follow at 0.05, 0.10 and 0.15 s after sitting down, each within one frame.
  for (std::size_t i = 0; i < puts.size(); ++i)
    EXPECT_NEAR(puts[i] - sat, 0.05 * static_cast<double>(i + 1), kFrame + 1e-4) << "good " << i;
  EXPECT_NEAR(signalled - puts.back(), 0.0, kFrame + 1e-4)
      << "the table is told once the stack is empty";
  ASSERT_EQ(table->foodStack.size(), 3u);
  // The last good loaded ends at the bottom of the table: foodStack[0] is carried[2], the ice
  // cream, and foodStack[2] is the bread.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(table->foodStack[i], carried[2 - i]) << "top good first";
  EXPECT_EQ(customer->carryItem->carryCount, 0);
  EXPECT_TRUE(IsChildOf(customer->gameObject(), *chair));
}

TEST_F(CustomerController_InAShop, WhenTheCounterServesSomeoneOnlyLeavingCustomersLookHappy) {
  Build();
  Stock(*bread, 9);
  CustomerController* shopping = Newcomer();
  CustomerController* leaving =
      SpawnCustomer(*customerTemplate, kSpawn + glm::vec3(3, 0, 0), counter);
  // SpawnCustomer does not count its customer, so it is added by hand: one from Newcomer plus this
  // one makes 2, and leaving brings it to 1.
  counter->currentCustomerNum += 1;
  Seconds(0.1f);  // both listen from their start
  leaving->CustomerLeave();
  EXPECT_EQ(counter->currentCustomerNum, 1) << "a leaving customer frees its place at once";
  EXPECT_TRUE(leaving->isLeave);
  EXPECT_FALSE(leaving->transform().parent());
  EventCenter::GetInstance().EventTrigger(EventTypes::isHappyPanel);
  EXPECT_TRUE(Shows(leaving->isHappy));
  EXPECT_FALSE(Shows(shopping->isHappy));
  EXPECT_TRUE(Shows(shopping->isGoToGetItem));
  // Back at the spawn point it is gone, with its goods.
  Load(*leaving->carryItem, {ItemType::Bread});
  const Ref<GameObject> good = leaving->carryItem->carryList.front();
  const Ref<CustomerController> gone(leaving);
  ASSERT_GT(TickUntil([&] { return !gone; }, 20.0f), 0.0f);
  EXPECT_FALSE(good);
}

TEST_F(CustomerController_InAShop, ACustomerWithNoRoomAtAllNeverMovesAndStaysCounted) {
  Build(/*carry=*/0, 3, /*spawning=*/true);
  Stock(*bread, 9);
  // With the 0.2 s in Build this is 3.1 s, past the first spawn but before a second.
  Seconds(2.9f);  // the counter's first spawn
  ASSERT_EQ(counter->currentCustomerNum, 1);
  auto customers = scene.FindObjectsOfType<CustomerController>();
  ASSERT_EQ(customers.size(), 1u);
  CustomerController* still = customers[0];
  const glm::vec3 start = still->transform().position();
  Seconds(4.0f);
  EXPECT_FALSE(still->target);
  EXPECT_FALSE(still->isWalk);
  EXPECT_LT(glm::distance(still->transform().position(), start), 0.05f);
  EXPECT_TRUE(IsChildOf(still->gameObject(), *counter->creatPos));
  // More customers may have spawned in the last 4 s, so the count is compared with the objects in
  // the scene, not with 1.
  EXPECT_EQ(counter->currentCustomerNum,
            static_cast<int>(scene.FindObjectsOfType<CustomerController>().size()))
      << "every one of them keeps its place in the count";
}

}  // namespace
}  // namespace sweetshop
