// The staff worker: taking an announcement, the 0.5 s before arrival counts, a whole cycle
// from a machine to a mixing machine's inputs, sleeping and waking, and its creation.

#include "staff/StaffController.h"

#include "staff/StaffTestWorld.h"
#include "state/GameManager.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

class StaffControllerTest : public test::StaffWorld {
 protected:
  StaffControllerTest() {
    AddFloor();
    AddStaffManager();
  }
  ~StaffControllerTest() override { GameManager::instance.Reset(); }
  bool Moving(const StaffController& w) const { return w.animator->GetBool("Move"); }
};

TEST_F(StaffControllerTest, OfTwoIdleWorkersOnlyTheFirstRegisteredTakesAnAnnouncement) {
  GameObject* oven = AddTarget("Oven", {5, 0, 5}, ItemType::Bread);
  StaffController* first = AddWorker("First", {-4, 0, -4});
  StaffController* second = AddWorker("Second", {-4, 0, 4});
  Frames(1);
  manager->AddAITarget(InfoOf(oven));
  EXPECT_TRUE(first->isBusy);
  EXPECT_TRUE(manager->finishSetWork);
  EXPECT_TRUE(first->staffTargetInfo.SameTarget(InfoOf(oven)));
  EXPECT_TRUE(Moving(*first));
  EXPECT_FALSE(second->isBusy);
  EXPECT_FALSE(Moving(*second));
  EXPECT_TRUE(manager->AITargets.empty());
  // The next announcement of the same machine reaches the second worker.
  manager->AddAITarget(InfoOf(oven));
  EXPECT_TRUE(second->isBusy);
}

TEST_F(StaffControllerTest, AnIdleWorkerWithNothingPendingStaysIdle) {
  GameObject* table = AddTarget("Table", {5, 0, 5}, ItemType::Trash, {}, "Table");
  StaffController* worker = AddWorker("Worker", {-4, 0, -4});
  Frames(1);
  manager->AddAITarget(InfoOf(table));  // an announcement, but only for the cleaner
  EXPECT_FALSE(worker->isBusy);
  EXPECT_FALSE(manager->finishSetWork);
}

TEST_F(StaffControllerTest, ArrivalIsReportedOnlyAfterHalfASecondEvenAtTheWorkersFeet) {
  GameObject* spot = AddPlace("Spot", {2, 0, 2});
  StaffController* worker = AddWorker("Worker", {2, 0, 2});
  Frames(2);
  worker->SetNav(spot);
  EXPECT_FALSE(worker->canCarry);
  const float took = TickUntil([&] { return worker->canCarry; }, 2.0f);
  EXPECT_GE(took, StaffController::kStartRunDelay - 1e-4f);
  EXPECT_LE(took, StaffController::kStartRunDelay + 2.0f * kFrame);
  EXPECT_FALSE(worker->isRun);
  EXPECT_FALSE(Moving(*worker));
}

TEST_F(StaffControllerTest, ANewTripRestartsTheHalfSecondBeforeArrivalCounts) {
  GameObject* spot = AddPlace("Spot", {2, 0, 2});
  StaffController* worker = AddWorker("Worker", {2, 0, 2});
  Frames(2);
  worker->SetNav(spot);
  Seconds(0.3f);
  worker->SetNav(spot);
  Seconds(0.35f);  // 0.65 s after the first trip, 0.35 s after the second
  EXPECT_FALSE(worker->canCarry);
  Seconds(0.2f);
  EXPECT_TRUE(worker->canCarry);
}

TEST_F(StaffControllerTest, SetNavWithoutATargetChangesNothing) {
  StaffController* worker = AddWorker("Worker", {2, 0, 2});
  Frames(1);
  worker->canCarry = true;
  worker->SetNav(nullptr);
  EXPECT_TRUE(worker->canCarry);
  EXPECT_FALSE(worker->animator->HasParameter("Move"));
  EXPECT_FALSE(worker->IsInvoking("StartRun"));
}

