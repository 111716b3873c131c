// The navigation mesh: what floors and obstacles make of it, and how it follows colliders that
// appear, disappear or are bad data.

#include "NavigationTestLevel.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sweetshop {
namespace {

using NavigationWorld_InALevel = test::NavigationLevel;

TEST_F(NavigationWorld_InALevel, TheFloorIsWalkableUpToAnAgentRadiusFromItsEdgesAndFromObstacles) {
  AddFloor(20.0f, 20.0f);
  AddWall("Crate", 4.0f, 0.0f, 2.0f, 2.0f);
  glm::vec3 hit;
  ASSERT_TRUE(world().SamplePosition(glm::vec3(-3.0f, 0.0f, 2.0f), 0.1f, &hit));
  EXPECT_NEAR(hit.x, -3.0f, 1e-3f);
  EXPECT_NEAR(hit.y, 0.0f, 1e-3f) << "agents stand on the floor's top";
  EXPECT_NEAR(hit.z, 2.0f, 1e-3f);

  struct Case {
    const char* what;
    glm::vec3 probe;
    float expectedX;  // where the nearest walkable point lies along x
  };
  const Case cases[] = {
      {"inside the crate, nearer its -x face",
       {3.4f, 0.0f, 0.0f},
       3.0f - NavigationWorld::kAgentRadius},
      {"beyond the floor's +x edge", {10.5f, 0.0f, -4.0f}, 10.0f - NavigationWorld::kAgentRadius},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(world().SamplePosition(c.probe, 3.0f, &hit));
    EXPECT_NEAR(hit.x, c.expectedX, 0.1f);
    EXPECT_LE(hit.x, c.expectedX + 0.07f) << "never closer than a radius, give or take half a cell";
  }
}

TEST_F(NavigationWorld_InALevel, APathGoesAroundAWall) {
  AddFloor();
  AddWall("Wall", 0.0f, 0.0f, 12.0f, 0.5f);
  std::vector<glm::vec3> corners;
  bool partial = true;
  ASSERT_TRUE(world().CalculatePath({0, 0, -4}, {0, 0, 4}, corners, &partial));
  EXPECT_FALSE(partial);
  const float length = NavigationWorld::PathLength(corners);
  // Around an end of the wall, keeping a radius: at least twice the hypotenuse to its corner.
  EXPECT_GT(length, 2.0f * std::hypot(6.0f + NavigationWorld::kAgentRadius, 4.0f) - 0.2f);
  EXPECT_LT(length, 2.0f * std::hypot(6.5f, 4.0f) + 0.5f);
  for (const glm::vec3& c : corners) EXPECT_NEAR(c.y, 0.0f, 1e-3f);
}

TEST_F(NavigationWorld_InALevel, ARotatedObstacleBlocksItsOwnFootprintNotItsBoundingBox) {
  AddFloor();
  // 6 m long, 0.5 m thin, turned 45 degrees: its long side runs along (1, 0, -1).
  AddWall("Diagonal", 0.0f, 0.0f, 6.0f, 0.5f, true, 45.0f);
  glm::vec3 hit;
  const glm::vec3 besideIt(1.2f, 0.0f, 1.2f);  // inside the bounding box, 1.7 m from the wall
  ASSERT_TRUE(world().SamplePosition(besideIt, 0.05f, &hit));
  EXPECT_LT(test::NavigationLevel::FlatDistance(hit, besideIt), 1e-3f);
  const glm::vec3 onIt(1.0f, 0.0f, -1.0f);
  ASSERT_TRUE(world().SamplePosition(onIt, 2.0f, &hit));
  EXPECT_GT(test::NavigationLevel::FlatDistance(hit, onIt),
            0.25f + NavigationWorld::kAgentRadius - 0.1f);
}

TEST_F(NavigationWorld_InALevel, AnObstacleThatAppearsRebuildsOnlyTheTilesAroundIt) {
  AddFloor(40.0f, 40.0f);
  GameObject* station = AddWall("Station", 13.0f, 13.0f, 2.0f, 2.0f, /*active=*/false);
  world().Sync();
  const int tiles = world().stats().tiles;
  EXPECT_GE(tiles, 25);
  glm::vec3 hit;
  ASSERT_TRUE(world().SamplePosition({13, 0, 13}, 0.05f, &hit));

  station->SetActive(true);
  EXPECT_TRUE(world().Sync());
  EXPECT_LE(world().stats().lastRebuiltTiles, 4);
  EXPECT_EQ(world().stats().tiles, tiles);
  EXPECT_FALSE(world().SamplePosition({13, 0, 13}, 0.5f, &hit))
      << "the station's middle is blocked";

  station->GetComponent<Collider>()->SetEnabled(false);
  EXPECT_TRUE(world().Sync());
  EXPECT_TRUE(world().SamplePosition({13, 0, 13}, 0.05f, &hit))
      << "a disabled collider blocks nothing";
  EXPECT_FALSE(world().Sync()) << "nothing changed since";
}

TEST_F(NavigationWorld_InALevel, AReshapedObstacleIsFollowedWhenItSaysSo) {
  AddFloor();
  GameObject* crate = AddWall("Crate", 0.0f, 0.0f, 1.0f, 1.0f);
  glm::vec3 hit;
  ASSERT_TRUE(world().SamplePosition({2.0f, 0.0f, 0.0f}, 0.05f, &hit));
  auto* collider = crate->GetComponent<Collider>();
  collider->size = glm::vec3(5.0f, 2.0f, 1.0f);
  collider->ShapeChanged();
  EXPECT_FALSE(world().SamplePosition({2.0f, 0.0f, 0.0f}, 0.05f, &hit));
}

TEST_F(NavigationWorld_InALevel, AFloorAboveTheGroundCarriesItsAgentsAtItsHeight) {
  AddBox("Stage", glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(10.0f, 1.0f, 10.0f),
         NavigationRole::Floor);
  NavMeshAgent* agent = AddAgent("Cook", {1.0f, 0.0f, 1.0f});
  ASSERT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(agent->transform().position().y, 1.0f, 1e-3f);
  ASSERT_TRUE(agent->SetDestination({3.0f, 1.0f, 3.0f}));
  TickUntil([&] { return !agent->hasPath(); }, 5.0f);
  EXPECT_NEAR(agent->transform().position().y, 1.0f, 1e-3f);
}

// A floor hanging lower than an agent is tall over another floor leaves no head room under it,
// however thick it is: the ground beneath a loft stays off the mesh, and the loft's top is on it.
TEST_F(NavigationWorld_InALevel, TheGroundUnderAFloorHangingLowerThanAnAgentIsNotWalkable) {
  AddFloor();
  AddBox("Loft", glm::vec3(0.0f, 2.25f, 0.0f), glm::vec3(6.0f, 2.5f, 6.0f), NavigationRole::Floor);
  glm::vec3 hit(0.0f);
  // From the ground under it, the nearest walkable place is the loft's top.
  if (world().SamplePosition({0.0f, 0.0f, 0.0f}, 0.5f, &hit)) {
    EXPECT_GT(hit.y, 3.0f);
  }
  ASSERT_TRUE(world().SamplePosition({0.0f, 3.5f, 0.0f}, 0.5f, &hit));
  EXPECT_NEAR(hit.y, 3.5f, 0.1f);
  ASSERT_TRUE(world().SamplePosition({6.0f, 0.0f, 0.0f}, 0.1f, &hit)) << "beside it: the ground";
}

TEST_F(NavigationWorld_InALevel, WithoutAFloorThereIsNoMeshAndAgentsWait) {
  AddWall("Lonely", 0.0f, 0.0f, 1.0f, 1.0f);
  glm::vec3 hit;
  EXPECT_FALSE(world().SamplePosition({0, 0, 0}, 10.0f, &hit));
  NavMeshAgent* agent = AddAgent("Waiter", {3.0f, 0.0f, 0.0f});
  EXPECT_FALSE(agent->isOnNavMesh());
  {
    CaptureSink log;
    EXPECT_FALSE(agent->SetDestination({0, 0, 0}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'Waiter' is not on the navigation mesh"));
  }
  // The floor arrives later (a level part bought): the agent joins where it stands.
  AddFloor();
  scene.Tick(kFrame);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->SetDestination({3.0f, 0.0f, 4.0f}));
}

TEST_F(NavigationWorld_InALevel, ACollidersThatIsNotANumberIsLeftOutWithAnError) {
  AddFloor();
  CaptureSink log;
  GameObject* broken = AddWall("Broken", 0.0f, 0.0f, 1.0f, 1.0f, false);
  broken->transform().SetPosition(glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
  broken->SetActive(true);
  glm::vec3 hit;
  EXPECT_TRUE(world().SamplePosition({0, 0, 0}, 0.05f, &hit))
      << "the rest of the level still has its mesh";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "'Broken' has a placement that is not a number"));
}

}  // namespace
}  // namespace sweetshop
