#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

namespace sweetshop {

using namespace physics_detail;

namespace {

// ---- library glue ---------------------------------------------------------------------------

// Bullet's memory. Small blocks (broadphase tree nodes and proxies, shapes, pair algorithms
// beyond Bullet's own pools) are recycled through size-class free lists instead of going back
// to malloc: a body that wakes, moves between Bullet's two broadphase trees and settles again
// then costs no allocation. Blocks are never handed back to the system (bounded by the peak).
// Installed before the first Bullet object exists; main thread only, like the whole engine.
struct alignas(16) BlockHeader {
  std::size_t sizeClass;  // 0: a large block straight from malloc
};
static_assert(sizeof(BlockHeader) == 16, "keeps Bullet's blocks 16-byte aligned");
constexpr std::size_t kGranule = 16;
constexpr std::size_t kSmallClasses = 32;  // recycled blocks hold up to 512 bytes
std::array<void*, kSmallClasses + 1> gFreeBlocks{};
std::uint64_t gLibraryAllocations = 0;

void* LibraryAlloc(std::size_t size) {
  const std::size_t sizeClass = size <= kGranule * kSmallClasses
                                    ? std::max<std::size_t>(1, (size + kGranule - 1) / kGranule)
                                    : 0;
  if (sizeClass != 0 && gFreeBlocks[sizeClass] != nullptr) {
    void* block = gFreeBlocks[sizeClass];
    gFreeBlocks[sizeClass] = *static_cast<void**>(block);
    return block;
  }
  ++gLibraryAllocations;
  const std::size_t bytes = sizeClass != 0 ? sizeClass * kGranule : size;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes));
  if (!header) return nullptr;
  header->sizeClass = sizeClass;
  return header + 1;
}

void LibraryFree(void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->sizeClass == 0) {
    std::free(header);
    return;
  }
  *static_cast<void**>(block) = gFreeBlocks[header->sizeClass];
  gFreeBlocks[header->sizeClass] = block;
}

// Settings of the library that are process-wide in Bullet, made once.
void ConfigureLibrary() {
  static const bool configured = [] {
    btAlignedAllocSetCustom(LibraryAlloc, LibraryFree);
    // A body still for this long goes to sleep (Bullet's default is 2 s). Goods in a heap are
    // disturbed every few seconds by new arrivals and hands taking from them, mostly a nudge
    // that settles at once, and a disturbed heap stays awake for at least this long: with the
    // default it would hardly ever sleep, and the heap is most of the physics' work.
    // Slow enough to count as still: kSleepSpeed, kSleepSpin (PhysicsWorldSync.cpp).
    gDeactivationTime = 0.3f;
    return true;
  }();
  (void)configured;
}

}  // namespace

// ---- life -----------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(Scene& owner)
    : scene(owner),
      dispatcher(&configuration, &MeasureTriggerPair, this),
      world(&dispatcher, &broadphase, &solver, &configuration) {
  world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setForceUpdateAllAabbs(false);  // sleeping statics keep their bounds until moved
  world.getSolverInfo().m_numIterations = kSolverIterations;
  // A moving collider's broadphase box is grown ahead of it by half its size, so that walking
  // customers and carried goods leave it every few steps rather than every step (each time
  // the tree is updated and searched for new pairs).
  broadphase.setVelocityPrediction(0.5f);
  records.reserve(512);
  freeSlots.reserve(512);
  pairs.reserve(1024);
  currentPairs.reserve(1024);
  keptPairs.reserve(1024);
  nextPairs.reserve(1024);
  exits.reserve(256);
  contacts.reserve(1024);
  listeners.reserve(16);
}

PhysicsWorld::Impl::~Impl() {
  for (Record& r : records) {
    if (!r.inUse) continue;
    r.collider->physicsSlot = 0;
    if (Rigidbody* rb = r.body.Get()) rb->physicsSlot = 0;
    Release(r);
  }
}

// ---- PhysicsWorld -------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) {
  ConfigureLibrary();
  impl_ = std::make_unique<Impl>(scene);
}

PhysicsWorld::~PhysicsWorld() = default;

std::uint64_t PhysicsWorld::libraryAllocationCount() {
  return gLibraryAllocations;
}

glm::vec3 PhysicsWorld::gravity() const {
  return ToGlm(impl_->world.getGravity());
}

void PhysicsWorld::SetGravity(const glm::vec3& value) {
  impl_->world.setGravity(ToBt(value));
  for (Impl::Record& r : impl_->records)
    if (r.inUse && r.kind == BodyKind::Dynamic) r.rigid->activate(true);
}

std::size_t PhysicsWorld::colliderCount() const {
  return impl_->records.size() - impl_->freeSlots.size();
}
std::size_t PhysicsWorld::overlappingPairCount() const {
  return impl_->pairs.size();
}
std::uint64_t PhysicsWorld::stepCount() const {
  return impl_->steps;
}

