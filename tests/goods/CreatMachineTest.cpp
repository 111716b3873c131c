// The production machine that drops its goods under gravity: the push and the fall, levels,
// the "SetWork" announcements and sending one full worker on until a worker leaves.

#include "goods/CreatMachine.h"

#include "staff/StaffTestWorld.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

constexpr glm::vec3 kMachineAt{0.0f, 0.0f, 0.0f};
// Inside the volume that AddDropMachine builds around the machine, so a carrier placed here is in
// reach without having to walk.
constexpr glm::vec3 kInVolume{0.5f, 0.0f, -0.5f};

// Builds a complete oven by hand, so each test can vary the levels and the delivery places. Goods
// fall as real physics bodies, and most tests therefore advance the scene and look at where things
// ended up.
class CreatMachine_InAShop : public test::StaffWorld {
 protected:
  // Wires every field first and activates the object last, so the machine starts with its complete
  // setup. Capacity and interval are already worked out from the levels when the helper returns.
  CreatMachine* AddDropMachine(int capacityLevel = 0, int speedLevel = 0,
                               std::vector<GameObject*> deliverTo = {}) {
    GameObject* object = AddVolumeObject("Oven", kMachineAt, {3.0f, 2.0f, 3.0f});
    auto* machine = object->AddComponent<CreatMachine>();
    machine->itemType = ItemType::Bread;
    GameObject* spawn = scene.CreateObject("CreatPos", &object->transform());
    spawn->transform().SetLocalPosition({-1.0f, 1.5f, 1.0f});
    machine->creatPos = spawn;
    machine->produceItem = GoodTemplate(ItemType::Bread, true);
    machine->maxNum = 4;
    machine->maxNumUp = 3;
    machine->speed = 2.0f;
    // Negative because it is added for each speed level: 2.0 s becomes 1.5 s at level 1 and 1.0 s
    // at level 2.
    machine->speedUp = -0.5f;
    machine->powerForce = {60.0f, 0.0f, 0.0f};
    machine->stageNode = AddNode(StageType::Machine2, capacityLevel, speedLevel);
    machine->aiTargetTransform = AddTarget("OvenTarget", kMachineAt, ItemType::Bread, deliverTo);
    object->SetActive(true);
    return machine;
  }
  // A worker standing at the machine, on its target, arrived.
  StaffController* ArrivedWorker(const char* name, glm::vec3 at, CreatMachine& machine,
                                 int capacity) {
    // Puts the worker in the state that normally follows the walk to the machine, so the hand-over
    // can be tested without navigation. The machine must already have its target info when this is
    // called.
    StaffController* worker = AddWorker(name, at, {.capacity = capacity});
    worker->isBusy = true;
    worker->staffTargetInfo = machine.aiTargetInfo;
    worker->canCarry = true;
    return worker;
  }
};

TEST_F(CreatMachine_InAShop, ANewGoodIsPushedOnceAndFallsOntoTheFloorUnderGravity) {
  AddFloor();
  CreatMachine* machine = AddDropMachine();
  Frames(1);
  // Makes a good directly, without waiting for the production clock.
  GameObject* good = machine->CreatItem();
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->transform().parent(), &machine->creatPos->transform());
  EXPECT_NEAR(good->transform().localPosition().y, 0.0f, 1e-5f)
      << "local placement of the template";
  auto* body = good->GetComponent<Rigidbody>();
  EXPECT_TRUE(body->useGravity);
  EXPECT_FALSE(body->isKinematic);
  const glm::vec3 start = good->transform().position();
  // Time enough to fall from the spawn height of 1.5 and come to rest, so the end position shows
  // the floor holding the good.
  Seconds(1.5f);
  const glm::vec3 end = good->transform().position();
  EXPECT_LT(end.y, start.y - 1.0f) << "it fell";
  EXPECT_GT(end.y, -0.1f) << "onto the floor, not through it";
  EXPECT_GT(end.x, start.x + 0.05f) << "pushed along the force";
}

TEST_F(CreatMachine_InAShop, ThePushFollowsTheMachineHoweverItIsTurned) {
  // A machine turned round in the shop must still throw into its own tray, not along the
  // world's axes.
  struct Case {
    float yaw;
    glm::vec3 at;
  };
  for (const Case& c :
       {Case{90.0f, {-6, 0, 0}}, Case{180.0f, {0, 0, 6}}, Case{-90.0f, {6, 0, 0}}}) {
    SCOPED_TRACE("turned " + std::to_string(c.yaw) + " degrees");
    CreatMachine* machine = AddDropMachine();
    Transform& frame = machine->transform();
    frame.SetPosition(c.at);
    // Moves and turns the machine after it was set up, so the push must read the orientation when
    // the good is made and not one stored earlier.
    frame.SetEulerAngles({0.0f, c.yaw, 0.0f});
    Frames(1);
    GameObject* good = machine->CreatItem();
    ASSERT_NE(good, nullptr);
    const glm::vec3 start = good->transform().position();
    Seconds(0.3f);  // still in the air
    // Turns the movement back into the machine's own axes, so one pair of checks fits every yaw. A
    // push along the world's x would show up as z on a machine turned by 90 degrees. Height is
    // left out because the good is falling.
    const glm::vec3 moved = frame.InverseTransformDirection(good->transform().position() - start);
    EXPECT_GT(moved.x, 0.2f) << "along the machine's own +x";
    EXPECT_NEAR(moved.z, 0.0f, 0.05f);
  }
}

