// The dining table: goods put in one column, the 6.5 s meal and its payments, the trash it
// leaves and its work target, and clearing by the player or by the cleaner robot.

#include "shop/TableController.h"

#include "ShopTestScene.h"
#include "goods/TrashBox.h"
#include "staff/CleanerController.h"
#include "staff/StaffManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sweetshop {
namespace {

constexpr glm::vec3 kTableAt{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kCounterAt{6.0f, 0.0f, 8.0f};
constexpr glm::vec3 kSpawn{0.0f, 0.0f, -12.0f};
constexpr glm::vec3 kTrashBoxAt{-8.0f, 0.0f, -6.0f};
constexpr glm::vec3 kChargerAt{8.0f, 0.0f, -8.0f};
constexpr glm::vec3 kAway{10.0f, 0.0f, 4.0f};

// Builds a shop with a counter, a staff manager and a trash box, and runs it for one frame. Tests
// add their own table, then bring customers in through Seat(), so the counts they check come from
// known numbers.
class TableController_InAShop : public test::ShopFloor {
 protected:
  TableController_InAShop() {
    AddFloor();
    AddCustomerManager(8);
    staff = scene.CreateObject("StaffManager")->AddComponent<StaffManager>();
    customerTemplate = CustomerTemplate();
    counter = AddCounter(customerTemplate, kCounterAt, 3, kSpawn);
    trashBox = AddBox("TrashBox", kTrashBoxAt + glm::vec3(0, 0.5f, 0), {1.0f, 1.0f, 1.0f},
                      NavigationRole::None, true);
    trashBox->SetTag("TrashBox");
    trashBox->AddComponent<TrashBox>();
    scene.Tick(kFrame);
    // Cancelled after the tick, so a repeat that the counter sets up during its first frame is
    // stopped as well. Customers arriving on their own would upset currentCustomerNum.
    counter->CancelInvoke("CreatCustomer");
  }

  // Customers on the first chairs, each putting `goods[i]` goods on the table, then sitting.
  std::vector<CustomerController*> Seat(TableController& table, const std::vector<int>& goods,
                                        bool sitDown = true) {
    std::vector<CustomerController*> seated;
    for (std::size_t i = 0; i < goods.size(); ++i) {
      GameObject* chair = table.GetChair();
      CustomerController* customer =
          SpawnCustomer(*customerTemplate, chair->transform().position(), counter);
      // Raised by hand for each customer spawned here, so that the end of the meal has something
      // to take back: the meal test expects 0 again afterwards.
      counter->currentCustomerNum += 1;
      // The chair becomes the customer's parent, which is how a seat counts as taken; once the
      // meal is over the customer is expected to have no parent.
      customer->transform().SetParent(&chair->transform(), true);
      customer->tableController = &table;
      // Even places bring bread and odd ones cake, so {3, 2} puts three breads and then two cakes
      // on the table.
      for (int g = 0; g < goods[i]; ++g)
        table.PutFooOnTable(Good(i % 2 == 0 ? ItemType::Bread : ItemType::Cake));
      seated.push_back(customer);
    }
    Seconds(0.1f);
    // SeatDown() is called after the goods of the whole party are on the table, because the last
    // call starts the meal. Passing false leaves the calls to the test, which can then look at the
    // table while a seat is still awaited.
    if (sitDown)
      for (std::size_t i = 0; i < goods.size(); ++i) table.SeatDown();
    return seated;
  }
  CleanerController* AddRobot(const glm::vec3& at) {
    // Created inactive so that the collider, agent, carrier and markers are wired up before the
    // robot's components wake in SetActive(true).
    GameObject* object = scene.CreateObject("Cleaner", nullptr, false);
    object->SetTag("Cleaner");
    object->transform().SetPosition(at);
    auto* body = object->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->radius = 0.35f;
    body->center = {0.0f, 1.0f, 0.0f};
    auto* agent = object->AddComponent<NavMeshAgent>();
    agent->speed = 4.0f;
    agent->acceleration = 20.0f;
    CarryItemCtrl* carry = AddCarrier(*object, 999);
    auto* robot = object->AddComponent<CleanerController>();
    robot->meshAgent = agent;
    robot->carryItemCtrl = carry;
    robot->chargePos = Marker("Charger", kChargerAt);
    // Given in world coordinates one metre above the robot but parented to it, so the marker
    // travels along.
    robot->trashPos = Marker("RobotTrash", at + glm::vec3(0, 1, 0), &object->transform());
    object->SetActive(true);
    return robot;
  }
  // Compares the target object alone, which is enough to tell tables apart in the staff manager's
  // list.
  bool TableListed(const TableController& table) const {
    return std::count(staff->RobotTargets.begin(), staff->RobotTargets.end(),
                      table.aiTargetInfo.aiTarget) > 0;
  }

  StaffManager* staff = nullptr;
  GameObject* customerTemplate = nullptr;
  CounterController* counter = nullptr;
  GameObject* trashBox = nullptr;
};

TEST_F(TableController_InAShop, GoodsGoIntoOneColumnInTheOrderTheyArePut) {
  TableController* table = AddTable(kTableAt, 2);
  scene.Tick(kFrame);
  table->PutFooOnTable(Good(ItemType::Bread));
  table->PutFooOnTable(Good(ItemType::Cake));
  table->PutFooOnTable(Good(ItemType::Trash));
  Seconds(0.6f);
  ASSERT_EQ(table->foodStack.size(), 3u);
  // Each height is the good's own spacing times its index, not the sum of what lies beneath: cake
  // 1 x 0.45 = 0.45, trash 2 x 0.15 = 0.3. The third good therefore sits lower than the second.
  const float heights[] = {0.0f, 0.45f, 0.3f};  // spacing of the good's own kind x goods below
  for (std::size_t i = 0; i < 3; ++i) {
    const Transform& good = table->foodStack[i]->transform();
    EXPECT_EQ(good.parent(), &table->itemPos->transform());
    EXPECT_NEAR(glm::length(good.localPosition() - glm::vec3(0.0f, heights[i], 0.0f)), 0.0f, 1e-4f)
        << i;
  }
}

// The parameter holds one entry per customer, the number of goods that customer brings; its size
// is also the party the table waits for.
class TableController_Meal : public TableController_InAShop,
                             public ::testing::WithParamInterface<std::vector<int>> {};

TEST_P(TableController_Meal, LastsSixAndAHalfSecondsPaysOneToFourPerGoodAndLeavesOneTrash) {
  const std::vector<int>& goods = GetParam();
  int total = 0;
  for (int g : goods) total += g;
  TableController* table = AddTable(kTableAt, static_cast<int>(goods.size()), trashBox);
  scene.Tick(kFrame);
  std::vector<CustomerController*> seated = Seat(*table, goods, false);
  // These references are copied before anything is eaten. One turns false when its object is
  // destroyed, which later shows which goods are gone.
  const std::vector<Ref<GameObject>> put(table->foodStack.begin(), table->foodStack.end());
  EXPECT_FALSE(table->isAvailable);
  // Seats everyone but the last customer: one call for {3, 2}, none for {1}. The following second
  // must pass without the meal starting.
  for (std::size_t i = 0; i + 1 < goods.size(); ++i) table->SeatDown();
  Seconds(1.0f);
  EXPECT_FALSE(table->IsRoutineRunning("EatFood")) << "waiting for the last seat";
  EXPECT_FALSE(seated[0]->anim->GetBool("Eat"));

  table->SeatDown();
  // Read right after the last SeatDown() with no tick between, so eating times are measured from
  // the start of the meal.
  const double began = scene.clock().time;
  EXPECT_EQ(table->foodNum, total);
  for (CustomerController* customer : seated) {
    EXPECT_TRUE(customer->anim->GetBool("Eat"));
    EXPECT_TRUE(customer->isHappy->activeSelf());
    EXPECT_FALSE(customer->popPanel->activeSelf());
  }
  MoneyArea& pile = *table->moneyArea;
  std::vector<double> eatenAt;
  std::vector<int> payments;
  int money = pile.moneyCount;
  std::size_t left = put.size();
  // The second callback samples the table on each frame until the trash appears, recording when
  // the food stack shrinks and when the pile grows.
  TickUntil(
      [&] { return !table->trashStack.empty(); }, 10.0f, kFrame,
      [&] {
        if (table->foodStack.size() < left) {
          left = table->foodStack.size();
          eatenAt.push_back(scene.clock().time - began);
          // With five goods put and four left, put[0] to put[3] must still exist, so the one eaten
          // was put[4].
          EXPECT_TRUE(std::all_of(put.begin(), put.begin() + static_cast<std::ptrdiff_t>(left),
                                  [](const Ref<GameObject>& g) { return static_cast<bool>(g); }))
              << "the goods go last put first";
        }
        // A payment shows up as a change of the pile between two frames. Two payments in one frame
        // would merge into one entry and fail the size check below; even eight goods are 0.8125 s
        // apart, so they stay separate.
        if (pile.moneyCount != money) payments.push_back(pile.moneyCount - money);
        money = pile.moneyCount;
      });
  ASSERT_EQ(eatenAt.size(), static_cast<std::size_t>(total));
  // The 6.5 s are shared evenly among the goods. Five goods go at 1.3, 2.6, 3.9, 5.2 and 6.5 s,
  // each allowed about one frame of lateness.
  for (std::size_t i = 0; i < eatenAt.size(); ++i)
    EXPECT_NEAR(eatenAt[i], 6.5 * static_cast<double>(i + 1) / total, kFrame + 1e-3)
        << "good " << i;
  ASSERT_EQ(payments.size(), static_cast<std::size_t>(total));
  for (int p : payments) {
    EXPECT_GE(p, TableController::kMinPayment);
    EXPECT_LE(p, TableController::kMaxPayment);
  }
  ASSERT_EQ(table->trashStack.size(), 1u);
  const Transform& trash = table->trashStack[0]->transform();
  EXPECT_EQ(trash.parent(), &table->itemPos->transform());
  EXPECT_LT(glm::length(trash.localPosition()), 1e-5f);
  EXPECT_EQ(table->trashStack[0]->GetComponent<ItemTypes>()->itemType, ItemType::Trash);
  EXPECT_TRUE(TableListed(*table)) << "announced for the cleaner";
  for (CustomerController* customer : seated) {
    EXPECT_TRUE(customer->isLeave);
    EXPECT_FALSE(customer->transform().parent());
  }
  EXPECT_EQ(counter->currentCustomerNum, 0);
  // The customers have left, yet the table stays closed to new ones while its trash lies there.
  EXPECT_FALSE(table->isAvailable) << "dirty until cleared";
}

// The cases cover an uneven party, a single good, a larger even party, and a customer who brings
// nothing while the others do: {2, 0, 1} shares the 6.5 s among three goods.
INSTANTIATE_TEST_SUITE_P(TableController, TableController_Meal,
                         ::testing::Values(std::vector<int>{3, 2}, std::vector<int>{1},
                                           std::vector<int>{4, 4}, std::vector<int>{2, 0, 1}),
                         [](const auto& param) { return "Case" + std::to_string(param.index); });

// No time passes after the last SeatDown(), so the meal has to end inside that call. The clearing
// tests use the same {0} party to get trash without waiting 6.5 s.
TEST_F(TableController_InAShop, AMealWithNoGoodsEndsAtOnceWithTrash) {
  TableController* table = AddTable(kTableAt, 1, trashBox);
  scene.Tick(kFrame);
  std::vector<CustomerController*> seated = Seat(*table, {0});
  EXPECT_TRUE(seated[0]->isLeave);
  EXPECT_EQ(table->trashStack.size(), 1u);
  EXPECT_EQ(table->moneyArea->moneyCount, 0);
}

TEST_F(TableController_InAShop, AMealSkipsChairsThatHoldNoCustomer) {
  // Three chairs for a party of two leave one chair empty. The meal must start without it and pass
  // over it without logging an error.
  TableController* table = AddTable(kTableAt, 2, trashBox, /*chairs=*/3);
  scene.Tick(kFrame);
  std::vector<CustomerController*> seated = Seat(*table, {1, 1});
  ASSERT_GT(TickUntil([&] { return !table->trashStack.empty(); }, 8.0f), 0.0f);
  for (CustomerController* customer : seated) EXPECT_TRUE(customer->isLeave);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// ---- Clearing ---------------------------------------------------------------------------

TEST_F(TableController_InAShop,
       ThePlayerTakingTheTrashFreesTheTableAndSendsAnOncomingRobotElsewhere) {
  TableController* table = AddTable(kTableAt, 1, trashBox);
  CleanerController* robot = AddRobot(kChargerAt);
  GameObject* player = AddPlayer(kAway);
  scene.Tick(kFrame);
  Seat(*table, {0});
  ASSERT_EQ(table->trashStack.size(), 1u);
  // The robot has to be on its way before the player steps in, otherwise there would be no trip to
  // call off.
  ASSERT_GT(TickUntil([&] { return robot->target == table->aiTargetInfo.aiTarget; }, 1.0f), 0.0f)
      << "the robot picks the table at its next poll";
  EXPECT_FALSE(robot->isSleep);

  // The player is set down 1.6 m from the table's centre and takes the trash by being there. The
  // robot has had at most about 1 s, some 4 m at its speed of 4, so it cannot get there first.
  player->transform().SetPosition(kTableAt + glm::vec3(0.0f, 0.0f, -1.6f));
  ASSERT_GT(TickUntil([&] { return table->trashStack.empty(); }, 0.5f), 0.0f);
  auto* carrier = player->GetComponent<CarryItemCtrl>();
  EXPECT_EQ(carrier->carryCount, 1);
  EXPECT_TRUE(table->isAvailable);
  EXPECT_EQ(table->customerNum, 0);
  EXPECT_EQ(table->customerOnSeat, 0);
  EXPECT_FALSE(TableListed(*table));
  EXPECT_TRUE(robot->isSleep) << "its table is done: back to the charger";
  EXPECT_LT(FlatDistance(robot->meshAgent->destination(), kChargerAt), 0.5f);
  EXPECT_FALSE(robot->isToThrow) << "the table does not send it to the trash box";
}

TEST_F(TableController_InAShop, TheRobotTakesTheTrashOnlyOnceArrivedAndThenTakesItToTheTrashBox) {
  TableController* table = AddTable(kTableAt, 1, trashBox);
  CleanerController* robot = AddRobot(kChargerAt);
  scene.Tick(kFrame);
  Seat(*table, {0});
  // A copy of the reference outlives the table's stack entry; it turns false when the trash is
  // destroyed at the box.
  const Ref<GameObject> trash = table->trashStack.front();
  ASSERT_GT(TickUntil([&] { return robot->target == table->aiTargetInfo.aiTarget; }, 1.0f), 0.0f);

  // Passing through the table's volume before it has arrived takes nothing.
  bool tookEarly = false;
  ASSERT_GT(TickUntil([&] { return robot->canCarry; }, 20.0f, kFrame,
                      [&] {
                        // Latched over the frames of the trip, because an early grab would no
                        // longer be visible once canCarry is true.
                        tookEarly =
                            tookEarly || (!robot->canCarry && robot->carryItemCtrl->carryCount > 0);
                      }),
            0.0f);
  EXPECT_FALSE(tookEarly);
  ASSERT_GT(TickUntil([&] { return table->trashStack.empty(); }, 1.0f), 0.0f);
  EXPECT_EQ(robot->carryItemCtrl->carryCount, 1);
  EXPECT_TRUE(table->isAvailable);
  EXPECT_FALSE(TableListed(*table));
  EXPECT_TRUE(robot->isToThrow) << "sent on to the table's trash box";
  EXPECT_LT(FlatDistance(robot->meshAgent->destination(), kTrashBoxAt), 0.6f);
  ASSERT_GT(TickUntil([&] { return !trash; }, 20.0f), 0.0f) << "thrown away";
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(TableController_InAShop, ARobotThatHasNotArrivedTakesNothing) {
  TableController* table = AddTable(kTableAt, 1, trashBox);
  // At 1.3 m the robot stands nearer than the 1.6 m from which the player takes the trash, so
  // distance is not what holds it back.
  CleanerController* robot = AddRobot(kTableAt + glm::vec3(0.0f, 0.0f, -1.3f));
  scene.Tick(kFrame);
  robot->CancelInvoke();  // it stays put, not yet "arrived": no polling, no arrival test
  robot->isRun = false;
  robot->canCarry = false;
  // With the agent off and the invokes cancelled, nothing moves the robot or reports an arrival,
  // and canCarry stays false throughout the half second.
  robot->meshAgent->SetEnabled(false);
  Seat(*table, {0});
  // Drops the announcement made when the meal ended, so the table is not waiting in the list as
  // work for the robot.
  staff->RobotTargets.clear();
  Seconds(0.5f);
  EXPECT_EQ(table->trashStack.size(), 1u);
  EXPECT_EQ(robot->carryItemCtrl->carryCount, 0);
}

}  // namespace
}  // namespace sweetshop