TEST_F(StaffControllerTest, ANamedStopDistanceWalksWithoutTouchingArrival) {
  GameObject* spot = AddPlace("Spot", {6, 0, 0});
  StaffController* worker = AddWorker("Worker", {-4, 0, 0});
  Frames(1);
  worker->meshAgent->isStopped = true;
  worker->canCarry = true;
  worker->SetNav(spot, 1.5f);
  EXPECT_FALSE(worker->meshAgent->isStopped);
  EXPECT_FLOAT_EQ(worker->meshAgent->stoppingDistance, 1.5f);
  EXPECT_TRUE(Moving(*worker));
  EXPECT_TRUE(worker->canCarry);
  EXPECT_FALSE(worker->IsInvoking("StartRun"));
  ASSERT_GT(TickUntil([&] { return !worker->meshAgent->hasPath(); }, 8.0f), 0.0f);
  EXPECT_NEAR(FlatDistance(worker->transform().position(), spot->transform().position()), 1.5f,
              0.3f);
}

// One cycle: the oven announces itself, the first idle worker walks there, is filled, is sent
// on to the mixing machine's inputs, unloads there, is released and stands there, idle.
TEST_F(StaffControllerTest, AWorkerCarriesAMachinesGoodsToTheirDeliveryPlaceAndWaitsThere) {
  Mixer mixer = AddMixer({7, 0, 0}, {7, 0, -6}, {ItemType::Bread});
  mixer.machine->speed = 100.0f;
  mixer.machine->SpeedLevelUp(0);
  test::FlatMachineSpec spec;
  spec.speed = 0.2f;
  spec.speedUp = 0.0f;
  spec.deliverTo = {mixer.inputTarget};
  CreatMachineNoGravity* oven = AddFlatMachine({-6, 0, 0}, spec);
  StaffController* worker = AddWorker("Worker", {0, 0, 6}, {.capacity = 3});
  StaffController* idle = AddWorker("Idle", {0, 0, -8}, {.capacity = 3});

  // 3 s: the oven's first announcement; the worker goes.
  ASSERT_GT(TickUntil([&] { return worker->isBusy; }, 3.5f), 0.0f);
  EXPECT_FALSE(idle->isBusy);
  oven->CancelInvoke("SetWork");  // no further announcements: one worker's cycle
  EXPECT_TRUE(worker->staffTargetInfo.SameTarget(oven->aiTargetInfo));
  // At the oven it is filled and sent on.
  ASSERT_GT(TickUntil([&] { return worker->carryItemCtrl->carryCount == 3; }, 6.0f), 0.0f);
  EXPECT_LT(FlatDistance(worker->transform().position(), {-6, 0, 0}), 1.5f);
  Frames(2);
  EXPECT_FALSE(worker->canCarry) << "walking on";
  // At the mixer it unloads every good into the input and is released there.
  ASSERT_GT(TickUntil([&] { return !worker->isBusy; }, 8.0f), 0.0f);
  EXPECT_EQ(worker->carryItemCtrl->carryCount, 0);
  EXPECT_EQ(mixer.machine->rawsInfos[0].itemStack.size(), 3u);
  EXPECT_EQ(worker->staffTargetInfo.type, ItemType::Nothing);
  EXPECT_LT(FlatDistance(worker->transform().position(), {7, 0, 0}), 1.5f);
  const glm::vec3 restedAt = worker->transform().position();
  Seconds(1.0f);
  EXPECT_TRUE(worker->canCarry) << "it keeps standing at the delivery place";
  EXPECT_LT(FlatDistance(worker->transform().position(), restedAt), 0.2f);
  EXPECT_FALSE(idle->isBusy) << "one announcement, one worker";
}

