// The cleaner robot: resting and polling at its charger, the trip to a dirty table and on to
// its trash box, turning when someone else clears its table, and the clean routine.

#include "staff/CleanerController.h"

#include "engine/animation/Tween.h"
#include "staff/StaffTestWorld.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

// A dining table reduced to its trash: it lays trash, announces itself, and lets the player
// or the arrived robot take the trash from its volume, as a table does.
class TrashTable : public Component {
 public:
  GoodsStack trashStack;
  AITargetInfo aiTargetInfo;
  // Counts clearings by the robot alone; it stays 0 when the player takes the trash.
  int robotSetWorkCalls = 0;

  void CreateTrash() {
    GameObject* trash = scene().CreateObject("Trash", &transform());
    trash->AddComponent<ItemTypes>()->itemType = ItemType::Trash;
    trashStack.emplace_back(trash);
    // Announced after the trash is laid, so a robot sent here finds something to take.
    StaffManager::instance->AddAITarget(aiTargetInfo);
  }
  // Called repeatedly while a collider stays in the volume, so a robot that is inside but has not
  // arrived gets another chance once canCarry turns true.
  void OnTriggerStay(Collider& other) override {
    if (trashStack.empty()) return;
    const bool player = other.CompareTag("Player");
    CleanerController* robot = CleanerController::instance.Get();
    const bool cleaner = other.CompareTag("Cleaner") && robot && robot->canCarry;
    if (!player && !cleaner) return;
    auto* carry = other.GetComponentInParent<CarryItemCtrl>();
    // Goes on only when the carrier took something and the stack is now empty; a full carrier or a
    // partial load leaves the table announced.
    if (!carry || !carry->Carry(ItemType::Trash, trashStack, false) || !trashStack.empty()) return;
    // Comes before SetWork(), so the cleared table is off the list when the robot looks for its
    // next work. For the player this call is the last step, and the robot's change of course must
    // follow from it.
    StaffManager::instance->RemoveTarget(aiTargetInfo);
    if (cleaner) {
      ++robotSetWorkCalls;
      robot->SetWork(aiTargetInfo);
    }
  }
};

// Lays out a charger and a trash box on opposite sides of the floor. Tests add reduced tables and
// one robot, then follow the robot through its target, its flags and the agent's destination.
class CleanerController_InAShop : public test::StaffWorld {
 protected:
  static constexpr glm::vec3 kChargerAt{-8.0f, 0.0f, 0.0f};
  static constexpr glm::vec3 kBoxAt{8.0f, 0.0f, -8.0f};

  CleanerController_InAShop() {
    AddFloor();
    AddStaffManager();
    charger = AddPlace("Charger", kChargerAt);
    box = AddVolumeObject("TrashBox", kBoxAt, {2.0f, 2.0f, 2.0f});
    box->SetTag("TrashBox");
    box->AddComponent<TrashBox>()->transhBoxType = TranshBoxType::OnlyTrash;
    box->SetActive(true);
  }

  // A table at `at`: its volume (3 x 2 x 3 m) on the table object, tagged "Table", which is
  // also its work target; its delivery place is the trash box.
  TrashTable* AddTable(const char* name, glm::vec3 at) {
    GameObject* object = AddVolumeObject(name, at, {3.0f, 2.0f, 3.0f});
    object->SetTag("Table");
    auto* table = object->AddComponent<TrashTable>();
    table->aiTargetInfo.aiTarget = object;
    table->aiTargetInfo.type = ItemType::Trash;
    // Gives the robot its way onward: after the last table it is sent to this box with what it
    // carries.
    table->aiTargetInfo.nextTargetList = {box};
    object->SetActive(true);
    return table;
  }

  CleanerController* AddRobot(glm::vec3 at = {0.0f, 0.0f, 6.0f}) {
    // Kept inactive until its parts are linked, so the robot does not wake with an empty agent,
    // carrier or charger.
    GameObject* object = scene.CreateObject("Cleaner", nullptr, false);
    object->SetTag("Cleaner");
    object->transform().SetPosition(at);
    GameObject* hand = scene.CreateObject("Hand", &object->transform());
    hand->transform().SetLocalPosition({0.0f, 0.8f, 0.4f});
    trashHolder = scene.CreateObject("TrashPos", &object->transform());
    trashHolder->transform().SetLocalPosition({0.0f, 0.5f, -0.4f});
    auto* body = object->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->center = {0.0f, 1.0f, 0.0f};
    body->radius = 0.3f;
    auto* agent = object->AddComponent<NavMeshAgent>();
    agent->speed = 4.0f;
    object->AddComponent<Animator>();
    auto* carry = object->AddComponent<CarryItemCtrl>();
    carry->hand = hand;
    carry->MaxCount = 10;
    auto* robot = object->AddComponent<CleanerController>();
    robot->meshAgent = agent;
    robot->chargePos = charger;
    robot->trashPos = trashHolder;
    robot->carryItemCtrl = carry;
    // The robot's worker type is expected to come from this node.
    robot->stageNode = AddNode(StageType::Cleaner);
    object->SetActive(true);
    return robot;
  }

