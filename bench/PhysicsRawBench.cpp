// The price of our physics layer: one physics step of the same shop floor, once through
// PhysicsWorld (GameObjects, Colliders, Rigidbodies, trigger reports to components) and once on
// a bare btDiscreteDynamicsWorld set up the way a careful Bullet user would (same shapes,
// margins, friction, solver passes, collision groups, continuous collision and sleeping statics;
// trigger pairs read from this step's contact points, diffed against the last step and counted).
//
// The floor: exactly 300 colliders and 40 trigger volumes. 1 floor, 4 walls, 35 stations,
// 40 pads (triggers), 200 goods resting in ten heaps (dynamic bodies) and 20 walkers (upright
// capsules) moved by game code to their next point on a circle through the pads before each
// step. The walkers are teleported rather than moved by CharacterMover so that both sides do
// the same work; the character moves are measured in PhysicsBench.
//
// What only our layer does is counted as its overhead: Transform change detection and field
// edits for every collider, waking sleeping bodies around a moved collider, write-back into
// Transforms, the checks that make reports safe against callbacks, and delivery to every
// component of both objects.
// Run the pair under the same conditions (one core) and divide the medians.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace sweetshop {
namespace {

constexpr float kStep = Clock::kFixedDeltaTime;
// Steps before timing: the heaps settle and fall asleep and every buffer reaches its working
// size. Goods kept awake go on shifting for a while (new contacts, deeper solver arrays).
int WarmUpSteps(bool keepGoodsAwake) {
  return keepGoodsAwake ? 3000 : 400;
}

// ---- the floor, as data both sides build from ----------------------------------------------

enum class PieceKind { Solid, Pad, Good, Walker };

struct Piece {
  PieceKind kind;
  glm::vec3 at;    // pivot, world units
  glm::vec3 size;  // box extents (walkers: a 0.5 x 2 capsule standing on the pivot)
};

constexpr int kPads = 40;
constexpr int kStations = 35;
constexpr int kGoods = 200;
constexpr int kWalkers = 20;
constexpr float kWalkRadius = 3.0f;    // world units
constexpr float kWalkSpeed = 5.0f;     // world units per second
constexpr float kWalkerRadius = 0.5f;  // capsule
constexpr float kWalkerHeight = 2.0f;

std::vector<Piece> ShopFloorPieces() {
  std::vector<Piece> pieces;
  pieces.push_back({PieceKind::Solid, {0, -0.5f, 0}, {60, 1, 60}});
  for (int side = 0; side < 4; ++side) {
    const float s = side < 2 ? 1.0f : -1.0f;
    const bool alongX = side % 2 == 0;
    pieces.push_back({PieceKind::Solid, alongX ? glm::vec3(0, 1, 25 * s) : glm::vec3(25 * s, 1, 0),
                      alongX ? glm::vec3(50, 2, 0.5f) : glm::vec3(0.5f, 2, 50)});
  }
  for (int i = 0; i < kPads; ++i) {
    const glm::vec3 at(-20.0f + 4.5f * static_cast<float>(i % 10), 0,
                       -18.0f + 9.0f * static_cast<float>(i / 10));
    if (i < kStations)
      pieces.push_back({PieceKind::Solid, at + glm::vec3(0, 0.5f, -1.6f), {1.5f, 1, 0.8f}});
    pieces.push_back({PieceKind::Pad, at + glm::vec3(0, 0.5f, 0), {2.0f, 1.0f, 2.0f}});
  }
  for (int heap = 0; heap < kGoods / 20; ++heap) {
    const glm::vec3 base(-18.0f + 4.0f * static_cast<float>(heap), 0, 20.0f);
    for (int k = 0; k < 20; ++k)
      pieces.push_back({PieceKind::Good,
                        base + glm::vec3(0.45f * static_cast<float>(k % 2),
                                         0.15f + 0.3f * static_cast<float>(k / 4),
                                         0.45f * static_cast<float>((k / 2) % 2)),
                        {0.4f, 0.3f, 0.4f}});
  }
  for (int i = 0; i < kWalkers; ++i)
    pieces.push_back({PieceKind::Walker,
                      {-20.0f + 4.5f * static_cast<float>(i % 10), 0.0f,
                       -18.0f + 9.0f * static_cast<float>(i / 10) + 3.0f},
                      {}});
  return pieces;
}

// Where walker `index` (starting at `start`) stands after `step` steps.
glm::vec3 WalkerAt(const glm::vec3& start, int index, std::uint64_t step) {
  const float a0 = static_cast<float>(index);
  const float a = a0 + kWalkSpeed / kWalkRadius * kStep * static_cast<float>(step);
  return start +
         kWalkRadius * glm::vec3(std::cos(a) - std::cos(a0), 0.0f, std::sin(a) - std::sin(a0));
}

// ---- our layer ------------------------------------------------------------------------------

class StayCounter : public Component {
 public:
  std::uint64_t calls = 0;
  void OnTriggerEnter(Collider&) override { ++calls; }
  void OnTriggerStay(Collider&) override { ++calls; }
  void OnTriggerExit(Collider&) override { ++calls; }
};

class EngineFloor {
 public:
  explicit EngineFloor(bool keepGoodsAwake) : keepGoodsAwake_(keepGoodsAwake) {
    for (const Piece& piece : ShopFloorPieces()) {
      GameObject* object = scene.CreateObject("Piece", nullptr, false);
      object->transform().SetPosition(piece.at);
      auto* collider = object->AddComponent<Collider>();
      collider->size = piece.size;
      switch (piece.kind) {
        case PieceKind::Solid:
          break;
        case PieceKind::Pad:
          collider->isTrigger = true;
          counters_.push_back(object->AddComponent<StayCounter>());
          break;
        case PieceKind::Good:
          goods_.push_back(object->AddComponent<Rigidbody>());
          break;
        case PieceKind::Walker:
          collider->shape = ColliderShape::Capsule;
          collider->radius = kWalkerRadius;
          collider->height = kWalkerHeight;
          collider->center = {0, kWalkerHeight * 0.5f, 0};
          walkers_.push_back({&object->transform(), piece.at});
          break;
      }
      object->SetActive(true);
    }
    world = &scene.System<PhysicsWorld>();
    for (int i = 0; i < WarmUpSteps(keepGoodsAwake); ++i) Step();
  }

