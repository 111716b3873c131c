// EventCenter: ordered, snapshot-per-trigger listener lists in two separate tables.

#include "engine/core/Scene.h"
#include "framework/EventCenter.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

using Journal = std::vector<std::string>;

// Plain listener that writes its label to a journal it does not own. The same object can be
// registered through On, which takes nothing, or OnWith, which takes an argument, so one type
// serves both tables.
struct Listener {
  Journal* journal = nullptr;
  std::string label;
  void On() { journal->push_back(label); }
  // The argument must hold exactly an int: label "with" and std::any(5) give "with=5", while any
  // other stored type makes std::any_cast throw std::bad_any_cast.
  void OnWith(const std::any& argument) {
    journal->push_back(label + "=" + std::to_string(std::any_cast<int>(argument)));
  }
};

// A listener whose lifetime belongs to a scene. It records its name, "Worker" or "Other" in the
// test below, and journal must be set before the first trigger because it starts out null.
class ListeningComponent : public Component {
 public:
  Journal* journal = nullptr;
  void SetWork() { journal->push_back(name()); }
};

// All tests share the one EventCenter, so the table is emptied on both sides of each test. By the
// time TearDown runs, the listeners declared in the test body are already gone, and Clear drops
// the registrations that still point at them before another trigger can happen.
class EventCenter_InAScene : public ::testing::Test {
 protected:
  void SetUp() override { events.Clear(); }
  void TearDown() override { events.Clear(); }
  Listener Make(std::string label) { return Listener{&journal, std::move(label)}; }

  EventCenter& events = EventCenter::GetInstance();
  Journal journal;
};

TEST_F(EventCenter_InAScene, ListenersRunInRegistrationOrderAndTwiceWhenAddedTwice) {
  Listener a = Make("a");
  Listener b = Make("b");
  events.AddEventListener(EventTypes::SetWork, &a, &Listener::On);
  events.AddEventListener(EventTypes::SetWork, &b, &Listener::On);
  events.AddEventListener(EventTypes::SetWork, &a, &Listener::On);
  events.EventTrigger(EventTypes::SetWork);
  EXPECT_EQ(journal, (Journal{"a", "b", "a"}));

  journal.clear();
  // The list is a, b, a. Taking out the last match leaves a, b; taking out the first would leave
  // b, a, which the next expectation would catch.
  events.RemoveEventListener(EventTypes::SetWork, &a, &Listener::On);
  events.EventTrigger(EventTypes::SetWork);
  EXPECT_EQ(journal, (Journal{"a", "b"})) << "removal takes the most recent registration";

  journal.clear();
  events.EventTrigger(EventTypes::isHappyPanel);
  EXPECT_TRUE(journal.empty()) << "other events reach nobody";
}

TEST_F(EventCenter_InAScene, RemovingTheOnlyListenerLeavesAnEmptyEntryThatWorksAgain) {
  Listener a = Make("a");
  // Nothing has been registered for this event since SetUp, so this shows that a removal does not
  // create an entry as a side effect.
  events.RemoveEventListener(EventTypes::isHappyPanel, &a, &Listener::On);
  EXPECT_FALSE(events.HasEntry(EventTypes::isHappyPanel)) << "removing from no entry does nothing";

  events.AddEventListener(EventTypes::isHappyPanel, &a, &Listener::On);
  events.RemoveEventListener(EventTypes::isHappyPanel, &a, &Listener::On);
  // The list is already empty here. A surplus removal must be harmless and must keep the entry,
  // which is what separates this case from the one with no entry above.
  events.RemoveEventListener(EventTypes::isHappyPanel, &a, &Listener::On);
  EXPECT_TRUE(events.HasEntry(EventTypes::isHappyPanel));
  events.EventTrigger(EventTypes::isHappyPanel);
  EXPECT_TRUE(journal.empty());

  events.AddEventListener(EventTypes::isHappyPanel, &a, &Listener::On);
  events.EventTrigger(EventTypes::isHappyPanel);
  EXPECT_EQ(journal, (Journal{"a"}));
}

