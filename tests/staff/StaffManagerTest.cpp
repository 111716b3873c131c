// The staff manager's lists: machine targets once, tables once per announcement, handing a
// target to a worker, removals by others and by the worker itself, and the cleaner told.

#include "staff/StaffManager.h"

#include "staff/StaffTestWorld.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

// Checks how the staff manager's lists change as targets are announced, handed out and removed.
// Announced machines wait in AITargets and tables in RobotTargets; GetTarget moves a pending
// machine to a worker and notes the pair in staffsOnWork, and GetTargetRobot takes tables out. The
// fixture also counts SetWork events, so a test can tell an announcement from a list entry. Tests
// that push into AITargets directly raise no event, which keeps idle workers from taking the
// target before the test asks for it.
class StaffManager_InAShop : public test::StaffWorld {
 protected:
  StaffManager_InAShop() {
    AddStaffManager();
    EventCenter::GetInstance().AddEventListener(
        EventTypes::SetWork,
        EventCenter::Listener::Keyed(&announcements, "count", [this] { ++announcements; }));
  }
  // Tables may be listed several times, so this counts entries instead of testing for presence; 0
  // means the table is not listed.
  int Occurrences(GameObject* table) const {
    return static_cast<int>(std::count(manager->RobotTargets.begin(), manager->RobotTargets.end(),
                                       Ref<GameObject>(table)));
  }
  // Goes up by one for each SetWork event. The lists alone cannot show this, since a repeated
  // machine leaves them unchanged.
  int announcements = 0;
};

TEST_F(StaffManager_InAShop, TheSameMachineAnnouncedTwiceIsListedOnceButAnnouncedTwice) {
  GameObject* oven = AddTarget("Oven", {}, ItemType::Bread);
  // Set by hand so that the false below must come from the announcement. There is no worker here
  // to take the target and set it again.
  manager->finishSetWork = true;
  manager->AddAITarget(InfoOf(oven));
  EXPECT_FALSE(manager->finishSetWork) << "every announcement clears it";
  AITargetInfo copy = InfoOf(oven);  // another copy of the same record
  manager->AddAITarget(copy);
  EXPECT_EQ(manager->AITargets.size(), 1u);
  EXPECT_EQ(announcements, 2);
  EXPECT_TRUE(manager->RobotTargets.empty());
  EXPECT_FALSE(manager->NoWork());
}

TEST_F(StaffManager_InAShop, ATableIsListedOncePerAnnouncementAndRemovedOneOccurrenceAtATime) {
  GameObject* table = AddTarget("Table", {}, ItemType::Trash, {}, "Table");
  // Three entries are then used up one by one: RemoveTarget leaves 2, the first GetTargetRobot
  // leaves 1, the second takes the last, and the third answers null. Erasing all matches at once
  // would lose visits still owed to the table.
  for (int i = 0; i < 3; ++i) manager->AddAITarget(InfoOf(table));
  EXPECT_EQ(Occurrences(table), 3);
  EXPECT_EQ(announcements, 3);
  EXPECT_TRUE(manager->NoWork()) << "tables waiting for the cleaner are no work for staff";
  manager->RemoveTarget(InfoOf(table));
  EXPECT_EQ(Occurrences(table), 2);
  EXPECT_EQ(manager->GetTargetRobot(), table);
  EXPECT_EQ(Occurrences(table), 1);
  EXPECT_EQ(manager->GetTargetRobot(), table);
  EXPECT_EQ(manager->GetTargetRobot(), nullptr);
}

TEST_F(StaffManager_InAShop, ATargetWithoutASceneObjectIsRefusedWithAWarning) {
  CaptureSink log;
  // A default record has no target object. It must be turned away before both the list and the
  // event, hence the empty list and the count of 0.
  manager->AddAITarget(AITargetInfo{});
  EXPECT_TRUE(manager->AITargets.empty());
  EXPECT_EQ(announcements, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "without a scene object"));
}

TEST_F(StaffManager_InAShop, AWorkerOnItsStartTargetTakesAPendingTargetAndTheFirstWorkerIsKept) {
  AddFloor();
  GameObject* oven = AddTarget("Oven", {}, ItemType::Bread);
  StaffController* first = AddWorker("First", {3, 0, 3});
  StaffController* second = AddWorker("Second", {-3, 0, 3});
  manager->AITargets.push_back(InfoOf(oven));
  // Passing the start target marks the worker as having no errand, so the answer comes from the
  // pending list. The record leaves that list and is copied into the worker's staffTargetInfo.
  EXPECT_EQ(manager->GetTarget(*first, first->startTargetInfo), oven);
  EXPECT_TRUE(manager->AITargets.empty());
  EXPECT_TRUE(first->staffTargetInfo.SameTarget(InfoOf(oven)));
  EXPECT_EQ(first->staffTargetInfo.type, ItemType::Bread);
  // The same oven is put back so that the second worker receives a target that already has an
  // entry. The map is keyed by the target object and holds one worker for each, here still the
  // first.
  manager->AITargets.push_back(InfoOf(oven));
  EXPECT_EQ(manager->GetTarget(*second, second->startTargetInfo), oven);
  ASSERT_EQ(manager->staffsOnWork.size(), 1u);
  EXPECT_EQ(manager->staffsOnWork[oven].Get(), first) << "an existing entry stays";
}