  void Step() {
    ++steps_;
    for (std::size_t i = 0; i < walkers_.size(); ++i)
      walkers_[i].transform->SetPosition(WalkerAt(walkers_[i].start, static_cast<int>(i), steps_));
    if (keepGoodsAwake_)
      for (Rigidbody* good : goods_) good->WakeUp();
    world->FixedStep(kStep);
  }

  std::uint64_t TriggerCalls() const {
    std::uint64_t total = 0;
    for (const StayCounter* c : counters_) total += c->calls;
    return total;
  }
  int AwakeGoods() const {
    return static_cast<int>(std::count_if(goods_.begin(), goods_.end(),
                                          [](const Rigidbody* g) { return !g->IsSleeping(); }));
  }

  Scene scene;
  PhysicsWorld* world = nullptr;

 private:
  struct Walker {
    Transform* transform;
    glm::vec3 start;
  };
  bool keepGoodsAwake_;
  std::uint64_t steps_ = 0;
  std::vector<Walker> walkers_;
  std::vector<Rigidbody*> goods_;
  std::vector<StayCounter*> counters_;
};

// ---- Bullet alone ---------------------------------------------------------------------------

// The same collision groups as the engine: solid statics never pair with each other.
enum RawGroup : int { kStatic = 1, kDynamic = 2, kTrigger = 8, kAll = 15 };
constexpr float kBoxMargin = 0.04f;
constexpr float kFriction = 0.8f;

class RawFloor {
 public:
  explicit RawFloor(bool keepGoodsAwake)
      : keepGoodsAwake_(keepGoodsAwake),
        dispatcher_(&configuration_),
        world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.setForceUpdateAllAabbs(false);
    world_.getSolverInfo().m_numIterations = PhysicsWorld::kSolverIterations;
    walkerShape_ =
        std::make_unique<btCapsuleShape>(kWalkerRadius, kWalkerHeight - 2 * kWalkerRadius);
    for (const Piece& piece : ShopFloorPieces()) Add(piece);
    pairs_.reserve(256);
    current_.reserve(256);
    for (int i = 0; i < WarmUpSteps(keepGoodsAwake); ++i) Step();
  }

