// The checkout counter: spawning every 3 s under both caps, the 2 s of selling per customer
// that pause and resume with the player in the selling area, paying into the money pile,
// sending the served customer to a chair or home, the queue moving up, and cashier mode.

#include "shop/CounterController.h"

#include "ShopTestScene.h"
#include "state/GameStats.h"
#include "stations/StageNode.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace sweetshop {
namespace {

// Plays a checkout counter with real customers walking to it, on top of the shared shop floor
// fixture. Build wires up the customer manager, the counter and the player. Customers then come
// either from the counter's own repeating spawn or from Queued, which puts them near the counter
// and sends them into the line. Sell moves the player in and out of the selling area, and that
// starts and pauses the service. Customers are parented to the place they hold, so many checks
// read the hierarchy instead of waiting for them to walk.
constexpr glm::vec3 kCounterAt{4.0f, 0.0f, 6.0f};
constexpr glm::vec3 kSpawn{0.0f, 0.0f, -10.0f};
// Inside the selling area, 1.6 units from the counter along z. kAway lies well outside it.
constexpr glm::vec3 kSellingSpot{4.0f, 0.0f, 7.6f};
constexpr glm::vec3 kAway{-10.0f, 0.0f, 10.0f};

class CounterController_InAShop : public test::ShopFloor {
 protected:
  CounterController_InAShop() {
    AddFloor();
    customerTemplate = CustomerTemplate();
  }
  void Build(int queue = 4, int managerCap = 10, StageNode* node = nullptr, bool spawning = false) {
    manager = AddCustomerManager(5, 0, 0, managerCap);
    counter = AddCounter(customerTemplate, kCounterAt, queue, kSpawn, node);
    player = AddPlayer(kAway);
    // The counter starts in this frame. Its repeating spawn has to be cancelled after that, so
    // that tests which queue customers by hand get no extra ones.
    scene.Tick(kFrame);
    if (!spawning) counter->CancelInvoke("CreatCustomer");
  }
  // A customer that walks into the queue from near the counter, carrying `goods`.
  CustomerController* Queued(std::initializer_list<ItemType> goods = {}) {
    // Each call starts 0.8 further back (z offsets -3.0, -3.8, -4.6 and so on), so that customers
    // do not appear inside each other.
    const glm::vec3 near =
        kCounterAt + glm::vec3(2.5f, 0.0f, -3.0f - static_cast<float>(queued++) * 0.8f);
    CustomerController* customer = SpawnCustomer(*customerTemplate, near, counter);
    // A customer made here bypasses the counter's spawn, so it has to be counted by hand. Leaving
    // takes one off again, and the number would otherwise fall below zero.
    counter->currentCustomerNum += 1;
    Load(*customer->carryItem, goods);
    // Goods are loaded before this call. Customers take places in the order in which they are
    // sent, so the first one queued is the head.
    customer->GoToCounter();
    return customer;
  }
  // Arrived means standing still and ready to be served. canCarry goes false again when a customer
  // is moved up, so this also works for waiting on a queue that advances.
  bool AllArrived(std::initializer_list<CustomerController*> customers) {
    for (CustomerController* c : customers)
      if (!c->canCarry || c->isWalk) return false;
    return true;
  }
  // Place 0 is the head of the queue, where customers are served.
  GameObject& QueuePlace(int i) { return *counter->customerList[static_cast<std::size_t>(i)]; }
  void Sell(bool on) { player->transform().SetPosition(on ? kSellingSpot : kAway); }