TEST_F(StaffControllerTest, AWorkerWhoseTargetIsRemovedSleepsUntilTheNextAnnouncement) {
  GameObject* oven = AddTarget("Oven", {5, 0, 5}, ItemType::Bread);
  StaffController* worker = AddWorker("Worker", {-4, 0, -4});
  Frames(1);
  manager->AddAITarget(InfoOf(oven));
  ASSERT_TRUE(worker->isBusy);
  manager->RemoveTarget(InfoOf(oven));
  EXPECT_FALSE(worker->isBusy);
  EXPECT_TRUE(worker->sleepEffect->activeSelf()) << "asleep";
  EXPECT_EQ(worker->staffTargetInfo.type, ItemType::Nothing) << "the removed target is forgotten";
  GameObject* mixer = AddTarget("Mixer", {5, 0, -5}, ItemType::Cake);
  manager->AddAITarget(InfoOf(mixer));
  EXPECT_TRUE(worker->isBusy);
  EXPECT_FALSE(worker->sleepEffect->activeSelf()) << "woken by the announcement";
  EXPECT_TRUE(worker->staffTargetInfo.SameTarget(InfoOf(mixer)));
}

TEST_F(StaffControllerTest, AWorkerWhoseTargetIsRemovedWhileWorkWaitsUsuallyGoesOn) {
  GameObject* oven = AddTarget("Oven", {5, 0, 5}, ItemType::Bread);
  GameObject* mixer = AddTarget("Mixer", {5, 0, -5}, ItemType::Cake);
  StaffController* worker = AddWorker("Worker", {-4, 0, -4});
  Frames(1);
  int asleep = 0;
  for (int round = 0; round < 80; ++round) {
    worker->isBusy = false;
    worker->staffTargetInfo = worker->startTargetInfo;
    manager->AITargets.clear();
    manager->staffsOnWork.clear();
    manager->AddAITarget(InfoOf(oven));
    ASSERT_TRUE(worker->isBusy);
    manager->AITargets.push_back(InfoOf(mixer));  // other work pending
    manager->RemoveTarget(InfoOf(oven));
    if (!worker->isBusy) {
      ++asleep;
      continue;
    }
    ASSERT_TRUE(worker->staffTargetInfo.SameTarget(InfoOf(mixer))) << "it takes the other work";
    ASSERT_TRUE(worker->IsInvoking("StartRun")) << "and walks there";
  }
  EXPECT_GT(asleep, 0) << "one draw in eight sleeps";
  EXPECT_LT(asleep, 30) << "the others go on";
}

TEST_F(StaffControllerTest, AWorkerTakesThePlayersSpeedLevelAndItsCarrierCapacityAtCreation) {
  GameObject* holder = scene.CreateObject("GameManager", nullptr, false);
  auto* game = holder->AddComponent<GameManager>();
  game->playerMoveSpeedLevel = 3;
  GameManager::instance = game;
  StaffController* worker = AddWorker("Worker", {-4, 0, -4}, {.capacity = 3, .speed = 2.0f});
  EXPECT_FLOAT_EQ(worker->meshAgent->speed, 2.0f * 1.3f);
  // The carrier's capacity comes from its scene-set `max`.
  GameObject* object = scene.CreateObject("Other", nullptr, false);
  object->SetTag("Worker");
  auto* carry = object->AddComponent<CarryItemCtrl>();
  carry->MaxCount = 7;
  carry->max = 4;
  auto* other = object->AddComponent<StaffController>();
  other->stageNode = AddNode(StageType::Staff2);
  CaptureSink log;
  object->SetActive(true);
  EXPECT_EQ(other->carryItemCtrl.Get(), carry);
  EXPECT_EQ(carry->MaxCount, 4);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no meshAgent"));
}

TEST_F(StaffControllerTest, AWorkerThatTakesWorkBeforeItsStartKeepsItsTarget) {
  GameObject* shelf = AddPlace("Shelf", {6, 0, -6});
  GameObject* oven = AddTarget("Oven", {5, 0, 5}, ItemType::Bread, {shelf});
  manager->AITargets.push_back(InfoOf(oven));
  StaffController* worker = AddWorker("Hired", {-4, 0, -4});
  manager->AddAITarget(InfoOf(oven));  // the same frame it was bought
  ASSERT_TRUE(worker->isBusy);
  Frames(1);  // its start
  EXPECT_TRUE(worker->staffTargetInfo.SameTarget(InfoOf(oven)));
}

}  // namespace
}  // namespace sweetshop
