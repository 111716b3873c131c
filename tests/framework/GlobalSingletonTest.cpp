// GlobalSingleton: one instance per class that survives scene loads, found or made on demand.

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "framework/GlobalSingleton.h"
#include "framework/TypeName.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sweetshop {

// Counts its creation steps, as a derived manager that loads data in its creation step would.
template <int N>
class CountingGlobal : public GlobalSingleton<CountingGlobal<N>> {
 public:
  void Awake() override {
    GlobalSingleton<CountingGlobal<N>>::Awake();
    ++creationSteps;
  }
  int creationSteps = 0;
  static bool Registered(const CountingGlobal* c) { return CountingGlobal::instance.Get() == c; }
};

namespace {

using test::TickFrames;

TEST(GlobalSingleton, InstanceWithoutAComponentMakesOneThatSurvivesASceneChange) {
  using Manager = CountingGlobal<1>;
  Scene scene;
  Manager* made = Manager::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), ClassShortName<Manager>());
  EXPECT_EQ(made->gameObject().GetComponents<Manager>().size(), 1u);
  EXPECT_TRUE(made->gameObject().survivesSceneLoad());
  EXPECT_EQ(Manager::Instance(), made);

  Ref<Manager> ref(made);
  scene.UnloadSceneObjects();
  EXPECT_TRUE(ref.IsAlive());
  EXPECT_EQ(Manager::Instance(), made);
}

TEST(GlobalSingleton, ASecondComponentIsDestroyedWithAWarningAndTheFirstStays) {
  using Manager = CountingGlobal<2>;
  CaptureSink log;
  Scene scene;
  Manager* first = scene.CreateObject("First")->AddComponent<Manager>();
  GameObject* secondObject = scene.CreateObject("Second");
  Ref<Manager> second(secondObject->AddComponent<Manager>());

  EXPECT_TRUE(log.Contains(LogLevel::Warning, ClassFullName<Manager>() + "单例重复！"));
  EXPECT_EQ(Manager::Instance(), first);
  TickFrames(scene, 1);
  EXPECT_FALSE(second.IsAlive()) << "the duplicate component is destroyed";
  EXPECT_NE(scene.Find("Second"), nullptr) << "its object stays";

  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_EQ(first->creationSteps, 1)
      << "the survivor is not searched for and created a second time";
  EXPECT_TRUE(first->gameObject().survivesSceneLoad());
}

TEST(GlobalSingleton, AComponentReachedBeforeItsCreationStepIsRegisteredButDoesNotSurvive) {
  using Manager = CountingGlobal<3>;
  Scene scene;
  // A scene load holds creation steps back until the whole file is built; a component whose
  // creation step runs early in that batch may ask for one further down the file.
  scene.BeginActivationBatch();
  Ref<Manager> placed(scene.CreateObject("Placed")->AddComponent<Manager>());
  Manager* reached = Manager::Instance();
  EXPECT_EQ(reached, placed.Get());
  EXPECT_EQ(reached->creationSteps, 1) << "Instance runs the creation step of what it found";
  scene.EndActivationBatch();
  EXPECT_EQ(placed->creationSteps, 2) << "the engine runs it again";
  EXPECT_TRUE(Manager::Registered(placed.Get()));
  EXPECT_FALSE(placed->gameObject().survivesSceneLoad());

  scene.UnloadSceneObjects();
  EXPECT_FALSE(placed.IsAlive());
}

TEST(GlobalSingleton, AComponentMadeByInstanceRunsItsCreationStepTwiceAndStaysRegistered) {
  using Manager = CountingGlobal<4>;
  Scene scene;
  Manager* made = Manager::Instance();
  EXPECT_EQ(made->creationSteps, 2) << "once when it is added, once by Instance";
  EXPECT_TRUE(Manager::Registered(made));
}

TEST(GlobalSingleton, DestroyingTheInstanceLetsTheNextAccessMakeANewOne) {
  using Manager = CountingGlobal<5>;
  Scene scene;
  Ref<Manager> first(Manager::Instance());
  scene.Destroy(&first->gameObject());
  // Pending destruction already counts as gone: a new component added now takes over.
  Manager* replacement = scene.CreateObject("Replacement")->AddComponent<Manager>();
  EXPECT_TRUE(Manager::Registered(replacement));
  TickFrames(scene, 1);
  EXPECT_FALSE(first.IsAlive());
  EXPECT_EQ(Manager::Instance(), replacement)
      << "the old one's destruction step leaves the new registration";

  scene.Destroy(&replacement->gameObject());
  TickFrames(scene, 1);
  Manager* third = Manager::Instance();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->gameObject().name(), ClassShortName<Manager>());
}

}  // namespace
}  // namespace sweetshop