  ~RawFloor() {
    for (int i = world_.getNumCollisionObjects() - 1; i >= 0; --i) {
      btCollisionObject* object = world_.getCollisionObjectArray()[i];
      world_.removeCollisionObject(object);
      delete object;
    }
  }
  RawFloor(const RawFloor&) = delete;
  RawFloor& operator=(const RawFloor&) = delete;

  void Step() {
    ++steps_;
    for (std::size_t i = 0; i < walkers_.size(); ++i) {
      const glm::vec3 p = WalkerAt(walkers_[i].start, static_cast<int>(i), steps_);
      btTransform pose(btQuaternion::getIdentity(),
                       btVector3(p.x, p.y + kWalkerHeight * 0.5f, p.z));
      walkers_[i].object->setWorldTransform(pose);  // awake: the step updates its bounds
    }
    if (keepGoodsAwake_)
      for (btRigidBody* good : goods_) good->activate(true);
    DropStaleTriggerContacts();
    world_.stepSimulation(kStep, 0);
    if (steps_ == 1)  // statics sleep from now on: their bounds need no update
      for (btCollisionObject* object : statics_) object->forceActivationState(ISLAND_SLEEPING);
    ReportTriggers();
  }

  std::uint64_t triggerCalls = 0;
  std::size_t TriggerPairs() const { return pairs_.size(); }
  int AwakeGoods() const {
    return static_cast<int>(std::count_if(goods_.begin(), goods_.end(),
                                          [](const btRigidBody* g) { return g->isActive(); }));
  }

 private:
  using Pair = std::pair<const btCollisionObject*, const btCollisionObject*>;

