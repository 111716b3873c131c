// SceneSingleton: one instance per class for the life of its scene.

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "framework/SceneSingleton.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sweetshop {

// Each N makes a separate class with its own registration, so one test's instance cannot leak into
// another. Awake runs the base step, which handles registration and duplicates, and then counts
// itself.
template <int N>
class SceneManagerOf : public SceneSingleton<SceneManagerOf<N>> {
 public:
  void Awake() override {
    SceneSingleton<SceneManagerOf<N>>::Awake();
    ++creationSteps;
  }
  int creationSteps = 0;
};

// Overrides the creation step without the base step, so it is registered only through Instance.
class SelfContained : public SceneSingleton<SelfContained> {
 public:
  void Awake() override { ++creationSteps; }
  int creationSteps = 0;
  // Reads the registration directly. Going through Instance would search the scene and register
  // what it finds, changing the very state the test wants to see.
  static SelfContained* Registered() { return instance.Get(); }
};

namespace {

using test::TickFrames;

TEST(SceneSingleton, InstanceFindsTheSceneComponentAndDuplicatesGoSilently) {
  using Manager = SceneManagerOf<1>;
  Scene scene;
  CaptureSink log;
  Manager* first = scene.CreateObject("First")->AddComponent<Manager>();
  // Held through a Ref because the duplicate is deleted during the next frame; a raw pointer could
  // not be asked afterwards whether its target is still alive.
  Ref<Manager> second(scene.CreateObject("Second")->AddComponent<Manager>());
  TickFrames(scene, 1);
  EXPECT_FALSE(second.IsAlive());
  EXPECT_TRUE(log.entries().empty()) << "no message for a duplicate";
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_FALSE(first->gameObject().survivesSceneLoad());

  Ref<Manager> ref(first);
  scene.UnloadSceneObjects();
  EXPECT_FALSE(ref.IsAlive());
}

TEST(SceneSingleton, InstanceInASceneWithoutOneIsNullAndSaysSo) {
  using Manager = SceneManagerOf<2>;
  Scene scene;
  CaptureSink log;
  EXPECT_EQ(Manager::Instance(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "framework: no"));
  // Instance only searches here: with no component in the scene it returns null, so callers have
  // to be ready for that.
  EXPECT_EQ(scene.rootObjects().size(), 0u) << "nothing is made";
}

TEST(SceneSingleton, AClassThatSkipsTheBaseStepIsRegisteredThroughInstanceOnly) {
  Scene scene;
  SelfContained* placed = scene.CreateObject("Mission")->AddComponent<SelfContained>();
  EXPECT_EQ(SelfContained::Registered(), nullptr);
  EXPECT_EQ(SelfContained::Instance(), placed);
  EXPECT_EQ(SelfContained::Registered(), placed);
  // One step came from AddComponent and the second from Instance, which runs the creation step of
  // a component it had to search for. Creation code in such a class therefore has to tolerate
  // running twice.
  EXPECT_EQ(placed->creationSteps, 2);
  EXPECT_EQ(SelfContained::Instance(), placed);
  EXPECT_EQ(placed->creationSteps, 2) << "a registered instance is returned as it is";
}

TEST(SceneSingleton, TheNextScenesComponentTakesOverAfterASceneChange) {
  using Manager = SceneManagerOf<3>;
  Scene scene;
  scene.CreateObject("Old")->AddComponent<Manager>();
  // The old component is deleted here while its class stays registered in static state. That stale
  // entry must not count as an instance, or the component added next would be destroyed as a
  // duplicate.
  scene.UnloadSceneObjects();
  Manager* next = scene.CreateObject("New")->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), next);
}

}  // namespace
}  // namespace sweetshop
