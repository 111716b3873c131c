// Navigation costs on a level the size of the shop (NavigationShopLayout.h): the full mesh
// build at load, the tile rebuild when a bought station appears (the frame hitch; goal under
// 5 ms), and one frame of the crowd (goal under 0.2 ms with 40 agents). NavigationRawBench.cpp
// does the same work with Recast and Detour directly; the ratio of the two is our layer's cost.

#include "NavigationShopLayout.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace sweetshop {
namespace {

using bench::kFrame;
using bench::RandomSpot;

GameObject* AddBox(Scene& scene, const bench::ShopBox& box, bool active = true) {
  GameObject* object = scene.CreateObject("Box", nullptr, false);
  object->transform().SetPosition(box.center);
  auto* collider = object->AddComponent<Collider>();
  collider->size = box.size;
  collider->navigation = box.floor ? NavigationRole::Floor : NavigationRole::Obstacle;
  object->SetActive(active);
  return object;
}

void BuildShop(Scene& scene) {
  for (const bench::ShopBox& box : bench::ShopLayout()) AddBox(scene, box);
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

// Agents that have arrived set out again, as shop customers and staff do.
int KeepWalking(std::vector<NavMeshAgent*>& agents, std::mt19937& random) {
  int walking = 0;
  for (NavMeshAgent* agent : agents) {
    if (!agent->hasPath()) agent->SetDestination(RandomSpot(random));
    walking += agent->hasPath() ? 1 : 0;
  }
  return walking;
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

// The mesh update after a station appears: finding the changed collider, rebuilding the tiles
// it touches, and putting back on course the walkers whose paths crossed them. Only
// NavigationWorld::Sync is timed; the station goes again, untimed, between iterations.
// Args: place (0 inside one tile, 1 where four tiles meet), walkers.
void BM_NavMeshStationAppears(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Scene scene;
  BuildShop(scene);
  GameObject* station =
      AddBox(scene, bench::BoughtStation(static_cast<int>(state.range(0))), /*active=*/false);
  NavigationWorld& world = scene.System<NavigationWorld>();
  std::mt19937 random(bench::kStationSeed);
  std::vector<NavMeshAgent*> agents = AddWalkers(scene, static_cast<int>(state.range(1)), random);
  for (int i = 0; i < 30; ++i) scene.Tick(kFrame);
  double worst = 0.0;
  int tiles = 0, polygons = 0;
  for (auto _ : state) {
    state.PauseTiming();
    station->SetActive(true);
    state.ResumeTiming();
    world.Sync();
    state.PauseTiming();
    worst = std::max(worst, world.stats().lastRebuildMilliseconds);
    tiles = world.stats().lastRebuiltTiles;
    polygons = world.stats().polygons;
    station->SetActive(false);
    world.Sync();
    if (!agents.empty()) {
      KeepWalking(agents, random);
      scene.Tick(kFrame);
    }
    state.ResumeTiming();
  }
  state.counters["tiles"] = tiles;
  state.counters["polygons"] = polygons;
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_NavMeshStationAppears)
    ->ArgNames({"place", "walkers"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 25})
    ->Args({1, 25})
    ->Unit(benchmark::kMicrosecond);

// One frame of the crowd: agents walking between random spots, those that arrive sent on.
void BM_CrowdUpdate(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Scene scene;
  BuildShop(scene);
  NavigationWorld& world = scene.System<NavigationWorld>();
  std::mt19937 random(bench::kCrowdSeed);
  std::vector<NavMeshAgent*> agents = AddWalkers(scene, static_cast<int>(state.range(0)), random);
  for (int i = 0; i < 60; ++i) world.FrameUpdate(kFrame);
  double walking = 0.0;
  for (auto _ : state) {
    world.FrameUpdate(kFrame);
    walking += KeepWalking(agents, random);
  }
  state.counters["agents"] = world.stats().agents;
  state.counters["walking"] = walking / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdUpdate)->Arg(25)->Arg(40)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sweetshop