  GameObject* customerTemplate = nullptr;
  CustomerManager* manager = nullptr;
  CounterController* counter = nullptr;
  GameObject* player = nullptr;
  int queued = 0;
};

// ---- Spawning ---------------------------------------------------------------------------

struct SpawnCase {
  const char* what;
  int managerCap, counterCap;
  std::vector<double> spawns;  // seconds after the counter started
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const SpawnCase& c, std::ostream* os) {
  *os << c.what;
}

class CounterController_Spawning : public CounterController_InAShop,
                                   public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(CounterController_Spawning, ACustomerComesEveryThreeSecondsWhileBothCapsAllow) {
  const SpawnCase& c = GetParam();
  // Build is not used here: the counter's cap varies from case to case, spawning must stay on and
  // no player is needed.
  manager = AddCustomerManager(5, 0, 0, c.managerCap);
  counter = AddCounter(customerTemplate, kCounterAt, 4, kSpawn, nullptr, c.counterCap);
  scene.Tick(kFrame);  // the counter starts
  // Read after the starting frame, so the spawn times are measured from the counter's start and
  // not from zero.
  const double started = scene.clock().time;
  std::vector<double> spawns;
  int last = 0;
  // The condition never holds, so the whole 13.5 s run. That is past the fourth spawn at 12 s and
  // short of a fifth at 15 s.
  TickUntil([] { return false; }, 13.5f, kFrame,
            [&] {
              // A rise in the count marks the frame of a spawn, which is why the times are allowed
              // to be one frame off.
              if (counter->currentCustomerNum > last)
                spawns.push_back(scene.clock().time - started);
              last = counter->currentCustomerNum;
            });
  ASSERT_EQ(spawns.size(), c.spawns.size()) << c.what;
  for (std::size_t i = 0; i < spawns.size(); ++i)
    EXPECT_NEAR(spawns[i], c.spawns[i], kFrame + 1e-3) << c.what;
  const auto customers = scene.FindObjectsOfType<CustomerController>();
  ASSERT_EQ(customers.size(), c.spawns.size());
  for (CustomerController* customer : customers) {
    EXPECT_EQ(customer->counterController.Get(), counter);
    EXPECT_TRUE(customer->agent->enabled());
    EXPECT_TRUE(IsChildOf(customer->gameObject(), *counter->creatPos));
  }
}

// The smaller cap decides. With the shop's cap at 2 the spawns at 3 and 6 s succeed and those at 9
// and 12 s are refused, while a counter cap of 1 stops after the first.
INSTANTIATE_TEST_SUITE_P(CounterController, CounterController_Spawning,
                         ::testing::Values(SpawnCase{"no stand positions registered", 0, 15, {}},
                                           SpawnCase{"the shop's cap", 2, 15, {3, 6}},
                                           SpawnCase{"the counter's cap", 10, 1, {3}},
                                           SpawnCase{"room for all", 10, 15, {3, 6, 9, 12}}),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(CounterController_InAShop, ALeavingCustomerFreesItsPlaceAtOnceForAReplacement) {
  Build(4, /*managerCap=*/1, nullptr, /*spawning=*/true);
  Seconds(3.1f);
  auto customers = scene.FindObjectsOfType<CustomerController>();
  ASSERT_EQ(customers.size(), 1u);
  // A Ref and not a plain pointer, because the customer may be destroyed while the scene runs and
  // the test asks later whether it still exists.
  const Ref<CustomerController> first(customers[0]);
  // Twelve units from the spawn point make the way out long enough for the customer to be still
  // walking when its replacement appears.
  first->transform().SetPosition(kSpawn + glm::vec3(0.0f, 0.0f, 12.0f));  // somewhere in the shop
  Seconds(1.0f);
  first->CustomerLeave();
  // No tick since the call: the place is freed when the customer decides to leave, not when it is
  // gone.
  EXPECT_EQ(counter->currentCustomerNum, 0);
  // 3.1 + 1 + 2 = 6.1 s, just past the second spawn.
  Seconds(2.0f);  // the spawn at 6 s
  EXPECT_EQ(counter->currentCustomerNum, 1);
  EXPECT_TRUE(first) << "the first is still walking out";
  EXPECT_EQ(scene.FindObjectsOfType<CustomerController>().size(), 2u);
}

// ---- Selling ----------------------------------------------------------------------------

TEST_F(CounterController_InAShop,
       TwoSecondsOfSellingServeTheHeadAndTheCountdownPausesWhileThePlayerIsAway) {
  Build();
  CustomerController* head = Queued({ItemType::Bread});
  // TickUntil returns the time it took, or a negative number when the limit passes first, so a
  // positive result means that the condition was met.
  ASSERT_GT(TickUntil([&] { return AllArrived({head}); }, 15.0f), 0.0f);
  MoneyArea& pile = *counter->moneyArea;

  float selling = 0.0f;
  // Adds up just the frames spent with the player in the area. The total carries over from one
  // call to the next, across the break between them.
  auto sellFor = [&](float seconds) {
    Sell(true);
    return TickUntil([&] { return head->isLeave; }, seconds, kFrame, [&] { selling += kFrame; });
  };
  EXPECT_LT(sellFor(1.0f), 0.0f) << "not served after 1 s";
  EXPECT_TRUE(counter->isSelling);
  Sell(false);
  Seconds(5.0f);
  EXPECT_FALSE(counter->isSelling);
  EXPECT_FALSE(head->isLeave) << "the countdown waits while nobody sells";
  EXPECT_GT(sellFor(3.0f), 0.0f);
  // About 1 s before the break and 1 s after it. A countdown that started over would give 3 s.
  EXPECT_NEAR(selling, CounterController::kServiceTime, 3 * kFrame) << "2 s of selling in all";
  EXPECT_EQ(pile.moneyCount, test::kBreadPrice);
  EXPECT_EQ(counter->currentCustomerNum, 0);
  // The customer was a child of its place, so no children means that the place is free again.
  EXPECT_EQ(QueuePlace(0).transform().childCount(), 0u);
}

TEST_F(CounterController_InAShop, ASellingPlayerTurnsTowardTheCounterOnlyWhileStandingStill) {
  Build();
  const glm::quat away = glm::angleAxis(glm::radians(0.0f), glm::vec3(0, 1, 0));
  const glm::quat wanted = counter->lookAtPos->transform().rotation();
  player->transform().SetRotation(away);
  // A held stick stands for a player who is passing through. Turning it then would fight with the
  // steering, but selling starts all the same.
  Joystick::direction = glm::vec2(0.0f, 1.0f);
  Sell(true);
  Seconds(0.5f);
  EXPECT_NEAR(std::abs(glm::dot(player->transform().rotation(), away)), 1.0f, 1e-4f)
      << "the stick is held";
  EXPECT_TRUE(counter->isSelling) << "entering sells anyway";
  Joystick::direction = glm::vec2(0.0f);
  Seconds(1.5f);
  EXPECT_NEAR(std::abs(glm::dot(player->transform().rotation(), wanted)), 1.0f, 1e-3f);
}

TEST_F(CounterController_InAShop,
       AServedCustomerPaysForEverythingItCarriesAndGoesToAChairIfThereIsOne) {
  Build();
  AddStageManager();
  TableController* table = AddTable({-4.0f, 0.0f, -2.0f}, 2);
  // The table was added after the stage manager, so the list has to be refreshed before a chair
  // can be offered.
  StageManager::instance->UpdateTableList();
  CustomerController* first = Queued({ItemType::Bread, ItemType::Bread, ItemType::Cake});
  CustomerController* second = Queued({ItemType::IceCream});
  ASSERT_GT(TickUntil([&] { return AllArrived({first, second}); }, 15.0f), 0.0f);
  // The statistics are static. Clearing them here makes the counts below cover this one sale.
  GameStats::Reset();
  Sell(true);
  ASSERT_GT(TickUntil([&] { return first->isToTable; }, 3.0f), 0.0f);
  // Two breads and one cake. The second customer's ice cream is not in the sum because its own 2 s
  // have barely begun.
  EXPECT_EQ(counter->moneyArea->moneyCount, 2 * test::kBreadPrice + test::kCakePrice);
  EXPECT_EQ(GameStats::Current().customersServed, 1);
  EXPECT_EQ(GameStats::Current().goodsSold, 3);
  EXPECT_EQ(first->carryItem->carryCount, 3) << "it keeps its goods";
  EXPECT_TRUE(IsChildOf(first->gameObject(), *table->chairsPos[0]));
  EXPECT_FALSE(first->isLeave);
  // The count drops when a customer leaves, not when it is served, so a seated customer still
  // takes up room under the caps.
  EXPECT_EQ(counter->currentCustomerNum, 2) << "a customer going to a table is still counted";
  EXPECT_TRUE(IsChildOf(second->gameObject(), QueuePlace(0))) << "the queue moved up";
}

TEST_F(CounterController_InAShop, AfterAServiceEveryoneMovesUpOnePlace) {
  Build(/*queue=*/4);
  std::vector<CustomerController*> line;
  for (int i = 0; i < 4; ++i) line.push_back(Queued());
  ASSERT_GT(TickUntil(
                [&] {
                  return AllArrived({line[0], line[1], line[2], line[3]});
                },
                20.0f),
            0.0f);
  EXPECT_EQ(counter->CustomerPos(), nullptr) << "every place is taken";
  // Called directly to skip the 2 s of service, since the test is about what happens to the rest
  // of the line.
  counter->FinishOrder();
  EXPECT_TRUE(line[0]->isLeave);
  // Places are handed over at once, before anyone walks: line[1] now belongs to place 0. canCarry
  // stays false until the customer gets there, so nobody is served on the way.
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(IsChildOf(line[static_cast<std::size_t>(i)]->gameObject(), QueuePlace(i - 1))) << i;
    EXPECT_FALSE(line[static_cast<std::size_t>(i)]->canCarry) << i;
  }
  // With everyone one place ahead, the last place is the free one and goes to the next customer.
  EXPECT_EQ(counter->CustomerPos(), &QueuePlace(3));
  ASSERT_GT(TickUntil([&] { return AllArrived({line[1], line[2], line[3]}); }, 10.0f), 0.0f);
  for (int i = 1; i < 4; ++i)
    EXPECT_LT(FlatDistance(line[static_cast<std::size_t>(i)]->transform().position(),
                           QueuePlace(i - 1).transform().position()),
              0.3f);
}

// ---- Station levels ---------------------------------------------------------------------

TEST_F(CounterController_InAShop, FromLevelTwoTheCounterServesOnItsOwnAndIgnoresThePlayer) {
  GameObject* nodeObject = scene.CreateObject("Counter_01Node");
  auto* node = nodeObject->AddComponent<StageNode>();
  // Set before Build, because the counter takes its level from the node when it starts.
  node->currentLevel = 1;
  Build(4, 10, node);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "levelUpCounter_01"));
  EXPECT_FALSE(counter->isSelling);
  EXPECT_EQ(counter->level, 1);

  node->currentLevel = 2;
  counter->LevelUp(2);  // the upgrade
  EXPECT_TRUE(counter->isSelling);
  EXPECT_TRUE(counter->hasWorker);
  // With the collider off, the player's comings and goings no longer reach the counter, so they
  // cannot switch selling off.
  EXPECT_FALSE(counter->sellArea->GetComponent<Collider>()->enabled());
  Sell(true);
  Seconds(0.2f);
  Sell(false);
  Seconds(0.2f);
  EXPECT_TRUE(counter->isSelling) << "the player's leaving no longer matters";

  CustomerController* head = Queued({ItemType::Bread});
  // The limit covers the walk to the counter and the 2 s of service. The player is away
  // throughout, so the sale is the worker's.
  ASSERT_GT(TickUntil([&] { return head->isLeave; }, 15.0f), 0.0f);
  EXPECT_EQ(counter->moneyArea->moneyCount, test::kBreadPrice);
}

TEST_F(CounterController_InAShop, ACounterBoughtStraightToLevelTwoStartsInCashierMode) {
  GameObject* nodeObject = scene.CreateObject("Counter_01Node");
  auto* node = nodeObject->AddComponent<StageNode>();
  // LevelUp is never called here: the level found at the start alone must bring in the cashier.
  node->currentLevel = 2;
  Build(4, 10, node);
  EXPECT_TRUE(counter->isSelling);
  EXPECT_FALSE(counter->sellArea->GetComponent<Collider>()->enabled());
}

}  // namespace
}  // namespace sweetshop
