// Navigation costs on a level the size of the shop (40 x 40 m, 30 stations): the full mesh
// build at load, the tile rebuild when a bought station appears (the frame hitch; it must stay
// well under a 16.7 ms frame), and the crowd update with 25 walking agents.

#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/NavMeshAgent.h"
#include "platform/NavigationWorld.h"
#include "platform/Scene.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

GameObject* AddBox(Scene& scene, const glm::vec3& center, const glm::vec3& size,
                   NavigationRole role, bool active = true) {
  GameObject* object = scene.CreateObject("Box", nullptr, false);
  object->transform().SetPosition(center);
  auto* collider = object->AddComponent<Collider>();
  collider->size = size;
  collider->navigation = role;
  object->SetActive(active);
  return object;
}

// The floor, four outer walls and 30 stations of 1.6 x 1.6 m in a 6 x 5 grid.
void BuildShop(Scene& scene) {
  AddBox(scene, {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}, NavigationRole::Floor);
  AddBox(scene, {0.0f, 1.0f, 19.75f}, {40.0f, 2.0f, 0.5f}, NavigationRole::Obstacle);
  AddBox(scene, {0.0f, 1.0f, -19.75f}, {40.0f, 2.0f, 0.5f}, NavigationRole::Obstacle);
  AddBox(scene, {19.75f, 1.0f, 0.0f}, {0.5f, 2.0f, 40.0f}, NavigationRole::Obstacle);
  AddBox(scene, {-19.75f, 1.0f, 0.0f}, {0.5f, 2.0f, 40.0f}, NavigationRole::Obstacle);
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 6; ++column)
      AddBox(scene,
             {-15.0f + 6.0f * static_cast<float>(column), 0.6f,
              -14.0f + 6.5f * static_cast<float>(row)},
             {1.6f, 1.2f, 1.6f}, NavigationRole::Obstacle);
}

glm::vec3 RandomSpot(std::mt19937& random) {
  std::uniform_real_distribution<float> across(-18.0f, 18.0f);
  return {across(random), 0.0f, across(random)};
}

std::vector<NavMeshAgent*> AddWalkers(Scene& scene, int count, std::mt19937& random) {
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < count; ++i) {
    GameObject* object = scene.CreateObject("Walker");
    object->transform().SetPosition(RandomSpot(random));
    agents.push_back(object->AddComponent<NavMeshAgent>());
    agents.back()->SetDestination(RandomSpot(random));
  }
  return agents;
}

void KeepWalking(std::vector<NavMeshAgent*>& agents, std::mt19937& random) {
  for (NavMeshAgent* agent : agents)
    if (!agent->hasPath()) agent->SetDestination(RandomSpot(random));
}

void BM_NavMeshFullBuild(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Scene scene;
  BuildShop(scene);
  NavigationWorld& world = scene.System<NavigationWorld>();
  for (auto _ : state) world.Rebuild();
  state.counters["tiles"] = world.stats().tiles;
  state.counters["polygons"] = world.stats().polygons;
}
BENCHMARK(BM_NavMeshFullBuild)->Unit(benchmark::kMillisecond);

// A station appears (and, every other iteration, goes again) while 25 agents walk: the tiles
// it touches are rebuilt and the agents whose paths crossed them re-planned. Arg 0 puts it
// inside one tile, arg 1 on the corner where four tiles meet (the worst case for its size).
void BM_NavMeshStationAppears(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Scene scene;
  BuildShop(scene);
  const glm::vec3 where =
      state.range(0) == 0 ? glm::vec3(6.0f, 0.75f, 6.0f) : glm::vec3(8.0f, 0.75f, 8.0f);
  GameObject* station = AddBox(scene, where, {1.6f, 1.5f, 1.6f}, NavigationRole::Obstacle, false);
  NavigationWorld& world = scene.System<NavigationWorld>();
  std::mt19937 random(7);
  std::vector<NavMeshAgent*> agents = AddWalkers(scene, 25, random);
  for (int i = 0; i < 30; ++i) scene.Tick(kFrame);
  double worst = 0.0;
  for (auto _ : state) {
    station->SetActive(!station->activeSelf());
    world.Sync();
    worst = std::max(worst, world.stats().lastRebuildMilliseconds);
    state.PauseTiming();
    KeepWalking(agents, random);
    scene.Tick(kFrame);
    state.ResumeTiming();
  }
  state.counters["tiles"] = world.stats().lastRebuiltTiles;
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_NavMeshStationAppears)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One frame of the crowd: 25 agents walking between random spots.
void BM_CrowdUpdate(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Scene scene;
  BuildShop(scene);
  NavigationWorld& world = scene.System<NavigationWorld>();
  std::mt19937 random(11);
  std::vector<NavMeshAgent*> agents = AddWalkers(scene, static_cast<int>(state.range(0)), random);
  for (int i = 0; i < 60; ++i) world.FrameUpdate(kFrame);
  for (auto _ : state) {
    world.FrameUpdate(kFrame);
    KeepWalking(agents, random);
  }
  state.counters["agents"] = world.stats().agents;
}
BENCHMARK(BM_CrowdUpdate)->Arg(25)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sweetshop
