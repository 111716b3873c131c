// The production machine that places goods on fixed positions: capacity and pacing across
// levels, the shared hand-over cool-down, the output positions and sending full workers on.

#include "goods/CreatMachineNoGravity.h"

#include "staff/StaffTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sweetshop {
namespace {

constexpr glm::vec3 kMachineAt{0.0f, 0.0f, 0.0f};
// A spot inside the machine's volume with room to spare: second carriers stand up to one unit
// further along -x and are served as well.
constexpr glm::vec3 kInVolume{0.5f, 0.0f, -0.5f};

// Adds a way to time production on top of the shared shop world. Tests describe a machine in a
// spec, place carriers in its volume and advance the scene, then compare the machine's count with
// what the carriers hold.
class CreatMachineNoGravity_InAShop : public test::StaffWorld {
 protected:
  // Game seconds until the machine's pile next grows, or -1.
  float UntilNextGood(CreatMachineNoGravity& machine, float limit = 5.0f) {
    // Remembers the count at the start and ticks until it is exceeded. The result is only a
    // production interval while nobody is taking goods, since a hand-over lowers the count and
    // delays the match.
    const int before = machine.currentNum;
    return TickUntil([&] { return machine.currentNum > before; }, limit);
  }
};

// ---- Capacity and pacing ------------------------------------------------------------------

struct CapacityCase {
  int level;
  // When set, the machine starts at level 0 and is raised through its stage node while running;
  // otherwise it starts at the level directly.
  bool upgradedDuringPlay;
  int expected;  // maxNum 3 + level x maxNumUp 2
};

class CreatMachineNoGravity_Capacity : public CreatMachineNoGravity_InAShop,
                                       public ::testing::WithParamInterface<CapacityCase> {};

// Both ways to a level must give the same capacity, for example 3 + 2 x 2 = 7 at level 2. Twelve
// positions exceed the highest capacity of 11, so the positions never end production early.
TEST_P(CreatMachineNoGravity_Capacity,
       ThePileStopsAtTheCapacityOfTheLevelHoweverTheLevelWasReached) {
  const CapacityCase c = GetParam();
  test::FlatMachineSpec spec;
  spec.positions = 12;
  spec.maxNum = 3;
  spec.maxNumUp = 2;
  // Eleven goods at 0.1 s each need a little over a second, so the three-second wait reaches every
  // capacity and leaves time for an overrun to show.
  spec.speed = 0.1f;
  spec.speedUp = 0.0f;
  spec.capacityLevel = c.upgradedDuringPlay ? 0 : c.level;
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  if (c.upgradedDuringPlay) {
    // Long enough for the pile to fill to its level 0 capacity of 3 and stop. The upgrades must
    // therefore wake a machine that is already full.
    Seconds(0.5f);
    for (int i = 0; i < c.level; ++i) machine->stageNode->CapticalLevelUp();
  }
  Seconds(3.0f);
  // The limit, the counter and the real stack are checked separately, because the counter could
  // drift away from the goods it stands for.
  EXPECT_EQ(machine->currentMaxNum, c.expected);
  EXPECT_EQ(machine->currentNum, c.expected);
  EXPECT_EQ(static_cast<int>(machine->itemStack.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, CreatMachineNoGravity_Capacity,
                         ::testing::Values(CapacityCase{0, false, 3}, CapacityCase{2, false, 7},
                                           CapacityCase{2, true, 7}, CapacityCase{4, true, 11}));

TEST_F(CreatMachineNoGravity_InAShop, ASpeedUpgradeRestartsTheClockOnTheIntervalOfTheNewLevel) {
  test::FlatMachineSpec spec;  // 1 s - 0.25 s per speed level
  spec.speedLevel = 1;
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  EXPECT_FLOAT_EQ(machine->currentSpeed, 0.75f);
  // Goods appear only on frame ticks, so a measured interval can be off by about a frame.
  EXPECT_NEAR(UntilNextGood(*machine), 0.75f, kFrame * 1.5f);
  EXPECT_NEAR(UntilNextGood(*machine), 0.75f, kFrame * 1.5f);
  // Makes a missing restart visible: carrying on from here, the next good would come after about
  // 0.2 s on the new interval or 0.45 s on the old one, not after 0.5 s.
  Seconds(0.3f);  // part-way through an interval
  machine->stageNode->SpeedLevelUp();
  EXPECT_FLOAT_EQ(machine->currentSpeed, 0.5f);
  EXPECT_NEAR(UntilNextGood(*machine), 0.5f, kFrame * 1.5f)
      << "the next good comes one new interval after the upgrade, not on the old schedule";
  EXPECT_NEAR(UntilNextGood(*machine), 0.5f, kFrame * 1.5f);
}

TEST_F(CreatMachineNoGravity_InAShop, AnIntervalThatWouldNotBePositiveIsLoggedAndHeldAtTheFloor) {
  CaptureSink log;
  test::FlatMachineSpec spec;
  // Four speed levels use up the whole base interval. Zero is not usable as an interval, so the
  // machine warns and takes its minimum instead.
  spec.speedLevel = 4;  // 1 s - 4 x 0.25 s = 0
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  EXPECT_FLOAT_EQ(machine->currentSpeed, CreatMachineNoGravity::kMinInterval);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "production interval"));
}

// ---- Output positions ---------------------------------------------------------------------

TEST_F(CreatMachineNoGravity_InAShop, AfterThreeOfFiveGoodsAreTakenTheNextGoodGoesToPositionTwo) {
  test::FlatMachineSpec spec;
  spec.speed = 100.0f;  // produce only by hand
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  Stock(*machine, 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(machine->itemStack[static_cast<std::size_t>(i)]->transform().parent(),
              &machine->creatPos[static_cast<std::size_t>(i)]->transform());
  // A capacity of 3 ends the hand-over at three goods, leaving two of the five on the machine.
  test::Carrier player = AddPlayer(kInVolume, 3);
  Seconds(0.5f);
  ASSERT_EQ(player.carry->carryCount, 3);
  MoveTo(player, kAway);
  Frames(2);
  EXPECT_EQ(machine->currentNum, 2);
  // Called directly because the clock is set to 100 s. With two goods left the new one belongs at
  // index 2, so the output position follows the current count and does not carry on from the last
  // one used.
  machine->Produce();
  ASSERT_EQ(machine->currentNum, 3);
  EXPECT_EQ(machine->itemStack.back()->transform().parent(), &machine->creatPos[2]->transform());
}

// The positions are a second limit beside the capacity: with three of them and a capacity of 5,
// the pile stops at 3. The shortage is reported once the machine is set up, before any tick, and
// running into it later must not log an error.
TEST_F(CreatMachineNoGravity_InAShop,
       WithFewerPositionsThanCapacityThePileStopsWhenThePositionsRunOut) {
  CaptureSink log;
  test::FlatMachineSpec spec;
  spec.positions = 3;
  spec.maxNum = 5;
  spec.speed = 0.1f;
  spec.speedUp = 0.0f;
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "3 output positions for a capacity of 5"));
  Seconds(2.0f);
  EXPECT_EQ(machine->currentNum, 3);
  // Attempts without a free position must not leave null entries in the stack.
  for (const auto& good : machine->itemStack) EXPECT_TRUE(good);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// ---- Hand-over ----------------------------------------------------------------------------

TEST_F(CreatMachineNoGravity_InAShop, ThePlayerIsServedOneGoodPerCoolDownWithoutGravity) {
  test::FlatMachineSpec spec;
  spec.speed = 100.0f;
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  Stock(*machine, 4);
  test::Carrier player = AddPlayer(kInVolume, 7);
  std::vector<float> takenAt;
  float elapsed = 0.0f;
  int seen = 0;
  while (elapsed < 1.0f) {
    scene.Tick(kFrame);
    elapsed += kFrame;
    // Notes the frame time once for each new good. Two goods in one frame would be noted with the
    // same time, and the zero gap between them then fails the lower bound below.
    for (; seen < player.carry->carryCount; ++seen) takenAt.push_back(elapsed);
  }
  ASSERT_EQ(takenAt.size(), 4u);
  EXPECT_EQ(machine->currentNum, 0);
  for (std::size_t i = 1; i < takenAt.size(); ++i) {
    const float gap = takenAt[i] - takenAt[i - 1];
    // The lower bound allows only for float rounding, as a good must never come early. The upper
    // one allows a few frames, because the cool-down can only be noticed as over on a tick.
    EXPECT_GE(gap, CreatMachineNoGravity::kHandOverCoolDown - 1e-4f) << "good " << i;
    EXPECT_LE(gap, CreatMachineNoGravity::kHandOverCoolDown + 2.5f * kFrame) << "good " << i;
  }
  EXPECT_FLOAT_EQ(machine->coolDown, 0.0f) << "the cool-down ends on exactly 0";
}

TEST_F(CreatMachineNoGravity_InAShop, TwoCarriersShareTheCoolDownAndAreServedOneGoodAtATime) {
  test::FlatMachineSpec spec;
  spec.speed = 100.0f;
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  Stock(*machine, 5);
  // The carrier reported first is served whenever the machine is ready; the other gets goods
  // once the first is full.
  test::Carrier first = AddPlayer(kInVolume, 3);
  test::Carrier second = AddPlayer(kInVolume + glm::vec3(-1.0f, 0.0f, 0.0f), 3);
  int lastTotal = 0;
  // Starts high so that the very first hand-over is not measured against a previous one that never
  // happened.
  int framesSinceLast = 100;
  for (int frame = 0; frame < 60; ++frame) {
    scene.Tick(kFrame);
    ++framesSinceLast;
    // Counts both carriers together, since the cool-down belongs to the machine. Separate
    // cool-downs for each carrier would let the sum rise by two in one frame.
    const int total = first.carry->carryCount + second.carry->carryCount;
    ASSERT_LE(total - lastTotal, 1) << "never two goods in one frame, frame " << frame;
    if (total > lastTotal) {
      EXPECT_GE(framesSinceLast, 3) << "one cool-down of 0.05 s between any two hand-overs";
      framesSinceLast = 0;
    }
    lastTotal = total;
  }
  EXPECT_EQ(lastTotal, 5);
  EXPECT_EQ(first.carry->carryCount + second.carry->carryCount, 5);
  // The first carrier fills up to its capacity of 3 and the other gets the remaining two of the
  // five goods. Comparing the minimum leaves open which of them was served first.
  EXPECT_EQ(std::min(first.carry->carryCount, second.carry->carryCount), 2);
}

TEST_F(CreatMachineNoGravity_InAShop, AFullCarrierGetsNothingWhileThePileGrowsToItsCapacity) {
  test::FlatMachineSpec spec;
  spec.maxNum = 4;
  spec.speed = 0.1f;
  spec.speedUp = 0.0f;
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  test::Carrier player = AddPlayer(kInVolume, 1);
  // One good fills the carrier's capacity of 1, so the machine offers to full hands the whole
  // time. The refusals must neither take goods nor hold up production.
  Load(player, {ItemType::Cake});
  Seconds(1.5f);
  EXPECT_EQ(player.carry->carryCount, 1);
  EXPECT_EQ(machine->currentNum, 4);
  EXPECT_FLOAT_EQ(machine->coolDown, 0.0f) << "a refused hand-over starts no cool-down";
}

// ---- Staff --------------------------------------------------------------------------------

TEST_F(CreatMachineNoGravity_InAShop, EveryWorkerWhoseHandsBecomeFullIsSentOnToADeliveryPlace) {
  AddFloor();
  AddStaffManager();
  GameObject* shelf = AddPlace("Shelf", {6.0f, 0.0f, 6.0f});
  test::FlatMachineSpec spec;
  spec.speed = 100.0f;
  // With a single place to deliver to, the destination of both workers is known in advance.
  spec.deliverTo = {shelf};
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  Stock(*machine, 5);
  StaffController* a = AddWorker("A", kInVolume, {.capacity = 2});
  StaffController* b = AddWorker("B", kInVolume + glm::vec3(-0.8f, 0.0f, 0.0f), {.capacity = 2});
  Frames(1);
  for (StaffController* w : {a, b}) {
    // Sets by hand the state of a worker who has arrived: busy, aimed at this machine and allowed
    // to carry. Without canCarry the machine would pass the worker over.
    w->isBusy = true;
    w->staffTargetInfo = machine->aiTargetInfo;
    w->canCarry = true;  // standing at the machine
  }
  Seconds(0.4f);
  for (StaffController* w : {a, b}) {
    EXPECT_EQ(w->carryItemCtrl->carryCount, 2) << w->name();
    // A worker who has been sent on loses this flag, so the machine stops treating him as standing
    // there even while he is still inside the volume.
    EXPECT_FALSE(w->canCarry) << w->name() << " walks on";
    EXPECT_LT(FlatDistance(w->meshAgent->destination(), shelf->transform().position()), 0.5f)
        << w->name();
  }
  // Two workers with a capacity of 2 take four of the five goods.
  EXPECT_EQ(machine->currentNum, 1);
}

// Being inside the volume is not enough for staff. The worker stands at the same spot as those who
// are served, but canCarry was never set, so nothing is handed over.
TEST_F(CreatMachineNoGravity_InAShop, AWorkerStillWalkingToTheMachineIsNotServed) {
  AddFloor();
  AddStaffManager();
  test::FlatMachineSpec spec;
  spec.speed = 100.0f;
  CreatMachineNoGravity* machine = AddFlatMachine(kMachineAt, spec);
  Stock(*machine, 3);
  StaffController* worker = AddWorker("Walker", kInVolume);
  Seconds(0.5f);
  EXPECT_FALSE(worker->canCarry);
  EXPECT_EQ(worker->carryItemCtrl->carryCount, 0);
  EXPECT_EQ(machine->currentNum, 3);
}

}  // namespace
}  // namespace sweetshop
