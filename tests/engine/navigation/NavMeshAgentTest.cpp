// Agents on the navigation mesh: paths, arrival (also at their own feet), partial paths, the
// crowd, the stopped flag, enabling and destruction, obstacles appearing under way, frame-rate
// independence and facing.

#include "NavigationTestLevel.h"

#include "engine/EngineComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace sweetshop {
namespace {

using NavMeshAgent_InALevel = test::NavigationLevel;
using test::NavigationLevel;

// Walks agents over small levels made of boxes and checks how they plan, avoid, stop and arrive.
// Most tests build a level, call SetDestination and run TickUntil with hasPath turning false as
// the end; its result is the time that took, which the tests require to be above zero. An optional
// callback samples positions frame by frame, so that trouble on the way is seen and not just the
// end state. Inside serves these samples: it compares x and z only, ignores height, and counts a
// point exactly on the edge as outside.
bool Inside(const glm::vec3& p, const glm::vec3& center, const glm::vec3& half) {
  return std::abs(p.x - center.x) < half.x && std::abs(p.z - center.z) < half.z;
}

// Heading about the vertical axis in radians: 0 facing +z, pi/2 facing +x. It jumps from pi to
// -pi, so two headings have to be subtracted with a wrap around 2 pi.
float Yaw(const Transform& t) {
  const glm::vec3 f = t.forward();
  return std::atan2(f.x, f.z);
}

class NavMeshAgent_WalkAroundAWall : public NavigationLevel,
                                     public ::testing::WithParamInterface<float> {};

TEST_P(NavMeshAgent_WalkAroundAWall, ArrivesWithinStoppingDistanceAlongAPathThatShrinksToNothing) {
  const float stoppingDistance = GetParam();
  AddFloor();
  AddWall("Wall", 0.0f, 0.0f, 12.0f, 0.5f);
  NavMeshAgent* agent = AddAgent("Customer", {0.0f, 0.0f, -4.0f});
  agent->stoppingDistance = stoppingDistance;
  const glm::vec3 target(0.0f, 0.0f, 4.0f);

  ASSERT_TRUE(agent->SetDestination(target));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_FALSE(agent->isPathPartial());
  std::vector<glm::vec3> corners;
  ASSERT_TRUE(world().CalculatePath(agent->transform().position(), target, corners));
  const float pathLength = NavigationWorld::PathLength(corners);
  EXPECT_NEAR(agent->remainingDistance(), pathLength, 1e-3f) << "the rest of the path is all of it";
  // By way of a wall end at x = 6 the walk is at least 2 * sqrt(6^2 + 4^2), about 14.4 m.
  EXPECT_GT(pathLength, 8.0f + 4.0f) << "around the wall, far longer than the straight 8 m";

  float previous = agent->remainingDistance();
  bool shrinking = true, enteredWall = false;
  const float took = TickUntil(
      [&] { return !agent->hasPath(); }, 15.0f, kFrame,
      [&] {
        const glm::vec3 p = agent->transform().position();
        // The wall's half size of 6 by 0.25 m, grown by 0.25 m because a body that touches the
        // wall has its centre still outside it.
        enteredWall = enteredWall || Inside(p, {0, 0, 0}, glm::vec3(6.0f, 0.0f, 0.25f) + 0.25f);
        // The distance reads 0 once the path is gone. Skipping that frame keeps in previous the
        // last value with a path, which the check after the walk needs.
        if (agent->hasPath()) {
          shrinking = shrinking && agent->remainingDistance() <= previous + 0.02f;
          previous = agent->remainingDistance();
        }
      });
  ASSERT_GT(took, 0.0f) << "arrives";
  EXPECT_TRUE(shrinking);
  // Game code counts an agent as there when it has no path or its remaining distance is within
  // its stopping distance: on the last frame with a path the second already held.
  EXPECT_LE(previous, stoppingDistance + 0.06f);
  EXPECT_FALSE(enteredWall);
  EXPECT_GT(took, pathLength / agent->speed) << "no faster than its speed";
  EXPECT_LT(took, pathLength / agent->speed + 1.5f) << "no crawling at the end";
  const glm::vec3 rest = agent->transform().position();
  // With a stopping distance of 1.5 m it has to rest 1.3 to 1.7 m away. At 0 the lower bound is
  // negative and holds for any position.
  const float left = NavigationLevel::FlatDistance(rest, target);
  EXPECT_LE(left, stoppingDistance + 0.2f) << "the game's arrival test holds";
  EXPECT_GE(left, stoppingDistance - 0.2f) << "it stopped short, not at the target";
  EXPECT_NEAR(rest.y, 0.0f, 1e-3f);
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  EXPECT_LT(glm::length(agent->velocity()), 0.11f);
  test::TickSeconds(scene, 0.5f);
  EXPECT_FALSE(agent->hasPath()) << "the walk is over for good";
  EXPECT_LT(glm::distance(agent->transform().position(), rest), 0.01f) << "and it stays put";
}

INSTANTIATE_TEST_SUITE_P(StoppingDistances, NavMeshAgent_WalkAroundAWall,
                         ::testing::Values(0.0f, 0.5f, 1.5f));

TEST_F(NavMeshAgent_InALevel, AnUnreachableDestinationTakesTheAgentAsCloseAsItCanGet) {
  AddFloor();
  // A closed pen of four walls around (5, 5); its inside is 3 m square.
  AddWall("North", 5.0f, 6.75f, 4.0f, 0.5f);
  // The north and south walls reach from x = 3 to 7 and the other two fill z = 3.5 to 6.5 between
  // them, so no gap is left at the corners.
  AddWall("South", 5.0f, 3.25f, 4.0f, 0.5f);
  AddWall("East", 6.75f, 5.0f, 0.5f, 3.0f);
  AddWall("West", 3.25f, 5.0f, 0.5f, 3.0f);
  struct Case {
    const char* what;
    glm::vec3 target;
    float closest;  // the distance of the nearest reachable point from the target
  };
  // From the pen's centre it is 1.5 m to the inner face, 0.5 m through the wall and one agent
  // radius more, since the mesh keeps an agent's centre that far from a wall. The floor ends at x
  // = 10, 15 m short of 25, and the mesh one radius before that.
  const Case cases[] = {
      {"inside the pen", {5.0f, 0.0f, 5.0f}, 1.5f + 0.5f + NavigationWorld::kAgentRadius},
      {"off the floor", {25.0f, 0.0f, -2.0f}, 15.0f + NavigationWorld::kAgentRadius},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavMeshAgent* agent = AddAgent("Customer", {-5.0f, 0.0f, -5.0f});
    ASSERT_TRUE(agent->SetDestination(c.target));
    EXPECT_TRUE(agent->hasPath());
    // The condition picks out the pen, at x = 5. Its inside has mesh that cannot be reached, so
    // the path is partial; the point off the floor is first moved to mesh that can be reached, so
    // that path is whole.
    EXPECT_EQ(agent->isPathPartial(), c.target.x < 10.0f)
        << "off the floor maps to the nearest mesh point";
    ASSERT_GT(TickUntil([&] { return !agent->hasPath(); }, 15.0f), 0.0f);
    EXPECT_NEAR(NavigationLevel::FlatDistance(agent->transform().position(), c.target), c.closest,
                0.25f);
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    scene.Destroy(&agent->gameObject());
    scene.Tick(kFrame);
  }
}

TEST_F(NavMeshAgent_InALevel, AnAgentSentToWhereItStandsHasNoPathWithinAFewFrames) {
  AddFloor();
  // Covers x = 3 to 5 and z = -1 to 1; the case sent into it starts at its edge.
  AddWall("Crate", 4.0f, 0.0f, 2.0f, 2.0f);
  constexpr int kFewFrames = 3;
  const glm::vec3 stand(-3.0f, 0.0f, 2.0f);
  struct Case {
    const char* what;
    glm::vec3 target;
    float stoppingDistance;
    bool walkThereFirst = false;      // sent again to the place it has just reached
    bool standAgainstTarget = false;  // it stands at the mesh point nearest the target
  };
  const Case cases[] = {
      {"exactly where it stands", stand, 0.0f},
      {"where it stands, with a stopping distance", stand, 1.0f},
      {"a step away, inside its stopping distance", stand + glm::vec3(0.4f, 0.0f, 0.0f), 0.5f},
      {"a marker's pivot above its feet", stand + glm::vec3(0.0f, 1.5f, 0.0f), 0.0f},
      {"into the crate it stands against", {4.0f, 0.0f, 0.0f}, 0.0f, false, true},
      {"where it has just arrived", {0.0f, 0.0f, -4.0f}, 0.0f, true},
      {"where it has just stopped short", {0.0f, 0.0f, -4.0f}, 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the crate case replaces this with the mesh point nearest its target. The crate's face
    // is 1 m from its centre, so a search radius of 3 m reaches past it.
    glm::vec3 start = stand;
    if (c.standAgainstTarget) {
      ASSERT_TRUE(world().SamplePosition(c.target, 3.0f, &start));
    }
    NavMeshAgent* agent = AddAgent("Customer", start);
    agent->stoppingDistance = c.stoppingDistance;
    if (c.walkThereFirst) {
      ASSERT_TRUE(agent->SetDestination(c.target));
      ASSERT_GT(TickUntil([&] { return !agent->hasPath(); }, 10.0f), 0.0f);
    }
    // Taken after the first walk, if there was one: only the movement caused by the second order
    // counts.
    const glm::vec3 before = agent->transform().position();
    ASSERT_TRUE(agent->SetDestination(c.target));
    int frames = 0;
    while (agent->hasPath() && frames <= kFewFrames) {
      scene.Tick(kFrame);
      ++frames;
    }
    EXPECT_FALSE(agent->hasPath()) << "still walking after " << frames << " frames";
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    // Half a second more catches an agent that drops its path and then plans it again.
    test::TickSeconds(scene, 0.5f);
    EXPECT_FALSE(agent->hasPath()) << "and it does not set out again";
    EXPECT_LT(glm::distance(agent->transform().position(), before), 0.05f) << "nor wander off";
    scene.Destroy(&agent->gameObject());
    scene.Tick(kFrame);
  }
}

TEST_F(NavMeshAgent_InALevel, AnAgentSentToItsFeetAtFullSpeedComesBackToThatSpotBeforeItsPathEnds) {
  AddFloor();
  NavMeshAgent* agent = AddAgent("Worker", {-6.0f, 0.0f, -6.0f});
  ASSERT_TRUE(agent->SetDestination({6.0f, 0.0f, -6.0f}));
  test::TickSeconds(scene, 1.5f);
  ASSERT_GT(glm::length(agent->velocity()), 0.9f * agent->speed);
  const glm::vec3 spot = agent->transform().position();
  ASSERT_TRUE(agent->SetDestination(spot));
  // At 3.5 m/s and 8 m/s^2 it cannot stop in less than about 0.75 m; it brakes, then walks back.
  float farthest = 0.0f;
  ASSERT_GT(TickUntil([&] { return !agent->hasPath(); }, 5.0f, kFrame,
                      [&] {
                        farthest = std::max(farthest, NavigationLevel::FlatDistance(
                                                          agent->transform().position(), spot));
                      }),
            0.0f);
  // Shows that it overran the spot while braking at its acceleration, instead of being halted or
  // put back at once.
  EXPECT_GT(farthest, 0.5f);
  // The path has to survive the moment of standing still after braking; ending it there would
  // leave the agent more than half a metre off.
  EXPECT_LE(NavigationLevel::FlatDistance(agent->transform().position(), spot),
            agent->stoppingDistance + 0.1f)
      << "no path means it is there";
}

// Agents crossing a line where a counter is bought: planned after it appears, or re-planned
// when it appears under way, every one walks round it to its own spot.
TEST_F(NavMeshAgent_InALevel, AnObstacleAddedInTheirWayTurnsEveryAgentAroundIt) {
  AddFloor();
  // The tile count covers the tiles that the box lies in or comes close to. The last box spans x =
  // 0.1 to 3.9, inside one tile, but its two neighbours along x begin 0.1 m away and have to keep
  // clear of it as well, which makes 3.
  struct Case {
    const char* what;
    glm::vec3 center;
    glm::vec3 size;
    float appearsAfter;  // seconds after they set out; negative: before
    int tiles;           // tiles rebuilt when it appears under way
  };
  const Case cases[] = {
      {"bought before they set out", {0.0f, 1.0f, 0.0f}, {6.0f, 2.0f, 1.0f}, -1.0f, 0},
      {"bought under way, across four tiles", {0.0f, 1.0f, 0.0f}, {6.0f, 2.0f, 1.0f}, 0.6f, 4},
      // Its ends stop 10 cm short of tile edges: the tiles beyond must keep clear of it too.
      {"bought under way, inside one tile", {2.0f, 1.0f, 2.0f}, {3.8f, 2.0f, 0.6f}, 0.6f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Added inactive in every case, so that before and under way differ only in the moment of
    // SetActive.
    GameObject* counter =
        AddBox("Counter", c.center, c.size, NavigationRole::Obstacle, /*active=*/false);
    if (c.appearsAfter < 0.0f) counter->SetActive(true);
    std::vector<NavMeshAgent*> agents;
    std::vector<glm::vec3> targets;
    for (int i = 0; i < 3; ++i) {
      // Lanes of -0.8, 0 and 0.8 m: all three lines run into the counter, and each agent is aimed
      // at a spot of its own.
      const float lane = 0.8f * static_cast<float>(i - 1);
      agents.push_back(AddAgent("Customer", {c.center.x + lane, 0.0f, c.center.z - 6.0f}));
      targets.push_back({c.center.x + lane, 0.0f, c.center.z + 6.0f});
      ASSERT_TRUE(agents.back()->SetDestination(targets.back()));
    }
    if (c.appearsAfter >= 0.0f) {
      test::TickSeconds(scene, c.appearsAfter);
      // A precondition: an agent already beside or inside the counter would test being moved out
      // of it, not going round. After 0.6 s they have walked about 1.3 m of the 6 m.
      for (NavMeshAgent* agent : agents)
        ASSERT_LT(agent->transform().position().z, c.center.z - c.size.z * 0.5f - 1.0f)
            << "still short of where the counter goes";
      counter->SetActive(true);
      scene.Tick(kFrame);
      EXPECT_EQ(world().stats().lastRebuiltTiles, c.tiles);
    }
    const glm::vec3 half = c.size * 0.5f + 0.25f;
    bool entered = false;
    ASSERT_GT(TickUntil(
                  [&] {
                    return std::none_of(agents.begin(), agents.end(),
                                        [](NavMeshAgent* a) { return a->hasPath(); });
                  },
                  15.0f, kFrame,
                  [&] {
                    for (NavMeshAgent* agent : agents)
                      entered = entered || Inside(agent->transform().position(), c.center, half);
                  }),
              0.0f);
    EXPECT_FALSE(entered);
    for (std::size_t i = 0; i < agents.size(); ++i)
      EXPECT_LT(NavigationLevel::FlatDistance(agents[i]->transform().position(), targets[i]), 0.2f)
          << "agent " << i;
    for (NavMeshAgent* agent : agents) scene.Destroy(&agent->gameObject());
    // The tick takes the counter out of the mesh, so the next case plans its paths on an open
    // floor.
    scene.Destroy(counter);
    scene.Tick(kFrame);
  }
}

// Where each agent of a small crowd stands, frame by frame: two pairs walking head on through a
// corridor with a pillar in it, so that they walk alone, then meet and avoid each other among
// the walls, while a station appears near by.
std::vector<glm::vec3> CrossingTracks(bool thinBoundaries) {
  Scene scene;
  // Creates the object inactive so that position, size and role are all set before it is switched
  // on; the mesh then sees the finished box. The caller decides when that is.
  const auto box = [&](const glm::vec3& center, const glm::vec3& size, NavigationRole role) {
    GameObject* object = scene.CreateObject("Box", nullptr, false);
    object->transform().SetPosition(center);
    auto* collider = object->AddComponent<Collider>();
    collider->size = size;
    collider->navigation = role;
    return object;
  };
  // The floor's top is at y = 0. The two long walls leave a corridor from z = -1.1 to 1.1, and the
  // pillar takes z = 0.4 to 0.8 of it, so walkers have about 1.5 m to pass on its open side.
  box({0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f}, NavigationRole::Floor)->SetActive(true);
  box({0.0f, 1.0f, 1.35f}, {14.0f, 2.0f, 0.5f}, NavigationRole::Obstacle)->SetActive(true);
  box({0.0f, 1.0f, -1.35f}, {14.0f, 2.0f, 0.5f}, NavigationRole::Obstacle)->SetActive(true);
  box({1.5f, 1.0f, 0.6f}, {0.4f, 2.0f, 0.4f}, NavigationRole::Obstacle)->SetActive(true);
  // Bought while they walk: the mesh is rebuilt under them.
  GameObject* station = box({-3.0f, 1.0f, -4.0f}, {1.6f, 2.0f, 1.6f}, NavigationRole::Obstacle);
  scene.System<NavigationWorld>().SetThinBoundaries(thinBoundaries);
  // Each walker starts out of reach of the others (3.5 m; avoidance looks 2.1 m around).
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 2; ++i) {
    const float start = 6.0f + 3.5f * static_cast<float>(i);
    for (const float side : {-1.0f, 1.0f}) {
      GameObject* object = scene.CreateObject("Agent");
      object->transform().SetPosition({side * start, 0.0f, side * 0.1f * static_cast<float>(i)});
      auto* agent = object->AddComponent<NavMeshAgent>();
      agents.push_back(agent);
      // EXPECT and not ASSERT: googletest's ASSERT macros return without a value, which does not
      // compile in a function returning a vector.
      EXPECT_TRUE(agent->SetDestination({-side * start, 0.0f, 0.0f}));
    }
  }
  std::vector<glm::vec3> tracks;
  // Four positions a frame, in the order in which the agents were made, over a fixed number of
  // frames. Both runs thus give lists of equal length in which an index means the same frame and
  // agent.
  for (int frame = 0; frame < 900; ++frame) {
    if (frame == 130) station->SetActive(true);
    scene.Tick(NavigationLevel::kFrame);
    for (NavMeshAgent* agent : agents) tracks.push_back(agent->transform().position());
  }
  return tracks;
}

// Thin boundaries are a saving only: every agent walks exactly where it would with the crowd's
// own boundaries.
TEST(NavMeshAgent_Crowd, ThinBoundariesChangeNoStep) {
  const std::vector<glm::vec3> thin = CrossingTracks(true);
  const std::vector<glm::vec3> full = CrossingTracks(false);
  ASSERT_EQ(thin.size(), full.size());
  // The size stands for no difference found. The comparison is exact, because even a tiny
  // difference in one step could grow through the avoidance of later frames; the loop ends at the
  // first mismatch.
  std::size_t first = thin.size();
  for (std::size_t i = 0; i < thin.size() && first == thin.size(); ++i)
    if (thin[i] != full[i]) first = i;
  // Undoes the packing: index 522 is frame 130, agent 2.
  EXPECT_EQ(first, thin.size()) << "frame " << first / 4 << ", agent " << first % 4;
}

TEST_F(NavMeshAgent_InALevel, TwoAgentsPassingHeadOnKeepApart) {
  AddFloor();
  NavMeshAgent* a = AddAgent("A", {-6.0f, 0.0f, 0.0f});
  // The two lines are 5 cm apart, so without avoidance the agents would walk straight through each
  // other.
  NavMeshAgent* b = AddAgent("B", {6.0f, 0.0f, 0.05f});
  ASSERT_TRUE(a->SetDestination({6.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(b->SetDestination({-6.0f, 0.0f, 0.0f}));
  float closest = 100.0f;
  const float took = TickUntil(
      [&] { return !a->hasPath() && !b->hasPath(); }, 15.0f, kFrame,
      [&] {
        closest = std::min(closest, NavigationLevel::FlatDistance(a->transform().position(),
                                                                  b->transform().position()));
      });
  ASSERT_GT(took, 0.0f);
  EXPECT_GT(closest, 0.8f * (a->radius + b->radius));
  EXPECT_LT(NavigationLevel::FlatDistance(a->transform().position(), {6, 0, 0}), 0.3f);
  EXPECT_LT(NavigationLevel::FlatDistance(b->transform().position(), {-6, 0, 0}), 0.3f);
}

// Agents at rest sit the crowd's update out until someone touches them; one sent through the
// spot where another rests must still get by, without walking into it, and the resting one
// stays near its spot.
TEST_F(NavMeshAgent_InALevel, AnAgentSentThroughOneAtRestGetsByWithoutWalkingIntoIt) {
  AddFloor();
  NavMeshAgent* resting = AddAgent("Resting", {0.0f, 0.0f, 0.0f});
  // A short walk first, so that the agent has really come to rest after moving and has not merely
  // been added.
  ASSERT_TRUE(resting->SetDestination({0.0f, 0.0f, 0.5f}));
  ASSERT_GT(TickUntil([&] { return !resting->hasPath(); }, 5.0f), 0.0f);
  test::TickSeconds(scene, 0.5f, kFrame);
  const glm::vec3 spot = resting->transform().position();
  NavMeshAgent* walker = AddAgent("Walker", {0.0f, 0.0f, -5.0f});
  // Passes within a few centimetres of the resting agent, too close to get by without one of them
  // giving way.
  ASSERT_TRUE(walker->SetDestination({0.02f, 0.0f, 5.0f}));
  float closest = 100.0f;
  const float took = TickUntil(
      [&] { return !walker->hasPath(); }, 15.0f, kFrame,
      [&] {
        closest = std::min(closest, NavigationLevel::FlatDistance(walker->transform().position(),
                                                                  resting->transform().position()));
      });
  ASSERT_GT(took, 0.0f);
  EXPECT_LT(NavigationLevel::FlatDistance(walker->transform().position(), {0.02f, 0, 5}), 0.3f);
  EXPECT_GT(closest, 0.8f * (walker->radius + resting->radius));
  EXPECT_LT(NavigationLevel::FlatDistance(resting->transform().position(), spot), 1.0f);
}

TEST_F(NavMeshAgent_InALevel, AQueueOfCloseSpotsFillsAndEveryoneArrives) {
  AddFloor();
  std::vector<NavMeshAgent*> queue;
  for (int i = 0; i < 5; ++i)
    queue.push_back(AddAgent("Customer", {-6.0f + static_cast<float>(i), 0.0f, -6.0f}));
  // Queue places 0.8 m apart: barely more than two radii.
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(queue[static_cast<std::size_t>(i)]->SetDestination(
        {2.0f, 0.0f, 0.8f * static_cast<float>(i)}));
  ASSERT_GT(TickUntil(
                [&] {
                  return std::none_of(queue.begin(), queue.end(),
                                      [](NavMeshAgent* a) { return a->hasPath(); });
                },
                15.0f),
            0.0f);
  // With places 0.8 m apart and 0.2 m of tolerance, an agent on its neighbour's place fails, so
  // each has to reach its own.
  for (int i = 0; i < 5; ++i) {
    const glm::vec3 spot(2.0f, 0.0f, 0.8f * static_cast<float>(i));
    EXPECT_LE(NavigationLevel::FlatDistance(
                  queue[static_cast<std::size_t>(i)]->transform().position(), spot),
              0.2f)
        << "place " << i;
  }
}

TEST_F(NavMeshAgent_InALevel, TwoAgentsSentToOneSpotBothComeToRestBesideIt) {
  AddFloor();
  NavMeshAgent* a = AddAgent("A", {-3.0f, 0.0f, 0.0f});
  NavMeshAgent* b = AddAgent("B", {3.0f, 0.0f, 0.0f});
  ASSERT_TRUE(a->SetDestination({0, 0, 0}));
  ASSERT_TRUE(b->SetDestination({0, 0, 0}));
  // Only one body fits on the spot, so the other cannot get there. Its path has to end all the
  // same, or game code that waits for hasPath to turn false would hang.
  ASSERT_GT(TickUntil([&] { return !a->hasPath() && !b->hasPath(); }, 5.0f), 0.0f)
      << "neither waits for ever";
  for (NavMeshAgent* agent : {a, b})
    EXPECT_LT(NavigationLevel::FlatDistance(agent->transform().position(), {0, 0, 0}),
              2.0f * agent->radius);
}

TEST_F(NavMeshAgent_InALevel, AStoppedAgentHoldsItsPlaceAndPathEvenWhenWalkedIntoAndThenResumes) {
  AddFloor();
  NavMeshAgent* agent = AddAgent("Worker", {-6.0f, 0.0f, 0.0f});
  ASSERT_TRUE(agent->SetDestination({6.0f, 0.0f, 0.0f}));
  test::TickSeconds(scene, 1.0f);
  agent->isStopped = true;
  // The flag takes effect in the crowd's next update, so place and distance are read after this
  // tick.
  scene.Tick(kFrame);
  const glm::vec3 held = agent->transform().position();
  const float remaining = agent->remainingDistance();
  // Another agent is sent to exactly where it stands and pushes into it.
  NavMeshAgent* other = AddAgent("Other", {held.x, 0.0f, held.z - 4.0f});
  ASSERT_TRUE(other->SetDestination(held));
  float moved = 0.0f;
  const float otherTook = TickUntil(
      [&] { return !other->hasPath(); }, 10.0f, kFrame,
      [&] { moved = std::max(moved, glm::distance(agent->transform().position(), held)); });
  EXPECT_GT(otherTook, 0.0f) << "the other gives up beside it";
  // Dropped right on top of it, the other is pushed out alone.
  ASSERT_TRUE(other->Warp(held + glm::vec3(0.0f, 0.0f, 0.2f)));
  test::TickSeconds(scene, 0.5f, kFrame);
  moved = std::max(moved, glm::distance(agent->transform().position(), held));
  EXPECT_LT(moved, 1e-4f);
  // It was dropped 0.2 m away, so it has been pushed at least 0.3 m clear while the stopped one
  // stayed.
  EXPECT_GT(NavigationLevel::FlatDistance(other->transform().position(), held), 0.5f);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_NEAR(agent->remainingDistance(), remaining, 1e-4f);
  EXPECT_EQ(agent->velocity(), glm::vec3(0.0f));

  // No new SetDestination: the agent goes on along the path it kept.
  agent->isStopped = false;
  ASSERT_GT(TickUntil([&] { return !agent->hasPath(); }, 10.0f), 0.0f);
  EXPECT_LT(NavigationLevel::FlatDistance(agent->transform().position(), {6, 0, 0}), 0.2f);
}

TEST_F(NavMeshAgent_InALevel, ADestinationSetWhileStoppedWaitsForTheFlagToClear) {
  AddFloor();
  NavMeshAgent* agent = AddAgent("Worker", {0.0f, 0.0f, 0.0f});
  agent->isStopped = true;
  // The path is planned at once, so hasPath and the full 4 m are there while the agent stands
  // still.
  ASSERT_TRUE(agent->SetDestination({4.0f, 0.0f, 0.0f}));
  test::TickSeconds(scene, 1.0f);
  EXPECT_LT(NavigationLevel::FlatDistance(agent->transform().position(), glm::vec3(0.0f)), 1e-4f);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_NEAR(agent->remainingDistance(), 4.0f, 1e-3f);
  agent->isStopped = false;  // as the game's SetNav(target, stopDistance) does before it sets out
  ASSERT_GT(TickUntil([&] { return !agent->hasPath(); }, 5.0f), 0.0f);
}

TEST_F(NavMeshAgent_InALevel, DisablingLeavesTheCrowdAndEnablingRejoinsAtTheTransform) {
  AddFloor();
  NavMeshAgent* agent = AddAgent("Customer", {-6.0f, 0.0f, 0.0f});
  ASSERT_TRUE(agent->SetDestination({6.0f, 0.0f, 0.0f}));
  test::TickSeconds(scene, 0.5f);
  // Takes effect at once: the checks below come before any tick.
  agent->SetEnabled(false);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  const glm::vec3 left = agent->transform().position();
  test::TickSeconds(scene, 0.5f);
  EXPECT_EQ(agent->transform().position(), left) << "nothing moves a disabled agent";
  {
    CaptureSink log;
    EXPECT_FALSE(agent->SetDestination({0, 0, 5}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SetDestination on 'Customer' is ignored"));
  }

  // A disabled agent is not in anyone's way.
  NavMeshAgent* other = AddAgent("Other", {left.x, 0.0f, -3.0f});
  // The way runs straight over the spot of the disabled agent. An enabled one would be given a
  // berth of about two radii, so coming within 0.2 m shows that it is ignored.
  ASSERT_TRUE(other->SetDestination({left.x, 0.0f, 3.0f}));
  float closestToLeft = 100.0f;
  TickUntil([&] { return !other->hasPath(); }, 5.0f, kFrame,
            [&] {
              closestToLeft = std::min(closestToLeft, NavigationLevel::FlatDistance(
                                                          other->transform().position(), left));
            });
  EXPECT_LT(closestToLeft, 0.2f);

  // Moved while it is out of the crowd; enabling has to take this place and not the one it left.
  agent->transform().SetPosition({3.0f, 0.0f, 3.0f});
  agent->SetEnabled(true);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
  EXPECT_LT(glm::distance(agent->transform().position(), glm::vec3(3.0f, 0.0f, 3.0f)), 1e-3f);
  ASSERT_TRUE(agent->SetDestination({0, 0, 5}));
  EXPECT_GT(TickUntil([&] { return !agent->hasPath(); }, 5.0f), 0.0f);
}

TEST_F(NavMeshAgent_InALevel, AnObstacleAppearingUnderWayReroutesWithinTwoFrames) {
  AddFloor();
  GameObject* counter = AddWall("Counter", 0.0f, 0.0f, 10.0f, 1.0f, /*active=*/false);
  NavMeshAgent* agent = AddAgent("Customer", {0.0f, 0.0f, -6.0f});
  const glm::vec3 target(0.0f, 0.0f, 6.0f);
  ASSERT_TRUE(agent->SetDestination(target));
  test::TickSeconds(scene, 0.75f);
  ASSERT_LT(agent->transform().position().z, -1.5f) << "still short of where the counter goes";

  counter->SetActive(true);  // the station is bought
  test::TickFrames(scene, 2);
  EXPECT_LT(world().stats().lastRebuiltTiles, world().stats().tiles);
  const glm::vec3 p = agent->transform().position();
  // Straight on it is about 10 m, round an end at x = 5 about 14 m, so 2 m more separates the old
  // path from the new one.
  EXPECT_GT(agent->remainingDistance(), glm::distance(p, target) + 2.0f)
      << "the path now goes round";

  bool entered = false;
  ASSERT_GT(TickUntil([&] { return !agent->hasPath(); }, 15.0f, kFrame,
                      [&] {
                        entered = entered || Inside(agent->transform().position(), {0, 0, 0},
                                                    glm::vec3(5.0f, 0, 0.5f) + 0.25f);
                      }),
            0.0f);
  EXPECT_FALSE(entered);
  EXPECT_LT(NavigationLevel::FlatDistance(agent->transform().position(), target), 0.2f);
}

TEST_F(NavMeshAgent_InALevel, AnAgentWhereAnObstacleAppearsIsMovedOutOfIt) {
  AddFloor();
  GameObject* machine = AddWall("Machine", 0.0f, 0.0f, 2.0f, 2.0f, /*active=*/false);
  NavMeshAgent* agent = AddAgent("Worker", {0.3f, 0.0f, 0.2f});
  machine->SetActive(true);
  // One tick has to do both: rebuild the mesh and bring the agent, now standing in the hole, back
  // onto it.
  scene.Tick(kFrame);
  ASSERT_TRUE(agent->isOnNavMesh());
  // Its centre has to be 0.3 m or more outside the machine on at least one axis, so being moved
  // just past the face is not enough.
  EXPECT_FALSE(
      Inside(agent->transform().position(), {0, 0, 0}, glm::vec3(1.0f, 0.0f, 1.0f) + 0.3f));
}

TEST_F(NavMeshAgent_InALevel, DestroyedAgentsLeaveTheCrowdCleanly) {
  AddFloor();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 4; ++i) {
    agents.push_back(AddAgent("Customer", {-6.0f, 0.0f, -3.0f + 2.0f * static_cast<float>(i)}));
    ASSERT_TRUE(agents.back()->SetDestination({6.0f, 0.0f, 3.0f - 2.0f * static_cast<float>(i)}));
  }
  test::TickSeconds(scene, 1.0f);
  // Two ways out of the crowd, with the whole object and with the component alone. From here on
  // agents[0] and agents[1] must not be used.
  scene.Destroy(&agents[0]->gameObject());
  scene.Destroy(agents[1]);  // the component alone
  test::TickFrames(scene, 1);
  EXPECT_EQ(world().stats().agents, 2);
  NavMeshAgent* replacement = AddAgent("Next", {0.0f, 0.0f, -6.0f});  // reuses a freed slot
  ASSERT_TRUE(replacement->SetDestination({0.0f, 0.0f, 6.0f}));
  EXPECT_GT(
      TickUntil(
          [&] { return !agents[2]->hasPath() && !agents[3]->hasPath() && !replacement->hasPath(); },
          15.0f),
      0.0f);
  // The scene goes down with agents still walking.
  ASSERT_TRUE(agents[2]->SetDestination({-6, 0, -6}));
  // Nothing is checked after this; what remains is the teardown of the scene with a live crowd,
  // which has to go through without a crash.
  scene.Tick(kFrame);
}

TEST(NavMeshAgent_Timing, AWalkTakesTheSameTimeAt60And30FramesPerSecond) {
  float took[2] = {0.0f, 0.0f};
  float ideal = 0.0f;
  for (int run = 0; run < 2; ++run) {
    // The fixture is abstract until TestBody is defined, so a local type fills it in to make a
    // fresh level for each run. googletest does not call SetUp or TearDown on an object made this
    // way.
    struct Level : NavigationLevel {
      void TestBody() override {}
    } level;
    level.AddFloor();
    level.AddWall("Wall", 0.0f, 0.0f, 12.0f, 0.5f);
    NavMeshAgent* agent = level.AddAgent("Customer", {0.0f, 0.0f, -4.0f});
    agent->stoppingDistance = 0.5f;
    ASSERT_TRUE(agent->SetDestination({0.0f, 0.0f, 4.0f}));
    // The time at full speed from the first frame, without speeding up, braking or slowing at the
    // corners: a lower bound for both runs.
    ideal = (agent->remainingDistance() - agent->stoppingDistance) / agent->speed;
    const float frame = run == 0 ? 1.0f / 60.0f : 1.0f / 30.0f;
    took[run] = level.TickUntil([&] { return !agent->hasPath(); }, 15.0f, frame);
    ASSERT_GT(took[run], 0.0f);
  }
  EXPECT_NEAR(took[0], took[1], 0.1f);
  // Speeding up and braking at 8 m/s^2 cost well under a second.
  EXPECT_GT(took[0], ideal);
  // Speeding up to 3.5 m/s and braking from it each cost 3.5 / (2 * 8), about 0.22 s, together
  // 0.44 s; the rest of the 0.75 s is room for the corners.
  EXPECT_LT(took[0], ideal + 0.75f);
}

// The crowd need not step every frame, but what a player sees must: at full speed on a straight
// walk the agent moves on by its speed's share in every frame, whatever the frame rate.
class NavMeshAgent_SteadyWalk : public NavigationLevel,
                                public ::testing::WithParamInterface<float> {};

TEST_P(NavMeshAgent_SteadyWalk, MovesOnByTheSameDistanceEveryFrame) {
  const float frame = GetParam();
  AddFloor();
  NavMeshAgent* agent = AddAgent("Customer", {-8.0f, 0.0f, 0.0f});
  ASSERT_TRUE(agent->SetDestination({8.0f, 0.0f, 0.0f}));
  test::TickSeconds(scene, 1.5f, frame);  // up to full speed
  const float expected = agent->speed * frame;
  float shortest = 1e9f, longest = 0.0f;
  glm::vec3 last = agent->transform().position();
  // Keeps the shortest and the longest step and not an average, which would hide frames that stand
  // still and then jump. Even at 1/20 s, 40 frames end at about 11.5 m of the 16 m, before the
  // agent brakes.
  for (int i = 0; i < 40; ++i) {
    scene.Tick(frame);
    const glm::vec3 now = agent->transform().position();
    shortest = std::min(shortest, glm::distance(now, last));
    longest = std::max(longest, glm::distance(now, last));
    last = now;
  }
  ASSERT_TRUE(agent->hasPath()) << "still walking";
  EXPECT_GT(shortest, 0.9f * expected) << "a frame in which it fell behind or stood still";
  EXPECT_LT(longest, 1.1f * expected) << "a frame in which it caught up in a jump";
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, NavMeshAgent_SteadyWalk,
                         ::testing::Values(1.0f / 144.0f, 1.0f / 60.0f, 1.0f / 45.0f, 1.0f / 30.0f,
                                           1.0f / 20.0f));

TEST_F(NavMeshAgent_InALevel,
       FacesItsWayTurningNoFasterThanItsAngularSpeedAndLeavesRestingAgentsAlone) {
  AddFloor();
  NavMeshAgent* agent = AddAgent("Customer", {0.0f, 0.0f, 0.0f});  // facing +z
  agent->angularSpeed = 180.0f;
  ASSERT_TRUE(agent->SetDestination({-6.0f, 0.0f, 0.0f}));  // to its left
  float yaw = Yaw(agent->transform());
  float largestTurn = 0.0f;
  ASSERT_GT(TickUntil([&] { return !agent->hasPath(); }, 10.0f, kFrame,
                      [&] {
                        const float now = Yaw(agent->transform());
                        // The remainder wraps the difference into -pi to pi. From 3.1 to -3.1 the
                        // plain difference is -6.2, though the agent turned only about 0.08.
                        largestTurn =
                            std::max(largestTurn,
                                     std::abs(std::remainder(now - yaw, 2.0f * glm::pi<float>())));
                        yaw = now;
                      }),
            0.0f);
  EXPECT_LE(largestTurn, glm::radians(180.0f) * kFrame + 1e-4f);
  EXPECT_LT(glm::distance(agent->transform().forward(), glm::vec3(-1.0f, 0.0f, 0.0f)), 0.05f);

  // A customer turning to its chair: the crowd leaves its rotation alone at rest.
  agent->transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
  // Half a second would be enough for the crowd to turn it by 90 degrees if it still steered the
  // rotation at rest.
  test::TickSeconds(scene, 0.5f);
  EXPECT_LT(glm::distance(agent->transform().forward(), glm::vec3(1.0f, 0.0f, 0.0f)), 1e-4f);
}

TEST_F(NavMeshAgent_InALevel,
       AnAgentWalkingStraightKeepsItsRotationAndTurnsBackWhenGameCodeTurnsIt) {
  AddFloor();
  NavMeshAgent* agent = AddAgent("Customer", {-8.0f, 0.0f, 0.0f});
  agent->angularSpeed = 360.0f;
  ASSERT_TRUE(agent->SetDestination({8.0f, 0.0f, 0.0f}));
  test::TickSeconds(scene, 1.5f);  // turned to +x and walking at full speed
  ASSERT_LT(glm::distance(agent->transform().forward(), glm::vec3(1.0f, 0.0f, 0.0f)), 1e-3f);
  // A straight walk leaves the rotation as it is, to the bit: nothing for the physics sync to
  // take for a turn of the agent's collider.
  const glm::quat facing = agent->transform().rotation();
  int turned = 0;
  for (int i = 0; i < 60; ++i) {
    scene.Tick(kFrame);
    // Compares exactly: rewriting the rotation with nearly the same value would also count as a
    // change.
    if (agent->transform().rotation() != facing) ++turned;
  }
  EXPECT_EQ(turned, 0) << "frames of 60 whose rotation changed on a straight walk";
  ASSERT_TRUE(agent->hasPath());

  // Game code turns it away under way: it turns back toward its way at its angular speed,
  // from where it was turned to.
  agent->transform().SetEulerAngles({0.0f, 0.0f, 0.0f});  // facing +z
  float yaw = Yaw(agent->transform());
  float largestTurn = 0.0f;
  // A quarter turn at 360 degrees per second takes 0.25 s, or 15 frames at 60 per second, so 30
  // leave time to finish it.
  for (int i = 0; i < 30; ++i) {
    scene.Tick(kFrame);
    const float now = Yaw(agent->transform());
    largestTurn =
        std::max(largestTurn, std::abs(std::remainder(now - yaw, 2.0f * glm::pi<float>())));
    yaw = now;
  }
  EXPECT_LE(largestTurn, glm::radians(360.0f) * kFrame + 1e-4f);
  ASSERT_TRUE(agent->hasPath());
  EXPECT_LT(glm::distance(agent->transform().forward(), glm::vec3(1.0f, 0.0f, 0.0f)), 1e-3f);
}

TEST_F(NavMeshAgent_InALevel, WarpPlacesOnTheMeshAndDropsThePathWhileAMovedTransformKeepsIt) {
  AddFloor();
  AddWall("Crate", 5.0f, 5.0f, 2.0f, 2.0f);
  NavMeshAgent* agent = AddAgent("Customer", {0.0f, 0.0f, 0.0f});
  ASSERT_TRUE(agent->SetDestination({-6.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(agent->Warp({5.0f, 0.7f, 5.0f}));  // inside the crate: nearest free spot
  EXPECT_FALSE(agent->hasPath());
  const glm::vec3 warped = agent->transform().position();
  EXPECT_NEAR(warped.y, 0.0f, 1e-3f);
  EXPECT_FALSE(Inside(warped, {5, 0, 5}, glm::vec3(1.0f + 0.3f)));
  EXPECT_FALSE(agent->Warp({100.0f, 0.0f, 0.0f})) << "nowhere near the mesh";
  EXPECT_EQ(agent->transform().position(), warped);

  ASSERT_TRUE(agent->SetDestination({-6.0f, 0.0f, -6.0f}));
  test::TickSeconds(scene, 0.5f);
  agent->transform().SetPosition({-6.0f, 0.0f, 4.0f});  // game code carries it elsewhere
  scene.Tick(kFrame);
  EXPECT_TRUE(agent->hasPath());
  // From the new place the target is 10 m away in a straight line. From the spot beside the crate
  // it was well over that, so the value shows that the path is measured from where the agent is
  // now.
  EXPECT_LT(agent->remainingDistance(), 10.5f);
  ASSERT_GT(TickUntil([&] { return !agent->hasPath(); }, 10.0f), 0.0f);
  EXPECT_LT(NavigationLevel::FlatDistance(agent->transform().position(), {-6, 0, -6}), 0.2f);
}

TEST_F(NavMeshAgent_InALevel, BadFieldValuesAreClampedNotTrusted) {
  AddFloor();
  NavMeshAgent* agent = AddAgent("Customer", {0.0f, 0.0f, 0.0f});
  // A negative speed, an acceleration that is not a number and a radius larger than the 20 m
  // floor; SetDestination still has to accept the order.
  agent->speed = -3.0f;
  agent->acceleration = std::nanf("");
  agent->radius = 50.0f;
  ASSERT_TRUE(agent->SetDestination({4.0f, 0.0f, 0.0f}));
  test::TickSeconds(scene, 1.0f);
  EXPECT_LT(glm::length(agent->transform().position()), 1e-3f) << "a negative speed is no speed";
  // Only the speed is put right. The other two fields keep their bad values, and the agent still
  // has to arrive, so neither may reach the crowd as it stands.
  agent->speed = 3.5f;
  EXPECT_GT(TickUntil([&] { return !agent->hasPath(); }, 5.0f), 0.0f);
}

}  // namespace
}  // namespace sweetshop