TEST_F(EventCenter_InAScene, ATriggerCallsTheListAsItStoodWhenItBegan) {
  Listener late = Make("late");
  Listener second = Make("second");
  // A listener that edits the list while it is being walked: it appends one listener and removes
  // another that has not had its turn yet.
  struct Meddler {
    EventCenter* events;
    Listener* late;
    Listener* second;
    Journal* journal;
    void On() {
      journal->push_back("meddler");
      events->AddEventListener(EventTypes::SetWork, late, &Listener::On);
      events->RemoveEventListener(EventTypes::SetWork, second, &Listener::On);
    }
  } meddler{&events, &late, &second, &journal};
  events.AddEventListener(EventTypes::SetWork, &meddler, &Meddler::On);
  events.AddEventListener(EventTypes::SetWork, &second, &Listener::On);

  events.EventTrigger(EventTypes::SetWork);
  // The running trigger works from the list meddler, second. So second is still called although it
  // was just removed, and late is not called although it was just added.
  EXPECT_EQ(journal, (Journal{"meddler", "second"}));
  journal.clear();
  // The stored list is now meddler, late. Without this removal the next trigger would run meddler
  // again, which would journal itself and register late a second time.
  events.RemoveEventListener(EventTypes::SetWork, &meddler, &Meddler::On);
  events.EventTrigger(EventTypes::SetWork);
  EXPECT_EQ(journal, (Journal{"late"}));
}

TEST_F(EventCenter_InAScene, TheTablesWithAndWithoutArgumentAreSeparate) {
  Listener plain = Make("plain");
  Listener with = Make("with");
  // Both calls use the same event; the signature of the bound method decides which table receives
  // the registration.
  events.AddEventListener(EventTypes::CustomerCapticalLevelUp, &plain, &Listener::On);
  events.AddEventListener(EventTypes::CustomerCapticalLevelUp, &with, &Listener::OnWith);

  events.EventTrigger(EventTypes::CustomerCapticalLevelUp, std::any(5));
  EXPECT_EQ(journal, (Journal{"with=5"}));
  journal.clear();
  events.EventTrigger(EventTypes::CustomerCapticalLevelUp);
  EXPECT_EQ(journal, (Journal{"plain"}));

  journal.clear();
  events.RemoveEventListener(EventTypes::CustomerCapticalLevelUp, &with, &Listener::OnWith);
  events.EventTrigger(EventTypes::CustomerCapticalLevelUp, std::any(6));
  EXPECT_TRUE(journal.empty());
  // Removing the listener with an argument left the plain one registered for the same event.
  EXPECT_EQ(events.ListenerCount(EventTypes::CustomerCapticalLevelUp), 1u);
}

TEST_F(EventCenter_InAScene, ClearDropsEveryListener) {
  Listener a = Make("a");
  events.AddEventListener(EventTypes::SetWork, &a, &Listener::On);
  // The same object goes into both tables, so Clear has to empty each of them for the journal to
  // stay empty.
  events.AddEventListener(EventTypes::isHappyPanel, &a, &Listener::OnWith);
  events.Clear();
  events.EventTrigger(EventTypes::SetWork);
  events.EventTrigger(EventTypes::isHappyPanel, std::any(1));
  EXPECT_TRUE(journal.empty());
  // Clear drops the entry itself, whereas removing the last listener keeps an empty one.
  EXPECT_FALSE(events.HasEntry(EventTypes::SetWork));
}

TEST_F(EventCenter_InAScene, AComponentDestroyedWithoutRemovingItsListenerIsNeverCalled) {
  Scene scene;
  GameObject* worker = scene.CreateObject("Worker");
  auto* staff = worker->AddComponent<ListeningComponent>();
  staff->journal = &journal;
  auto* other = scene.CreateObject("Other")->AddComponent<ListeningComponent>();
  other->journal = &journal;
  events.AddEventListener(EventTypes::SetWork, staff, &ListeningComponent::SetWork);
  events.AddEventListener(EventTypes::SetWork, other, &ListeningComponent::SetWork);
  events.EventTrigger(EventTypes::SetWork);
  EXPECT_EQ(journal, (Journal{"Worker", "Other"}));

  // The worker goes away without a call to RemoveEventListener; the following frame carries out
  // the deletion. Its registration is then stale, and the trigger must pass over it and still
  // reach other.
  scene.Destroy(worker);
  test::TickFrames(scene, 1);
  journal.clear();
  events.EventTrigger(EventTypes::SetWork);
  EXPECT_EQ(journal, (Journal{"Other"}));

  // Without the clean-up the count would be 3: the stale worker and other twice. Dropping the
  // stale one leaves the two registrations of other.
  events.AddEventListener(EventTypes::SetWork, other, &ListeningComponent::SetWork);
  EXPECT_EQ(events.ListenerCount(EventTypes::SetWork), 2u) << "the stale registration is dropped";
}

}  // namespace
}  // namespace sweetshop
