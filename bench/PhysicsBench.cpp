// One physics step of a busy shop floor: ~300 colliders (static walls and stations, 50 trigger
// volumes with listeners, 200 goods resting in heaps as dynamic bodies) and 20 characters
// walking through the volumes with character movers. Reports the time of a frame's physics
// work (20 moves + one step) and the allocations made while stepping, which must be zero.
// The 300x40 cases hold exactly 300 colliders and 40 triggers (35 stations, 40 pads);
// PhysicsRawBench compares the step alone with Bullet used directly.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

constexpr float kStep = Clock::kFixedDeltaTime;

class StayCounter : public Component {
 public:
  std::uint64_t calls = 0;
  void OnTriggerEnter(Collider&) override { ++calls; }
  void OnTriggerStay(Collider& other) override { calls += other.CompareTag("Player") ? 1 : 0; }
  void OnTriggerExit(Collider&) override { ++calls; }
};

struct Layout {
  int pads = 50;      // trigger volumes
  int stations = 26;  // solid blocks behind the first pads
  bool keepGoodsAwake = false;
};

class ShopFloor {
 public:
  explicit ShopFloor(const Layout& layout) : keepGoodsAwake_(layout.keepGoodsAwake) {
    Solid("Floor", {0, -0.5f, 0}, {60, 1, 60});
    for (int side = 0; side < 4; ++side) {
      const float s = side < 2 ? 1.0f : -1.0f;
      const bool alongX = side % 2 == 0;
      Solid("Wall", alongX ? glm::vec3(0, 1, 25 * s) : glm::vec3(25 * s, 1, 0),
            alongX ? glm::vec3(50, 2, 0.5f) : glm::vec3(0.5f, 2, 50));
    }
    // Stations: a counter-sized block with a trigger volume in front of it.
    for (int i = 0; i < layout.pads; ++i) {
      const glm::vec3 at(-20.0f + 4.5f * static_cast<float>(i % 10), 0,
                         -18.0f + 9.0f * static_cast<float>(i / 10));
      if (i < layout.stations) Solid("Station", at + glm::vec3(0, 0.5f, -1.6f), {1.5f, 1, 0.8f});
      GameObject* pad = scene.CreateObject("Pad", nullptr, false);
      pad->transform().SetPosition(at + glm::vec3(0, 0.5f, 0));
      auto* volume = pad->AddComponent<Collider>();
      volume->size = {2.0f, 1.0f, 2.0f};
      volume->isTrigger = true;
      counters_.push_back(pad->AddComponent<StayCounter>());
      pad->SetActive(true);
    }
    // Ten heaps of twenty goods, 2 x 2 columns of five, resting where they will settle.
    for (int heap = 0; heap < 10; ++heap) {
      const glm::vec3 base(-18.0f + 4.0f * static_cast<float>(heap), 0, 20.0f);
      for (int k = 0; k < 20; ++k) {
        const glm::vec3 at = base + glm::vec3(0.45f * static_cast<float>(k % 2),
                                              0.15f + 0.3f * static_cast<float>(k / 4),
                                              0.45f * static_cast<float>((k / 2) % 2));
        GameObject* good = scene.CreateObject("Bread", nullptr, false);
        good->transform().SetPosition(at);
        good->AddComponent<Collider>()->size = {0.4f, 0.3f, 0.4f};
        goods_.push_back(good->AddComponent<Rigidbody>());
        good->SetActive(true);
      }
    }
    // Twenty characters walking circles of 3 units through the pads.
    for (int i = 0; i < 20; ++i) {
      GameObject* walker = scene.CreateObject("Walker", nullptr, false);
      walker->SetTag("Player");
      walker->transform().SetPosition({-20.0f + 4.5f * static_cast<float>(i % 10), 0.0f,
                                       -18.0f + 9.0f * static_cast<float>(i / 10) + 3.0f});
      auto* c = walker->AddComponent<Collider>();
      c->shape = ColliderShape::Capsule;
      c->center = {0, 1, 0};
      auto* mover = walker->AddComponent<CharacterMover>();
      mover->center = {0, 1, 0};
      movers_.push_back(mover);
      walker->SetActive(true);
    }
    world = &scene.System<PhysicsWorld>();
    // Settle the heaps and let every buffer grow to its working size. Goods kept awake go on
    // shifting for a while (new contacts, deeper solver arrays), so they get longer.
    const int warmUpFrames = layout.keepGoodsAwake ? 3000 : 400;
    for (int i = 0; i < warmUpFrames; ++i) Frame();
  }