void PhysicsWorld::AddCollider(Collider& collider) {
  Impl& m = *impl_;
  if (m.RecordOf(collider) || collider.isDestroying()) return;
  std::uint32_t slot;
  if (!m.freeSlots.empty()) {
    slot = m.freeSlots.back();
    m.freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(m.records.size());
    m.records.emplace_back();
  }
  Impl::Record& r = m.records[slot];
  r.inUse = true;
  r.serial = m.nextSerial++;
  r.collider = &collider;
  r.object = &collider.gameObject();
  collider.physicsSlot = slot + 1;
  m.Build(slot);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
  Impl& m = *impl_;
  Impl::Record* r = m.RecordOf(collider);
  if (!r) {
    collider.physicsSlot = 0;
    return;
  }
  const auto slot = static_cast<std::uint32_t>(r - m.records.data());
  Rigidbody* body = r->body.Get();
  m.Release(*r);
  r->inUse = false;
  r->collider = nullptr;
  r->object = nullptr;
  collider.physicsSlot = 0;
  m.freeSlots.push_back(slot);
  m.ForgetPairs(slot);
  // Another collider of the object may take the body over.
  if (body && Participates(*body)) BodyChanged(*body);
}

void PhysicsWorld::ShapeChanged(Collider& collider) {
  Impl& m = *impl_;
  if (Impl::Record* r = m.RecordOf(collider))
    m.Rebuild(static_cast<std::uint32_t>(r - m.records.data()));
}

void PhysicsWorld::BodyChanged(Rigidbody& body) {
  Impl& m = *impl_;
  const bool wanted = Participates(body);
  if (Impl::Record* r = m.BodyRecord(body)) {
    if (!wanted) m.Rebuild(static_cast<std::uint32_t>(r - m.records.data()));
    return;
  }
  body.physicsSlot = 0;
  if (!wanted) return;
  for (const auto& component : body.gameObject().components()) {
    auto* collider = ComponentCast<Collider>(component.get());
    if (!collider || collider->isDestroying()) continue;
    if (Impl::Record* r = m.RecordOf(*collider)) {
      m.Rebuild(static_cast<std::uint32_t>(r - m.records.data()));
      return;
    }
  }
}

glm::vec3 PhysicsWorld::BodyVelocity(const Rigidbody& body, bool angular) const {
  const Impl::Record* r = impl_->BodyRecord(body);
  if (!r) return angular ? body.storedAngularVelocity : body.storedVelocity;
  return ToGlm(angular ? r->rigid->getAngularVelocity() : r->rigid->getLinearVelocity());
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& body, const glm::vec3& velocity, bool angular) {
  Impl::Record* r = impl_->BodyRecord(body);
  if (!r) {
    (angular ? body.storedAngularVelocity : body.storedVelocity) = velocity;
    return;
  }
  if (r->kind != BodyKind::Dynamic) return;  // a kinematic body's velocity comes from its moves
  if (angular) {
    r->rigid->setAngularVelocity(ToBt(velocity));
  } else {
    r->rigid->setLinearVelocity(ToBt(velocity));
  }
  r->rigid->activate(true);
}

bool PhysicsWorld::BodySleeping(const Rigidbody& body) const {
  const Impl::Record* r = impl_->BodyRecord(body);
  return r && r->kind == BodyKind::Dynamic && !r->rigid->isActive();
}

void PhysicsWorld::WakeBody(Rigidbody& body) {
  if (Impl::Record* r = impl_->BodyRecord(body)) r->rigid->activate(true);
}

void PhysicsWorld::SyncTransforms() {
  impl_->Sync(false);
}

void PhysicsWorld::FixedStep(float dt) {
  Impl& m = *impl_;
  assert(!m.reporting && "a trigger callback may not step physics");
  if (m.reporting) return;
  // 1. sync
  m.Sync(true);
  // 2. step
  m.currentPairs.clear();
  m.world.stepSimulation(dt, 0);
  m.KeepUnchangedPairs();
  // 3. write
  m.WriteBack();
  // 4. triggers
  m.CollectOverlaps();
  m.Diff();
  // 5. report
  m.Report();
  ++m.steps;
}

// ---- engine-internal access (PhysicsInternal.h) -------------------------------------------

btCollisionWorld& PhysicsAccess::BulletWorld(PhysicsWorld& world) {
  return world.impl_->world;
}

bool PhysicsAccess::View(const PhysicsWorld& world, const btCollisionObject* object,
                         ColliderView& out) {
  const PhysicsWorld::Impl::Record* r = world.impl_->RecordOfSlot(object->getUserIndex());
  if (!r || r->object3d.get() != object) return false;
  out.collider = r->collider;
  out.object = r->object;
  out.isTrigger = r->isTrigger;
  out.isDynamicBody = r->kind == BodyKind::Dynamic;
  const bool keepsBounds = r->kind == BodyKind::Static && !r->rigid;
  out.boundsLo = keepsBounds ? &r->boundsLo : nullptr;
  out.boundsHi = keepsBounds ? &r->boundsHi : nullptr;
  return true;
}

}  // namespace sweetshop
