// The frame hub: per-frame actions and routines for plain objects, kept across scene changes.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "framework/MonoController.h"
#include "framework/MonoMgr.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sweetshop {
namespace {

using Journal = std::vector<std::string>;
using test::TickFrames;

// A plain object the engine does not track. In these tests the missions are declared after the
// scene and so die before it, which is why each test takes their actions out of the hub before it
// returns.
struct Mission {
  Journal* journal = nullptr;
  std::string label;
  void Tick() { journal->push_back(label); }
};

class Watcher : public Component {
 public:
  int calls = 0;
  void Tick() { ++calls; }
};

// Counts once before its first wait, then once per resumed frame. The loop has no end of its own,
// so the routine runs until it is stopped or destroyed, and the int behind frames must stay valid
// for as long as it is being resumed.
Routine CountFrames(int* frames) {
  for (;;) {
    ++*frames;
    co_await NextFrame();
  }
}

TEST(MonoMgr, TheHubIsOneObjectNamedMonoControllerThatSurvivesSceneChanges) {
  Scene scene;
  MonoMgr& hub = MonoMgr::GetInstance();
  MonoController* controller = hub.controller();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->gameObject().name(), "MonoController");
  EXPECT_EQ(scene.Find("MonoController"), &controller->gameObject());

  int frames = 0;
  hub.StartRoutine(CountFrames(&frames));
  scene.UnloadSceneObjects();
  TickFrames(scene, 3);
  EXPECT_EQ(hub.controller(), controller);
  // One step when the routine starts plus three frames makes 4. A routine lost with the unloaded
  // scene would have left the count at 1.
  EXPECT_EQ(frames, 4) << "the routine ran its first step at once and goes on after the change";
}

TEST(MonoMgr, ActionsRunEveryFrameInOrderAndTwiceWhenAddedTwice) {
  Scene scene;
  MonoMgr& hub = MonoMgr::GetInstance();
  Journal journal;
  Mission a{&journal, "a"};
  Mission b{&journal, "b"};
  Mission never{&journal, "never"};
  hub.AddUpdateEvent(&a, &Mission::Tick);
  hub.AddUpdateEvent(&b, &Mission::Tick);
  hub.AddUpdateEvent(&a, &Mission::Tick);
  // This action was not added, so removing it must leave the other three registrations as they
  // are.
  hub.RemoveUpdateEvent(&never, &Mission::Tick);
  TickFrames(scene, 1);
  EXPECT_EQ(journal, (Journal{"a", "b", "a"}));

  journal.clear();
  // Takes the later of the two registrations of a, turning a, b, a into a, b, which then runs once
  // in each of the two frames.
  hub.RemoveUpdateEvent(&a, &Mission::Tick);
  TickFrames(scene, 2);
  EXPECT_EQ(journal, (Journal{"a", "b", "a", "b"}));

  hub.RemoveUpdateEvent(&a, &Mission::Tick);
  hub.RemoveUpdateEvent(&b, &Mission::Tick);
}

TEST(MonoMgr, AnActionThatRemovesItselfStillFinishesTheFrameForTheOthers) {
  Scene scene;
  MonoMgr& hub = MonoMgr::GetInstance();
  Journal journal;
  struct Once {
    Journal* journal;
    void Tick() {
      journal->push_back("once");
      // Builds an action equal to the registered one from this and the same method, and removes it
      // while the hub is going through its actions. The first frame must still reach after; the
      // second runs after alone.
      MonoMgr::GetInstance().RemoveUpdateEvent(this, &Once::Tick);
    }
  } once{&journal};
  Mission after{&journal, "after"};
  hub.AddUpdateEvent(&once, &Once::Tick);
  hub.AddUpdateEvent(&after, &Mission::Tick);
  TickFrames(scene, 2);
  EXPECT_EQ(journal, (Journal{"once", "after", "after"}));
  hub.RemoveUpdateEvent(&after, &Mission::Tick);
}

TEST(MonoMgr, AComponentsActionStopsWhenTheComponentIsDestroyed) {
  Scene scene;
  MonoMgr& hub = MonoMgr::GetInstance();
  GameObject* object = scene.CreateObject("Watcher");
  Watcher* watcher = object->AddComponent<Watcher>();
  hub.AddUpdateEvent(watcher, &Watcher::Tick);
  TickFrames(scene, 2);
  EXPECT_EQ(watcher->calls, 2);
  // No RemoveUpdateEvent precedes this. The watcher's counter is read beforehand because the
  // pointer dangles once the next frame has deleted the component.
  scene.Destroy(object);
  TickFrames(scene, 2);  // the hub must not call into the deleted component
  EXPECT_EQ(hub.controller()->UpdateEventCount(), 1u);
}

TEST(MonoMgr, NamedRoutinesStopByName) {
  Scene scene;
  MonoMgr& hub = MonoMgr::GetInstance();
  int frames = 0;
  hub.StartRoutine("Count", CountFrames(&frames));
  TickFrames(scene, 2);
  // The count is 3 by now, one from the start and two from the frames. The two frames that follow
  // must not add to it.
  hub.StopRoutine("Count");
  TickFrames(scene, 2);
  EXPECT_EQ(frames, 3);
}

}  // namespace
}  // namespace sweetshop
