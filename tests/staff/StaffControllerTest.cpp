// The staff worker: taking an announcement, the 0.5 s before arrival counts, a whole cycle
// from a machine to a mixing machine's inputs, sleeping and waking, its creation, its station
// levels, and the ways it keeps going when a spot is taken or a place takes nothing.

#include "staff/StaffController.h"

#include "staff/StaffTestWorld.h"
#include "state/GameManager.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

class StaffController_InAShop : public test::StaffWorld {
 protected:
  StaffController_InAShop() {
    AddFloor();
    AddStaffManager();
  }
  ~StaffController_InAShop() override { GameManager::instance.Reset(); }
  bool Moving(const StaffController& w) const { return w.animator->GetBool("Move"); }
};

TEST_F(StaffController_InAShop, OfTwoIdleWorkersOnlyTheFirstRegisteredTakesAnAnnouncement) {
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

TEST_F(StaffController_InAShop, AnIdleWorkerWithNothingPendingStaysIdle) {
  GameObject* table = AddTarget("Table", {5, 0, 5}, ItemType::Trash, {}, "Table");
  StaffController* worker = AddWorker("Worker", {-4, 0, -4});
  Frames(1);
  manager->AddAITarget(InfoOf(table));  // an announcement, but only for the cleaner
  EXPECT_FALSE(worker->isBusy);
  EXPECT_FALSE(manager->finishSetWork);
}

TEST_F(StaffController_InAShop, ArrivalIsReportedOnlyAfterHalfASecondEvenAtTheWorkersFeet) {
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

TEST_F(StaffController_InAShop, ANewTripRestartsTheHalfSecondBeforeArrivalCounts) {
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

TEST_F(StaffController_InAShop, SetNavWithoutATargetChangesNothing) {
  StaffController* worker = AddWorker("Worker", {2, 0, 2});
  Frames(1);
  worker->canCarry = true;
  worker->SetNav(nullptr);
  EXPECT_TRUE(worker->canCarry);
  EXPECT_FALSE(worker->animator->HasParameter("Move"));
  EXPECT_FALSE(worker->IsInvoking("StartRun"));
}

TEST_F(StaffController_InAShop, ANamedStopDistanceWalksWithoutTouchingArrival) {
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
TEST_F(StaffController_InAShop, AWorkerCarriesAMachinesGoodsToTheirDeliveryPlaceAndWaitsThere) {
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

TEST_F(StaffController_InAShop, AWorkerWhoseTargetIsRemovedSleepsUntilTheNextAnnouncement) {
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

TEST_F(StaffController_InAShop, AWorkerWhoseTargetIsRemovedWhileWorkWaitsUsuallyGoesOn) {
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

TEST_F(StaffController_InAShop, AWorkerTakesThePlayersSpeedLevelAndItsCarrierCapacityAtCreation) {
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

TEST_F(StaffController_InAShop, AWorkerThatTakesWorkBeforeItsStartKeepsItsTarget) {
  GameObject* shelf = AddPlace("Shelf", {6, 0, -6});
  GameObject* oven = AddTarget("Oven", {5, 0, 5}, ItemType::Bread, {shelf});
  manager->AITargets.push_back(InfoOf(oven));
  StaffController* worker = AddWorker("Hired", {-4, 0, -4});
  manager->AddAITarget(InfoOf(oven));  // the same frame it was bought
  ASSERT_TRUE(worker->isBusy);
  Frames(1);  // its start
  EXPECT_TRUE(worker->staffTargetInfo.SameTarget(InfoOf(oven)));
}

// ---- Station levels --------------------------------------------------------------------------

TEST_F(StaffController_InAShop, StationLevelsRaiseTheWorkersCapacityAndWalkingSpeed) {
  struct Case {
    int capacityLevel, speedLevel;
    int wantCapacity;
    float wantSpeed;
  };
  // Base: capacity 3, 2 m/s; carryIncreas 2 goods, speedIncreas 0.25 per level.
  for (const Case& c :
       {Case{0, 0, 3, 2.0f}, Case{1, 0, 5, 2.0f}, Case{2, 1, 7, 2.5f}, Case{0, 2, 3, 3.0f}}) {
    StageNode* node = AddNode(StageType::Staff2);
    GameObject* object = scene.CreateObject("Levelled", nullptr, false);
    object->SetTag("Worker");
    auto* agent = object->AddComponent<NavMeshAgent>();
    auto* carry = object->AddComponent<CarryItemCtrl>();
    carry->MaxCount = carry->max = 3;
    auto* worker = object->AddComponent<StaffController>();
    worker->meshAgent = agent;
    worker->speed = 2.0f;
    worker->carryIncreas = 2;
    worker->speedIncreas = 0.25f;
    worker->stageNode = node;
    object->SetActive(true);
    // Bought steps reach the worker through its station, as the panel's presses do.
    node->currentCapacityLevel = c.capacityLevel;
    node->currentSpeedLevel = c.speedLevel;
    worker->CapticalLevelUp(c.capacityLevel);
    worker->SpeedLevelUp(c.speedLevel);
    EXPECT_EQ(carry->MaxCount, c.wantCapacity) << "capacity level " << c.capacityLevel;
    EXPECT_FLOAT_EQ(agent->speed, c.wantSpeed) << "speed level " << c.speedLevel;
    worker->UpdatePlayerCapacity();  // the player's capacity changing keeps the station's step
    EXPECT_EQ(carry->MaxCount, c.wantCapacity);
  }
}

// ---- Nothing stalls a worker -----------------------------------------------------------------

TEST_F(StaffController_InAShop, AWorkerKeptFromItsSpotByOthersTriesAgainInsteadOfSettlingShort) {
  const glm::vec3 spotAt{4, 0, 0};
  GameObject* spot = AddPlace("Spot", spotAt);
  // Two workers standing on the spot, holding their places.
  StaffController* blockerA = AddWorker("BlockerA", spotAt);
  StaffController* blockerB = AddWorker("BlockerB", spotAt + glm::vec3(0.0f, 0.0f, 0.5f));
  StaffController* worker = AddWorker("Worker", {-6, 0, 0});
  Frames(2);
  blockerA->meshAgent->isStopped = true;
  blockerB->meshAgent->isStopped = true;
  worker->isBusy = true;  // sent there for work; nothing changes hands where it ends up
  worker->SetNav(spot);
  Seconds(6.0f);
  ASSERT_GT(FlatDistance(worker->transform().position(), spotAt), 0.6f) << "not kept off";
  // The spot clears: the next try reaches it.
  blockerA->transform().SetPosition({-6, 0, 6});
  blockerB->transform().SetPosition({-6, 0, -6});
  EXPECT_GT(
      TickUntil([&] { return FlatDistance(worker->transform().position(), spotAt) < 0.3f; }, 6.0f),
      0.0f)
      << "it settled short of its spot for good";
}

TEST_F(StaffController_InAShop, AWorkerAtADeliveryPlaceThatTakesNothingGivesUpAndDeliversLater) {
  // A mixing machine whose bread input and output are full: the worker's bread cannot go in.
  Mixer mixer = AddMixer({6, 0, 0}, {6, 0, -6}, {ItemType::Bread}, 2, 0);
  mixer.machine->CancelInvoke("Produce");  // it could not make anything (and would call staff)
  for (int i = 0; i < 2; ++i) mixer.machine->ProductItem();
  for (int i = 0; i < 2; ++i) {
    GameObject* good = Good(ItemType::Bread);
    mixer.machine->rawsInfos[0].itemStack.push_back(good);
    good->transform().SetParent(&mixer.machine->rawsInfos[0].creatPos->transform(), false);
  }
  GameObject* oven = AddTarget("Oven", {-6, 0, -6}, ItemType::Bread, {mixer.inputTarget});
  StaffController* worker = AddWorker("Worker", {-6, 0, -6});
  Frames(1);
  Load(test::Carrier{&worker->gameObject(), worker->carryItemCtrl.Get(), nullptr},
       {ItemType::Bread, ItemType::Bread});
  worker->isBusy = true;
  worker->staffTargetInfo = InfoOf(oven);
  worker->SetNextPos();
  const float limit = StaffController::kPatience * (StaffController::kMaxDeliveryTries + 1) + 10.0f;
  const float took = TickUntil([&] { return !worker->isBusy; }, limit);
  ASSERT_GT(took, 0.0f) << "the worker stood at the full input for good";
  EXPECT_EQ(worker->carryItemCtrl->carryCount, 2) << "it keeps what it could not deliver";
  EXPECT_EQ(worker->staffTargetInfo.type, ItemType::Bread) << "and the target it came from";
  ASSERT_GT(TickUntil([&] { return worker->canCarry; }, 8.0f), 0.0f);
  EXPECT_LT(FlatDistance(worker->transform().position(), {-6, 0, -6}), 1.0f)
      << "it walks back to where it started";
  // Room again: the next announcement sends it to deliver, and it is done with that target.
  mixer.machine->productStack.clear();  // carried away
  mixer.machine->UseRaw(0);
  mixer.machine->UseRaw(0);
  manager->AddAITarget(InfoOf(AddTarget("Other", {0, 0, 8}, ItemType::IceCream)));
  ASSERT_TRUE(worker->isBusy);
  EXPECT_TRUE(worker->staffTargetInfo.SameTarget(InfoOf(oven))) << "sent to deliver, not to fetch";
  ASSERT_GT(TickUntil([&] { return worker->carryItemCtrl->carryCount == 0; }, 10.0f), 0.0f);
  EXPECT_EQ(mixer.machine->rawsInfos[0].itemStack.size(), 2u);
  EXPECT_FALSE(worker->isBusy);
  EXPECT_EQ(worker->staffTargetInfo.type, ItemType::Nothing);
}

TEST_F(StaffController_InAShop, AWorkerWithNowhereToTakeItsGoodsOrNothingToPickUpGivesUp) {
  struct Case {
    const char* what;
    bool loaded;  // full stack at a machine whose delivery places are all closed
  };
  for (const Case& c : {Case{"no delivery place open", true}, Case{"nothing to pick up", false}}) {
    SCOPED_TRACE(c.what);
    GameObject* closed = AddPlace("ClosedShelf", {6, 0, 6}, false);
    GameObject* oven = AddTarget("Oven", {-2, 0, -2}, ItemType::Bread, {closed});
    GameObject* home = AddPlace("Home", {-8, 0, 6});
    StaffController* worker = AddWorker("Worker", {-2, 0, -2});
    worker->startTargetInfo.aiTarget = home;
    Frames(1);
    if (c.loaded) {
      Load(test::Carrier{&worker->gameObject(), worker->carryItemCtrl.Get(), nullptr},
           {ItemType::Bread, ItemType::Bread, ItemType::Bread});
    }
    CaptureSink log;
    manager->AddAITarget(InfoOf(oven));
    ASSERT_TRUE(worker->isBusy);
    if (c.loaded) {
      ASSERT_GT(TickUntil([&] { return worker->canCarry; }, 3.0f), 0.0f);
      worker->SetNextPos();  // what the machine does with a full worker
    }
    const float limit =
        StaffController::kPatience * (StaffController::kMaxDeliveryTries + 1) + 5.0f;
    EXPECT_GT(TickUntil([&] { return !worker->isBusy; }, limit), 0.0f) << "busy for good";
    EXPECT_EQ(worker->staffTargetInfo.type, c.loaded ? ItemType::Bread : ItemType::Nothing)
        << "goods in hand keep the target they came from";
    EXPECT_GT(TickUntil([&] { return worker->canCarry; }, 8.0f), 0.0f);
    EXPECT_LT(FlatDistance(worker->transform().position(), home->transform().position()), 1.0f)
        << "it walks back to its start point";
    scene.Destroy(&worker->gameObject());
    Frames(1);
  }
}

}  // namespace
}  // namespace sweetshop