  float DistanceTo(const CleanerController& robot, glm::vec3 at) const {
    return FlatDistance(robot.transform().position(), at);
  }
  // canCarry alone says that some trip has ended; the distance tells which place was reached.
  bool ArrivedAt(const CleanerController& robot, glm::vec3 at) const {
    return robot.canCarry && DistanceTo(robot, at) < 1.0f;
  }

  GameObject* charger = nullptr;
  GameObject* box = nullptr;
  GameObject* trashHolder = nullptr;
};

TEST_F(CleanerController_InAShop, WithNoDirtyTableItRestsAtItsChargerAndPollsEveryHalfSecond) {
  CleanerController* robot = AddRobot();
  EXPECT_EQ(CleanerController::instance.Get(), robot);
  // The first frame runs the start, which sends the robot to rest and begins the polling.
  Frames(1);  // start
  EXPECT_TRUE(robot->isSleep);
  EXPECT_TRUE(robot->IsInvoking("SetWork"));
  ASSERT_GT(TickUntil([&] { return ArrivedAt(*robot, kChargerAt); }, 8.0f), 0.0f);
  EXPECT_FALSE(robot->anim->GetBool("Move"));
  // A table announced now is picked up at the next poll, within 0.5 s.
  Seconds(0.23f);
  TrashTable* table = AddTable("Table1", {4.0f, 0.0f, 6.0f});
  table->CreateTrash();
  ASSERT_EQ(manager->RobotTargets.size(), 1u);
  // Returns the time until the robot has a target. An announcement can just miss a poll, so the
  // wait may last a whole period, plus one frame for the step.
  const float picked = TickUntil([&] { return robot->target.Get() != nullptr; }, 1.0f);
  EXPECT_GT(picked, 0.0f);
  EXPECT_LE(picked, CleanerController::kPollPeriod + kFrame);
  EXPECT_FALSE(robot->isSleep);
  EXPECT_FALSE(robot->IsInvoking("SetWork")) << "polling stops while it works";
  // Picking a table takes it off the list, so it is not handed out a second time.
  EXPECT_TRUE(manager->RobotTargets.empty());
  ASSERT_GT(TickUntil([&] { return ArrivedAt(*robot, {4.0f, 0.0f, 6.0f}); }, 8.0f), 0.0f);
}

TEST_F(CleanerController_InAShop, ArrivalIsNotReportedBeforeHalfASecond) {
  // Placed on the charger itself, the robot has no way to go, so the time measured is the start
  // delay alone.
  CleanerController* robot = AddRobot(kChargerAt);
  Frames(1);
  const float took = TickUntil([&] { return robot->canCarry; }, 2.0f);
  EXPECT_GE(took, CleanerController::kStartRunDelay - 1e-4f);
  EXPECT_LE(took, CleanerController::kStartRunDelay + 2.0f * kFrame);
}

TEST_F(CleanerController_InAShop,
       AfterCleaningTheLastDirtyTableItTakesTheTrashToTheTrashBoxAndStaysThere) {
  TrashTable* table = AddTable("Table1", {0.0f, 0.0f, -6.0f});
  table->CreateTrash();
  // Copied while the table still holds the trash, to see later whether the object was destroyed.
  Ref<GameObject> trash = table->trashStack.back();
  CleanerController* robot = AddRobot();
  ASSERT_GT(TickUntil([&] { return table->trashStack.empty(); }, 10.0f), 0.0f);
  EXPECT_EQ(table->robotSetWorkCalls, 1);
  EXPECT_TRUE(robot->isToThrow);
  EXPECT_TRUE(robot->isSleep) << "resting: heading for the box and polling";
  EXPECT_LT(FlatDistance(robot->meshAgent->destination(), kBoxAt), 1.0f) << "not the charger";
  // Both conditions are needed: the load must be gone and the errand to the box closed, or the
  // robot would still count as being on its way to throw.
  ASSERT_GT(
      TickUntil([&] { return robot->carryItemCtrl->carryCount == 0 && !robot->isToThrow; }, 10.0f),
      0.0f);
  EXPECT_LT(DistanceTo(*robot, kBoxAt), 2.0f);
  Seconds(1.0f);
  EXPECT_FALSE(trash) << "thrown into the box and destroyed";
  EXPECT_LT(DistanceTo(*robot, kBoxAt), 2.0f) << "it waits at the box, polling";
  EXPECT_TRUE(robot->IsInvoking("SetWork"));
}