TEST_F(CreatMachine_InAShop, CapacityAndIntervalFollowTheLevelsFromTheBaseValues) {
  CreatMachine* machine = AddDropMachine(/*capacityLevel=*/1, /*speedLevel=*/1);
  EXPECT_EQ(machine->currentMaxNum, 7);
  EXPECT_FLOAT_EQ(machine->currentSpeed, 1.5f);
  // Both upgrades start from level 1, and the results are worked out again from the base values: 4
  // + 2 x 3 = 10 goods and 2.0 - 2 x 0.5 = 1.0 s.
  machine->stageNode->CapticalLevelUp();
  machine->stageNode->SpeedLevelUp();
  EXPECT_EQ(machine->currentMaxNum, 10) << "4 + 2 x 3, not accumulated from 7";
  EXPECT_FLOAT_EQ(machine->currentSpeed, 1.0f);
  // Ten goods at one second each, with half a second to spare.
  Seconds(10.5f);
  EXPECT_EQ(machine->currentNum, 10);
  EXPECT_EQ(static_cast<int>(machine->itemStack.size()), 10);
}

TEST_F(CreatMachine_InAShop, AGoodHandedOverStopsFallingAndBecomesATrigger) {
  AddFloor();
  CreatMachine* machine = AddDropMachine();
  machine->Produce();
  // Fetched before the player arrives, because the hand-over removes the good from the stack.
  GameObject* good = machine->itemStack.back().Get();
  test::Carrier player = AddPlayer(kInVolume, 5);
  Frames(3);
  ASSERT_EQ(player.carry->carryCount, 1);
  EXPECT_EQ(machine->currentNum, 0);
  EXPECT_TRUE(good->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(good->GetComponent<Collider>()->isTrigger);
}

TEST_F(CreatMachine_InAShop, ItAnnouncesItsWorkTargetEveryThreeSecondsFromThreeSecondsOn) {
  AddStaffManager();
  CreatMachine* machine = AddDropMachine();
  int announcements = 0;
  int marker = 0;
  EventCenter::GetInstance().AddEventListener(
      EventTypes::SetWork,
      EventCenter::Listener::Keyed(&marker, "count", [&] { ++announcements; }));
  // Stops just short of the first announcement. The later waits reach 3.1 s and 9.1 s, so the
  // announcements at 3, 6 and 9 s give counts of 1 and then 3.
  Seconds(2.9f);
  EXPECT_EQ(announcements, 0);
  Seconds(0.2f);
  EXPECT_EQ(announcements, 1);
  Seconds(6.0f);
  EXPECT_EQ(announcements, 3) << "whether or not it holds goods";
  // Three announcements of the same target leave a single entry, so repeating them does not fill
  // the manager's list with duplicates.
  ASSERT_EQ(manager->AITargets.size(), 1u);
  EXPECT_TRUE(manager->AITargets[0].SameTarget(machine->aiTargetInfo));
  EXPECT_EQ(manager->AITargets[0].type, ItemType::Bread);
}

TEST_F(CreatMachine_InAShop, EveryFullWorkerIsSentOnEvenWithAnotherStillInTheVolume) {
  AddFloor();
  AddStaffManager();
  GameObject* shelf = AddPlace("Shelf", {7.0f, 0.0f, 7.0f});
  // Capacity level 2 makes room for 4 + 2 x 3 = 10 goods, so all six made below fit.
  CreatMachine* machine = AddDropMachine(2, 0, {shelf});
  machine->speed = 100.0f;
  // The interval is worked out only when a level is applied, so the new base speed has no effect
  // until level 0 is applied again. Production then stays quiet for the rest of the test.
  machine->SpeedLevelUp(0);
  for (int i = 0; i < 6; ++i) machine->Produce();
  Frames(1);
  StaffController* first = ArrivedWorker("First", kInVolume, *machine, 2);
  StaffController* second =
      ArrivedWorker("Second", kInVolume + glm::vec3(-0.8f, 0, 0), *machine, 2);
  // Covers several cool-downs, as the two workers need four hand-overs between them. Both must be
  // sent on, so the machine may not stop after dealing with the first full worker.
  Seconds(0.4f);
  EXPECT_EQ(first->carryItemCtrl->carryCount, 2);
  EXPECT_EQ(second->carryItemCtrl->carryCount, 2);
  for (StaffController* worker : {first, second}) {
    EXPECT_FALSE(worker->canCarry) << worker->gameObject().name() << " was not sent on";
    EXPECT_LT(FlatDistance(worker->meshAgent->destination(), shelf->transform().position()), 0.5f)
        << worker->gameObject().name() << " is not on its way to the shelf";
  }
}

}  // namespace
}  // namespace sweetshop