TEST_F(StaffManager_InAShop, AWorkerAtAPickUpPlaceIsGivenADeliveryPlaceAndTheListsStayAsTheyWere) {
  AddFloor();
  CaptureSink log;
  GameObject* shelf = AddPlace("Shelf", {});
  GameObject* oven = AddTarget("Oven", {}, ItemType::Bread, {shelf});
  GameObject* mixer = AddTarget("Mixer", {}, ItemType::Cake);
  StaffController* worker = AddWorker("Worker", {3, 0, 3});
  // Pending work that must be left alone: the worker is at the oven, so it needs a place to
  // deliver, not another pick-up.
  manager->AITargets.push_back(InfoOf(mixer));
  // The shelf is the oven's only delivery place, so the answer is fixed.
  EXPECT_EQ(manager->GetTarget(*worker, InfoOf(oven)), shelf);
  EXPECT_EQ(manager->AITargets.size(), 1u);
  EXPECT_TRUE(manager->staffsOnWork.empty());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Bread"));
}

TEST_F(StaffManager_InAShop, GetTargetWithNothingPendingAnswersNone) {
  AddFloor();
  CaptureSink log;
  StaffController* worker = AddWorker("Worker", {3, 0, 3});
  EXPECT_EQ(manager->GetTarget(*worker, worker->startTargetInfo), nullptr);
  EXPECT_EQ(worker->staffTargetInfo.type, ItemType::Nothing);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Nothing"));
}

TEST_F(StaffManager_InAShop, ATargetWhoseObjectWasDestroyedIsNeverHandedOut) {
  AddFloor();
  GameObject* gone = AddTarget("Gone", {}, ItemType::Bread);
  GameObject* oven = AddTarget("Oven", {}, ItemType::Bread);
  GameObject* oldTable = AddTarget("OldTable", {}, ItemType::Trash, {}, "Table");
  // Announced ahead of the oven, so the manager has to pass over the destroyed target to reach the
  // live one.
  manager->AddAITarget(InfoOf(gone));
  manager->AddAITarget(InfoOf(oven));
  manager->AddAITarget(InfoOf(oldTable));
  scene.Destroy(gone);
  scene.Destroy(oldTable);
  Frames(1);
  // Created after the announcements, because an idle worker already present would have taken a
  // target as soon as it was announced.
  StaffController* worker = AddWorker("Worker", {3, 0, 3});
  EXPECT_EQ(manager->GetTarget(*worker, worker->startTargetInfo), oven);
  // Holds only if the destroyed machine no longer counts as work once the oven has been handed
  // out.
  EXPECT_TRUE(manager->NoWork());
  EXPECT_EQ(manager->GetTargetRobot(), nullptr);
}

TEST_F(StaffManager_InAShop, RemoveTargetPutsTheWorkerOnItToSleepWhenNoWorkIsLeft) {
  AddFloor();
  GameObject* oven = AddTarget("Oven", {2, 0, 2}, ItemType::Bread);
  StaffController* worker = AddWorker("Worker", {3, 0, 3});
  Frames(1);
  manager->AddAITarget(InfoOf(oven));  // the worker takes it
  ASSERT_TRUE(worker->isBusy);
  ASSERT_EQ(manager->staffsOnWork.count(oven), 1u);
  // The only worker is busy, so this second announcement stays pending. RemoveTarget now has both
  // a pending record and a staffsOnWork entry to clear.
  manager->AddAITarget(InfoOf(oven));  // announced again while it works
  ASSERT_EQ(manager->AITargets.size(), 1u);
  // With the pending record gone nothing else is waiting, so the worker is sure to sleep; other
  // pending work could have kept it going.
  manager->RemoveTarget(InfoOf(oven));
  EXPECT_TRUE(manager->AITargets.empty());
  EXPECT_TRUE(manager->staffsOnWork.empty());
  EXPECT_FALSE(worker->isBusy) << "no work left: it falls asleep";
  EXPECT_TRUE(worker->sleepEffect->activeSelf());
}

TEST_F(StaffManager_InAShop, RemoveTargetDontStopActsOnlyOnAPendingTarget) {
  AddFloor();
  GameObject* oven = AddTarget("Oven", {2, 0, 2}, ItemType::Bread);
  StaffController* worker = AddWorker("Worker", {3, 0, 3});
  Frames(1);
  manager->AddAITarget(InfoOf(oven));
  ASSERT_EQ(manager->staffsOnWork.count(oven), 1u);
  manager->RemoveTargetDontStop(InfoOf(oven));  // taken, not pending: nothing at all
  EXPECT_EQ(manager->staffsOnWork.count(oven), 1u);
  // The busy worker cannot take this one, so the target is pending and the next call does act: it
  // clears the record and the staffsOnWork entry but, unlike RemoveTarget, leaves the worker busy.
  manager->AddAITarget(InfoOf(oven));
  manager->RemoveTargetDontStop(InfoOf(oven));
  EXPECT_TRUE(manager->AITargets.empty());
  EXPECT_TRUE(manager->staffsOnWork.empty());
  EXPECT_TRUE(worker->isBusy) << "the worker goes on with its work";
}

}  // namespace
}  // namespace sweetshop