TEST_F(CleanerController_InAShop, WithAnotherTableWaitingItDrivesThereKeepingItsTrash) {
  TrashTable* first = AddTable("Table1", {0.0f, 0.0f, -6.0f});
  first->CreateTrash();
  CleanerController* robot = AddRobot();
  // The robot takes the first table in this frame, while it is the only one announced. The second
  // is added afterwards and so has to wait in the list.
  Frames(1);
  ASSERT_EQ(robot->target.Get(), &first->gameObject());
  TrashTable* second = AddTable("Table2", {-6.0f, 0.0f, 6.0f});
  second->CreateTrash();
  ASSERT_GT(TickUntil([&] { return first->trashStack.empty(); }, 10.0f), 0.0f);
  EXPECT_EQ(robot->target.Get(), &second->gameObject());
  // A waiting table goes before the trip to the box. The load grows from 1 to 2, and the robot is
  // sent to throw once nothing else waits.
  EXPECT_FALSE(robot->isToThrow);
  EXPECT_EQ(robot->carryItemCtrl->carryCount, 1);
  ASSERT_GT(TickUntil([&] { return second->trashStack.empty(); }, 10.0f), 0.0f);
  EXPECT_EQ(robot->carryItemCtrl->carryCount, 2);
  EXPECT_TRUE(robot->isToThrow);
}

struct TurnCase {
  const char* name;
  bool otherTableWaits;
};
class CleanerController_PlayerClearsFirst : public CleanerController_InAShop,
                                            public ::testing::WithParamInterface<TurnCase> {};

TEST_P(CleanerController_PlayerClearsFirst, TheRobotTurnsToTheNextWaitingTableOrToItsCharger) {
  const TurnCase c = GetParam();
  TrashTable* table = AddTable("Table1", {0.0f, 0.0f, -7.0f});
  table->CreateTrash();
  // It starts 14 m from the table. After 0.8 s at a speed of 4 it has covered at most 3.2 m, which
  // leaves the player time to clear the table first.
  CleanerController* robot = AddRobot({0.0f, 0.0f, 7.0f});
  Frames(1);
  ASSERT_EQ(robot->target.Get(), &table->gameObject());
  TrashTable* other = nullptr;
  if (c.otherTableWaits) {
    other = AddTable("Table2", {7.0f, 0.0f, 3.0f});
    other->CreateTrash();
  }
  Seconds(0.8f);  // under way
  test::Carrier player = AddPlayer({0.5f, 0.0f, -7.0f}, 5);
  ASSERT_GT(TickUntil([&] { return table->trashStack.empty(); }, 1.0f), 0.0f);
  EXPECT_EQ(player.carry->carryCount, 1);
  // The reduced table calls SetWork() for the robot alone, so the turn checked below has to come
  // from RemoveTarget().
  EXPECT_EQ(table->robotSetWorkCalls, 0) << "the table does not call the robot for the player";
  if (c.otherTableWaits) {
    EXPECT_EQ(robot->target.Get(), &other->gameObject()) << c.name;
    EXPECT_FALSE(robot->isSleep);
    EXPECT_LT(FlatDistance(robot->meshAgent->destination(), {7.0f, 0.0f, 3.0f}), 1.0f);
  } else {
    EXPECT_TRUE(robot->isSleep) << c.name;
    EXPECT_LT(FlatDistance(robot->meshAgent->destination(), kChargerAt), 1.0f);
    ASSERT_GT(TickUntil([&] { return ArrivedAt(*robot, kChargerAt); }, 8.0f), 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Turns, CleanerController_PlayerClearsFirst,
                         ::testing::Values(TurnCase{"another table waits", true},
                                           TurnCase{"nothing else waits", false}),
                         [](const auto& p) {
                           // The name is built from the flag because test names may not contain
                           // spaces, which the case's own text does.
                           return p.param.otherTableWaits ? "ToNextTable" : "ToCharger";
                         });

TEST_F(CleanerController_InAShop,
       CleanDropsTheTopItemIntoItsTrashHolderAndDestroysItHalfASecondLater) {
  CleanerController* robot = AddRobot(kChargerAt);
  Frames(1);
  GoodsStack items{Ref<GameObject>(Good(ItemType::Trash, {-5.0f, 0.0f, 0.0f})),
                   Ref<GameObject>(Good(ItemType::Trash, {-5.0f, 0.0f, 1.0f}))};
  Ref<GameObject> top = items.back();
  // The item leaves the list and changes parent within the call, before any time passes; its
  // destruction comes later.
  robot->Clean(items);
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(top->transform().parent(), &trashHolder->transform());
  // Brackets the half second: the item still exists at 0.45 s and is gone by 0.55 s, while the
  // lower one stays.
  Seconds(0.45f);
  ASSERT_TRUE(top);
  Seconds(0.1f);
  EXPECT_FALSE(top);
  EXPECT_TRUE(items.back());
}

TEST_F(CleanerController_InAShop, ItsWorkerTypeIsItsStationsType) {
  CleanerController* robot = AddRobot(kChargerAt);
  EXPECT_EQ(robot->GetWorkerType(), StageType::Cleaner);
}

}  // namespace
}  // namespace sweetshop