  // Persistent contact points outlive a trigger overlap (they are re-measured only along
  // their old normal); a correct trigger needs this step's points alone.
  void DropStaleTriggerContacts() {
    for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) {
      btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
      const btCollisionObject* a = m->getBody0();
      const btCollisionObject* b = m->getBody1();
      if (m->getNumContacts() == 0) continue;
      if (a->getUserIndex() != kTrigger && b->getUserIndex() != kTrigger) continue;
      if (a->isActive() || b->isActive()) m->clearManifold();
    }
  }

  void ReportTriggers() {
    current_.clear();
    for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) {
      const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
      const btCollisionObject* a = m->getBody0();
      const btCollisionObject* b = m->getBody1();
      if (a->getUserIndex() != kTrigger && b->getUserIndex() != kTrigger) continue;
      bool touching = false;
      for (int j = 0; j < m->getNumContacts() && !touching; ++j)
        touching = m->getContactPoint(j).getDistance() <= 0.0f;
      if (touching) current_.emplace_back(std::min(a, b), std::max(a, b));
    }
    std::sort(current_.begin(), current_.end());
    // Counted as a pad hears them: enter and stay for a new pair, stay for a lasting one, exit
    // for one that ended.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pairs_.size() || j < current_.size()) {
      if (j == current_.size() || (i < pairs_.size() && pairs_[i] < current_[j])) {
        ++triggerCalls;
        ++i;
      } else if (i == pairs_.size() || current_[j] < pairs_[i]) {
        triggerCalls += 2;
        ++j;
      } else {
        ++triggerCalls;
        ++i;
        ++j;
      }
    }
    pairs_.swap(current_);
  }

  btCollisionShape* Box(const glm::vec3& size) {
    const btVector3 half(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
    auto box = std::make_unique<btBoxShape>(half);
    box->setMargin(std::min(kBoxMargin, 0.2f * half.minAxis()));
    shapes_.push_back(std::move(box));
    return shapes_.back().get();
  }

  void Add(const Piece& piece) {
    const btTransform pose(btQuaternion::getIdentity(),
                           btVector3(piece.at.x, piece.at.y, piece.at.z));
    if (piece.kind == PieceKind::Good) {
      btCollisionShape* shape = Box(piece.size);
      btVector3 inertia(0, 0, 0);
      shape->calculateLocalInertia(1.0f, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, inertia);
      info.m_startWorldTransform = pose;
      info.m_friction = kFriction;
      info.m_angularDamping = 0.05f;
      auto* body = new btRigidBody(info);
      body->setCcdMotionThreshold(0.15f * 0.5f);  // half the smallest half extent
      body->setCcdSweptSphereRadius(0.15f * 0.8f);
      world_.addRigidBody(body, kDynamic, kAll);
      goods_.push_back(body);
      return;
    }
    auto* object = new btCollisionObject();
    object->setFriction(kFriction);
    int group = kStatic;
    int mask = kDynamic | kTrigger;
    if (piece.kind == PieceKind::Walker) {
      object->setCollisionShape(walkerShape_.get());
      object->setWorldTransform(btTransform(
          btQuaternion::getIdentity(), pose.getOrigin() + btVector3(0, kWalkerHeight * 0.5f, 0)));
      walkers_.push_back({object, piece.at});
      object->forceActivationState(DISABLE_DEACTIVATION);  // it moves every step
    } else {
      object->setCollisionShape(Box(piece.size));
      object->setWorldTransform(pose);
    }
    if (piece.kind == PieceKind::Pad) {
      object->setCollisionFlags(object->getCollisionFlags() |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
      group = kTrigger;
      mask = kAll;
    }
    object->setUserIndex(group);
    world_.addCollisionObject(object, group, mask);
    if (piece.kind != PieceKind::Walker) statics_.push_back(object);
  }

  struct Walker {
    btCollisionObject* object;
    glm::vec3 start;
  };

  bool keepGoodsAwake_;
  std::uint64_t steps_ = 0;
  // Declared in construction order; destroyed in reverse (world first).
  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  std::unique_ptr<btCollisionShape> walkerShape_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<btCollisionObject*> statics_;
  std::vector<btRigidBody*> goods_;
  std::vector<Walker> walkers_;
  std::vector<Pair> pairs_;
  std::vector<Pair> current_;
};

// The engine installs its allocator for Bullet with its first physics world; both sides run
// on it, and no raw Bullet object may be made before it (its blocks would be freed wrongly).
void UseEngineAllocatorForBullet() {
  Scene scene;
  scene.CreateObject("Probe")->AddComponent<Collider>();
}

// The same counters on both sides, to show they did the same work.
void Report(benchmark::State& state, std::size_t pairs, std::uint64_t calls, int awakeGoods) {
  state.counters["triggerPairs"] = static_cast<double>(pairs);
  state.counters["triggerCallsPerStep"] =
      static_cast<double>(calls) / static_cast<double>(state.iterations());
  state.counters["awakeGoods"] = awakeGoods;
}

void BM_Step300Colliders40Triggers_Engine(benchmark::State& state) {
  EngineFloor floor(state.range(0) != 0);
  const std::uint64_t newsBefore = bench::AllocationCount();
  const std::uint64_t libraryBefore = PhysicsWorld::libraryAllocationCount();
  const std::uint64_t callsBefore = floor.TriggerCalls();
  for (auto _ : state) floor.Step();
  const std::uint64_t allocations = bench::AllocationCount() - newsBefore +
                                    PhysicsWorld::libraryAllocationCount() - libraryBefore;
  Report(state, floor.world->overlappingPairCount(), floor.TriggerCalls() - callsBefore,
         floor.AwakeGoods());
  state.counters["colliders"] = static_cast<double>(floor.world->colliderCount());
  if (allocations > 0) state.SkipWithError("physics steps allocated memory");
}

void BM_Step300Colliders40Triggers_RawBullet(benchmark::State& state) {
  UseEngineAllocatorForBullet();
  RawFloor floor(state.range(0) != 0);
  const std::uint64_t callsBefore = floor.triggerCalls;
  for (auto _ : state) floor.Step();
  Report(state, floor.TriggerPairs(), floor.triggerCalls - callsBefore, floor.AwakeGoods());
}

// Argument: 0 = the heaps asleep (the usual shop), 1 = every good kept awake (worst case).
BENCHMARK(BM_Step300Colliders40Triggers_Engine)
    ->ArgName("goodsAwake")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step300Colliders40Triggers_RawBullet)
    ->ArgName("goodsAwake")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sweetshop