  // One frame's physics work at 50 steps a second.
  void Frame() {
    MoveCharacters();
    if (keepGoodsAwake_)
      for (Rigidbody* good : goods_) good->WakeUp();
    world->FixedStep(kStep);
  }
  void MoveCharacters() {
    angle_ += 5.0f / 3.0f * kStep;  // 5 units/s on a circle of radius 3
    for (std::size_t i = 0; i < movers_.size(); ++i) {
      const float a = angle_ + static_cast<float>(i);
      movers_[i]->Move(glm::vec3(-std::sin(a) * 5.0f, -1.0f, std::cos(a) * 5.0f) * kStep);
    }
  }

  std::uint64_t TriggerCalls() const {
    std::uint64_t total = 0;
    for (const StayCounter* c : counters_) total += c->calls;
    return total;
  }

  Scene scene;
  PhysicsWorld* world = nullptr;

 private:
  void Solid(const char* name, const glm::vec3& at, const glm::vec3& size) {
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->transform().SetPosition(at);
    object->AddComponent<Collider>()->size = size;
    object->SetActive(true);
  }

  bool keepGoodsAwake_;
  float angle_ = 0.0f;
  std::vector<CharacterMover*> movers_;
  std::vector<Rigidbody*> goods_;
  std::vector<StayCounter*> counters_;
};

void RunShop(benchmark::State& state, const Layout& layout) {
  ShopFloor shop(layout);
  const std::uint64_t newsBefore = bench::AllocationCount();
  const std::uint64_t libraryBefore = PhysicsWorld::libraryAllocationCount();
  const std::uint64_t callsBefore = shop.TriggerCalls();
  for (auto _ : state) shop.Frame();
  const double steps = static_cast<double>(state.iterations());
  // Read before the counters below are stored (their map allocates).
  const double allocations =
      static_cast<double>(bench::AllocationCount() - newsBefore +
                          PhysicsWorld::libraryAllocationCount() - libraryBefore);
  const double calls = static_cast<double>(shop.TriggerCalls() - callsBefore);
  state.counters["colliders"] = static_cast<double>(shop.world->colliderCount());
  state.counters["triggerPairs"] = static_cast<double>(shop.world->overlappingPairCount());
  state.counters["triggerCallsPerStep"] = calls / steps;
  state.counters["allocationsPerStep"] = allocations / steps;
  if (allocations > 0) state.SkipWithError("physics steps allocated memory");
}

constexpr Layout k300Colliders40Triggers{40, 35, false};

void BM_ShopFloorStep(benchmark::State& state) {
  RunShop(state, Layout{});
}
void BM_ShopFloorStepGoodsAwake(benchmark::State& state) {
  RunShop(state, Layout{.keepGoodsAwake = true});
}
void BM_ShopFloorStep300x40(benchmark::State& state) {
  RunShop(state, k300Colliders40Triggers);
}

// The 20 character moves of a frame alone (sweeps and overlap tests), without the step.
void BM_ShopFloorCharacterMoves(benchmark::State& state) {
  ShopFloor shop(Layout{});
  const std::uint64_t newsBefore = bench::AllocationCount();
  const std::uint64_t libraryBefore = PhysicsWorld::libraryAllocationCount();
  for (auto _ : state) shop.MoveCharacters();
  const auto allocations = bench::AllocationCount() - newsBefore +
                           PhysicsWorld::libraryAllocationCount() - libraryBefore;
  if (allocations > 0) state.SkipWithError("character moves allocated memory");
  state.counters["movesPerIteration"] = 20;
}

BENCHMARK(BM_ShopFloorStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShopFloorCharacterMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShopFloorStepGoodsAwake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShopFloorStep300x40)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sweetshop
