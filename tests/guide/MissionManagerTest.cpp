// The mission guide: arrows over a mission's spots, removing them, and a mission's own logic
// handed to the frame hub.

#include "guide/MissionManager.h"

#include "engine/EngineComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "framework/FrameworkComponents.h"
#include "framework/MonoMgr.h"
#include "guide/GuideComponents.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace sweetshop {
namespace {

// Exercises the mission guide in a small live scene, with a mission that does nothing but count
// its calls. The fixture's Build makes a manager whose missions each have a list of spots and a
// counting logic component on a separate object. Tests then place or remove arrows, which become
// children of the manager, or start a mission and tick the scene to see how often its logic ran.
// Destruction is deferred, so removal is checked after a tick.
class CountingMission : public Component, public IMissionBase {
 public:
  int calls = 0;
  void MissionStartListener() override { ++calls; }
};

class MissionManager_InAScene : public ::testing::Test {
 protected:
  MissionManager_InAScene() {
    Log::SetConsoleEnabled(false);
    RegisterEngineComponents();
    RegisterFrameworkComponents();
    RegisterGuideComponents();
    arrow = scene.CreateTemplate("Arrow");
  }
  ~MissionManager_InAScene() override { Log::SetConsoleEnabled(true); }

  // A manager with one mission per list of spots; mission i's logic sits on its own object.
  MissionManager* Build(const std::vector<std::vector<glm::vec3>>& spots) {
    // Created inactive, so the arrow template and the whole mission list are in place before the
    // manager first becomes active.
    GameObject* object = scene.CreateObject("MissionManager", nullptr, false);
    auto* manager = object->AddComponent<MissionManager>();
    manager->tableArrow = arrow;
    for (std::size_t m = 0; m < spots.size(); ++m) {
      Mission mission;
      GameObject* holder = scene.CreateObject("Mission" + std::to_string(m));
      // Entry m belongs to mission m. The pointer is not owning, so a test that destroys the
      // holder must not read the entry afterwards.
      logic.push_back(holder->AddComponent<CountingMission>());
      mission.missionObject = holder;
      for (const glm::vec3& at : spots[m]) {
        GameObject* spot = scene.CreateObject("Spot");
        spot->transform().SetPosition(at);
        mission.arrowsPosition.emplace_back(spot);
      }
      manager->missions.push_back(mission);
    }
    object->SetActive(true);
    return manager;
  }
  // Children already marked for destruction stay in the list until they are really removed, so
  // they are left out of the count.
  static int Arrows(const MissionManager& manager) {
    int live = 0;
    for (Transform* child : manager.transform().children())
      if (!child->gameObject().isDestroying()) ++live;
    return live;
  }

  Scene scene;
  GameObject* arrow = nullptr;
  std::vector<CountingMission*> logic;
};

TEST_F(MissionManager_InAScene, ShowGuidePlacesAnArrowFiveUnitsUpOverEachSpotOfTheFirstMission) {
  const std::vector<glm::vec3> spots = {
      {1.0f, 0.0f, 2.0f}, {-3.0f, 1.5f, 4.0f}, {6.0f, -2.0f, -1.0f}};
  MissionManager* manager = Build({spots, {{9.0f, 0.0f, 9.0f}}});
  // The second mission does have a spot, so a count of 0 shows that the index was refused and not
  // that there was nothing to mark.
  manager->ShowGuide(1);
  EXPECT_EQ(Arrows(*manager), 0) << "only index 0 shows anything";
  manager->ShowGuide(0);
  ASSERT_EQ(Arrows(*manager), 3);
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const Transform& placed = *manager->transform().GetChild(i);
    // The height is a fixed 5, not 5 above the spot: spots at y 1.5 and y -2 both get an arrow at
    // y 5. Children are expected in the order of the spots.
    EXPECT_NEAR(glm::distance(placed.position(), glm::vec3(spots[i].x, 5.0f, spots[i].z)), 0.0f,
                1e-4f)
        << i;
    // A quaternion and its negative are the same rotation, so w may be 1 or -1.
    EXPECT_NEAR(std::abs(placed.rotation().w), 1.0f, 1e-6f) << "no rotation";
  }
  manager->ShowArrowInTable(1);
  EXPECT_EQ(Arrows(*manager), 4);
  manager->ShowArrowInTable(7);  // no such mission
  EXPECT_EQ(Arrows(*manager), 4);
}

TEST_F(MissionManager_InAScene, CleaningRemovesEveryArrowAndDeleteArrowRemovesOne) {
  MissionManager* manager = Build({{{0, 0, 0}, {1, 0, 1}}});
  manager->ShowGuide(0);
  manager->ShowGuide(0);
  ASSERT_EQ(Arrows(*manager), 4) << "two calls place two sets";
  manager->DeleteArrow(&manager->transform().GetChild(0)->gameObject());
  scene.Tick(1.0f / 60.0f);
  EXPECT_EQ(Arrows(*manager), 3);
  // This uses the raw child count, unlike Arrows, to show that the objects have left the hierarchy
  // and are not merely marked.
  manager->CleanArrowAndText();
  scene.Tick(1.0f / 60.0f);
  EXPECT_EQ(manager->transform().childCount(), 0u);
}

TEST_F(MissionManager_InAScene, AStartedMissionRunsEveryFrameUntilItsLogicIsGone) {
  MissionManager* manager = Build({{}, {}});
  // Neither out-of-range call may start anything: with two missions the valid indices are 0 and 1,
  // and the zero count for mission 0 below would expose a wrong start.
  manager->NextMission(2);  // one past the last: nothing
  manager->NextMission(-1);
  manager->NextMission(1);
  test::TickFrames(scene, 5);
  EXPECT_EQ(logic[0]->calls, 0);
  EXPECT_EQ(logic[1]->calls, 5);
  scene.Destroy(&logic[1]->gameObject());
  test::TickFrames(scene, 5);  // nothing calls into the destroyed logic (the sanitizer run checks)
  EXPECT_EQ(manager->missions[1].MissionEvent(), nullptr);
}

TEST_F(MissionManager_InAScene, SetMissionObjectReplacesAMissionsLogicAndRefusesNonComponents) {
  MissionManager* manager = Build({{}});
  auto* other = scene.CreateObject("Other")->AddComponent<CountingMission>();
  manager->SetMissionObject(0, other);
  EXPECT_EQ(MissionManager::Instance(), manager);  // found again: the replacement survives
  manager->NextMission(0);
  test::TickFrames(scene, 3);
  EXPECT_EQ(other->calls, 3);
  EXPECT_EQ(logic[0]->calls, 0);

  // Implements the mission interface without being a Component, so the manager must warn and keep
  // the logic it already had.
  struct Plain : IMissionBase {
    void MissionStartListener() override {}
  } plain;
  CaptureSink log;
  manager->SetMissionObject(0, &plain);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "must be a component"));
  EXPECT_EQ(manager->missions[0].MissionEvent(), other);
}

}  // namespace
}  // namespace sweetshop
