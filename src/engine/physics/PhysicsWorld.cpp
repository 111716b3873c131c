#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/Collider.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace sweetshop {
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
    // Slow enough to count as still: kSleepSpeed, kSleepSpin.
    gDeactivationTime = 0.3f;
    return true;
  }();
  (void)configured;
}

// Broadphase groups. Solid statics never pair with each other or with kinematic bodies, so the
// narrow phase only runs where a body can respond or a trigger can report.
enum FilterGroup : int {
  kStaticGroup = 1,
  kDynamicGroup = 2,
  kKinematicGroup = 4,
  kTriggerGroup = 8,
  kAllGroups = 15,
};

constexpr std::uint32_t kPrefetchAhead = 4;  // records, in the sync loop

// Bullet's default box margin; small boxes get a smaller one so the margin never eats them.
constexpr float kBoxMargin = 0.04f;
constexpr float kFriction = 0.8f;  // Bullet multiplies both sides: 0.64 between two colliders
// Below these a body counts as still (Bullet's defaults are 0.8 m/s and 1 rad/s). A body in
// free flight passes through them in a tenth of a second; one sliding or rolling on a surface
// is stopped by friction about as fast.
constexpr float kSleepSpeed = 0.5f;  // m/s
constexpr float kSleepSpin = 1.0f;   // rad/s

enum class BodyKind : std::uint8_t { Static, Dynamic, Kinematic };

// What a collider's shape was built from; a difference means a rebuild.
struct ShapeKey {
  ColliderShape shape = ColliderShape::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  float radius = 0.5f;
  float height = 2.0f;
  glm::vec3 scale{1.0f};  // the object's lossy scale, signed
  bool operator==(const ShapeKey&) const = default;
};

float Finite(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}
glm::vec3 Finite(const glm::vec3& v) {
  return {Finite(v.x, 0.0f), Finite(v.y, 0.0f), Finite(v.z, 0.0f)};
}
// Same value, NaN included: a field left at NaN must not look changed at every step.
bool Same(float a, float b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// Non-finite fields read as 0, so that they compare equal from step to step.
ShapeKey FieldsOf(const Collider& c, const glm::vec3& scale) {
  return {c.shape,
          Finite(c.center),
          Finite(c.size),
          Finite(c.radius, 0.0f),
          Finite(c.height, 0.0f),
          Finite(scale)};
}

std::unique_ptr<btCollisionShape> BuildShape(const ShapeKey& key) {
  const glm::vec3 s = glm::abs(key.scale);
  switch (key.shape) {
    case ColliderShape::Sphere: {
      float r = std::max(key.radius * std::max({s.x, s.y, s.z}), kMinExtent);
      return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Capsule: {
      float r = std::max(key.radius * std::max(s.x, s.z), kMinExtent);
      float h = std::max(key.height * s.y, 2.0f * r);
      return std::make_unique<btCapsuleShape>(r, h - 2.0f * r);
    }
    case ColliderShape::Box:
      break;
  }
  const glm::vec3 half = glm::max(glm::abs(key.size) * 0.5f * s, glm::vec3(kMinExtent));
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  box->setMargin(std::min(kBoxMargin, 0.2f * std::min({half.x, half.y, half.z})));
  return box;
}

bool Participates(const Rigidbody& body) {
  return body.enabled() && body.gameObject().activeInHierarchy() && !body.isDestroying();
}

// Never pairs two colliders of one GameObject.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
        (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0)
      return false;
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    return oa->getUserIndex2() != ob->getUserIndex2();
  }
};

// Wakes sleeping dynamic bodies in either of two boxes (something under or beside them moved
// or went away). One pass over the broadphase with a box holding both; each body found is
// woken only when its broadphase volume meets one of the two, the test the broadphase itself
// applies, so the bodies woken are exactly those two separate queries would find.
struct WakeCallback final : btBroadphaseAabbCallback {
  btDbvtVolume first;
  btDbvtVolume second;
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object->isStaticOrKinematicObject() || object->isActive()) return true;
    const btDbvtVolume& volume = static_cast<const btDbvtProxy*>(proxy)->leaf->volume;
    if (Intersect(volume, first) || Intersect(volume, second)) object->activate(true);
    return true;
  }
};

enum class TriggerEvent : std::uint8_t { Enter, Stay, Exit };

// Exactly the trigger volumes carry this flag (set in Build), so manifolds of two solid
// colliders are passed over without looking at their records.
bool IsTriggerObject(const btCollisionObject* object) {
  return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

}  // namespace

// ---- records --------------------------------------------------------------------------------

// Trigger pairs never reach Bullet's contact generation: a trigger only asks whether two
// shapes meet, and Bullet would compute full contacts (an expanding-polytope search whenever
// a capsule stands inside a trigger box) every step. The dispatcher hands them to `measure`
// instead; solid pairs go the usual way.
class TriggerAwareDispatcher final : public btCollisionDispatcher {
 public:
  using Measure = void (*)(void* owner, const btCollisionObject& a, const btCollisionObject& b);
  TriggerAwareDispatcher(btCollisionConfiguration* configuration, Measure measure, void* owner)
      : btCollisionDispatcher(configuration), measure_(measure), owner_(owner) {
    setNearCallback(&NearCallback);
  }

 private:
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info) {
    const auto& self = static_cast<const TriggerAwareDispatcher&>(dispatcher);
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (IsTriggerObject(a) || IsTriggerObject(b)) {
      self.measure_(self.owner_, *a, *b);
      return;
    }
    defaultNearCallback(pair, dispatcher, info);
  }

  Measure measure_;
  void* owner_;
};

struct PhysicsWorld::Impl {
  // One registered collider. `collider` and `object` stay valid while `inUse`: a collider
  // always leaves the world (OnDisable/OnDestroy) before it is deleted.
  struct Record {
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    Ref<Rigidbody> body;  // set while this record drives a body
    std::uint32_t serial = 0;
    bool inUse = false;
    BodyKind kind = BodyKind::Static;
    bool isTrigger = false;
    // A static or kinematic collider is awake only for the steps after it was added or moved
    // (a kinematic one a step longer, in which Bullet sees it stand still); asleep, Bullet
    // skips its bounds and its pairs with other sleepers.
    int awakeSteps = 0;
    int staticState = ACTIVE_TAG;  // a static's activation state as last set (Bullet leaves it)
    // The last step that must measure this collider's trigger pairs: the step it was built or
    // moved in, or for a body that moved in a step, the next one. A trigger pair of two
    // colliders past theirs keeps what it last measured.
    std::uint64_t measureThrough = 0;
    float appliedMass = 1.0f;  // the Rigidbody fields last applied, as written
    float appliedDrag = 0.0f;
    float appliedAngularDrag = 0.0f;
    bool appliedGravity = true;
    ShapeKey key;
    glm::mat4 lastWorld{0.0f};  // the Transform's world matrix when last synced
    // Transform::CurrentChangeStamp() when lastWorld was taken: a transform whose chain has no
    // newer stamp has not moved, and its matrix need not be built.
    std::uint64_t syncedStamp = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btBoxShape> exactBox;  // a box shape without margin, for trigger overlaps
    std::unique_ptr<btCollisionObject> object3d;
    btRigidBody* rigid = nullptr;  // object3d as a body, when it is one
  };

  struct Pair {
    std::uint64_t key = 0;  // lower slot << 32 | higher slot
    std::uint32_t serialA = 0;
    std::uint32_t serialB = 0;
    std::uint32_t a() const { return static_cast<std::uint32_t>(key >> 32); }
    std::uint32_t b() const { return static_cast<std::uint32_t>(key & 0xffffffffu); }
    friend bool operator<(const Pair& x, const Pair& y) {
      if (x.key != y.key) return x.key < y.key;
      if (x.serialA != y.serialA) return x.serialA < y.serialA;
      return x.serialB < y.serialB;
    }
    friend bool operator==(const Pair& x, const Pair& y) = default;
  };

  struct Event {
    TriggerEvent type;
    Pair pair;
  };

  explicit Impl(Scene& owner)
      : scene(owner),
        dispatcher(&configuration, &MeasureTriggerPair, this),
        world(&dispatcher, &broadphase, &solver, &configuration) {
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setForceUpdateAllAabbs(false);  // sleeping statics keep their bounds until moved
    // A moving collider's broadphase box is grown ahead of it by half its size, so that walking
    // customers and carried goods leave it every few steps rather than every step (each time
    // the tree is updated and searched for new pairs).
    broadphase.setVelocityPrediction(0.5f);
    records.reserve(512);
    freeSlots.reserve(512);
    pairs.reserve(1024);
    currentPairs.reserve(1024);
    exits.reserve(256);
    contacts.reserve(1024);
    listeners.reserve(16);
  }

  ~Impl() {
    for (Record& r : records) {
      if (!r.inUse) continue;
      r.collider->physicsSlot = 0;
      if (Rigidbody* rb = r.body.Get()) rb->physicsSlot = 0;
      Release(r);
    }
  }

  Scene& scene;
  std::vector<Record> records;
  std::vector<std::uint32_t> freeSlots;
  std::uint32_t nextSerial = 1;
  std::vector<Pair> pairs;         // trigger pairs overlapping after the last step, sorted
  std::vector<Pair> currentPairs;  // this step's, being built
  std::vector<Event> exits;
  std::vector<Event> contacts;
  std::vector<Ref<Component>> listeners;
  std::uint64_t steps = 0;
  bool reporting = false;

  // Declared in construction order; destroyed in reverse (world first).
  btDefaultCollisionConfiguration configuration;
  TriggerAwareDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  PairFilter filter;

  Record* RecordOf(const Collider& c) {
    if (c.physicsSlot == 0 || c.physicsSlot > records.size()) return nullptr;
    Record& r = records[c.physicsSlot - 1];
    return r.inUse && r.collider == &c ? &r : nullptr;
  }
  const Record* RecordOfSlot(int slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= records.size()) return nullptr;
    const Record& r = records[static_cast<std::size_t>(slot)];
    return r.inUse ? &r : nullptr;
  }
  Record* BodyRecord(const Rigidbody& rb) {
    if (rb.physicsSlot == 0 || rb.physicsSlot > records.size()) return nullptr;
    Record& r = records[rb.physicsSlot - 1];
    return r.inUse && r.rigid && r.body.Get() == &rb ? &r : nullptr;
  }

  // ---- placement ----

  void MarkMoved(Record& r, std::uint64_t step) {
    r.measureThrough = std::max(r.measureThrough, step);
  }

  static const btConvexShape& OverlapShape(const Record& r) {
    return r.exactBox ? *r.exactBox : static_cast<const btConvexShape&>(*r.shape);
  }
  // Called by the dispatcher for each trigger pair whose bounds meet, during the step; adds
  // the pair to this step's overlaps when its shapes meet. A pair of which neither collider
  // moved keeps what it had.
  void MeasurePair(const btCollisionObject& a, const btCollisionObject& b) {
    const Record* ra = RecordOfSlot(a.getUserIndex());
    const Record* rb = RecordOfSlot(b.getUserIndex());
    if (!ra || !rb || (!ra->isTrigger && !rb->isTrigger)) return;
    if (ra->object3d.get() != &a || rb->object3d.get() != &b) return;
    if (!Reportable(*ra) || !Reportable(*rb)) return;
    if (ra > rb) std::swap(ra, rb);
    const auto slotA = static_cast<std::uint64_t>(ra - records.data());
    const auto slotB = static_cast<std::uint64_t>(rb - records.data());
    const Pair pair{slotA << 32 | slotB, ra->serial, rb->serial};
    bool meet;
    if (ra->measureThrough < steps && rb->measureThrough < steps) {
      meet = std::binary_search(pairs.begin(), pairs.end(), pair);
    } else if (ra->exactBox && rb->exactBox) {
      meet = BoxesMeet(ra->exactBox->getHalfExtentsWithMargin(), ra->object3d->getWorldTransform(),
                       rb->exactBox->getHalfExtentsWithMargin(), rb->object3d->getWorldTransform());
    } else {
      meet = ConvexShapesMeet(OverlapShape(*ra), ra->object3d->getWorldTransform(),
                              OverlapShape(*rb), rb->object3d->getWorldTransform());
    }
    if (meet) currentPairs.push_back(pair);
  }
  static void MeasureTriggerPair(void* self, const btCollisionObject& a,
                                 const btCollisionObject& b) {
    static_cast<Impl*>(self)->MeasurePair(a, b);
  }

  // Keeps `world4` (the Transform's world matrix now) as the record's last synced placement.
  static void RememberPlacement(Record& r, const glm::mat4& world4) {
    r.lastWorld = world4;
    r.syncedStamp = Transform::CurrentChangeStamp();
  }
  // False only when the world matrix is certain to equal lastWorld; true means the matrix
  // must be compared.
  static bool MayHaveMoved(const Record& r, const Transform& t) {
    return t.HierarchyChangeStamp() > r.syncedStamp;
  }

  // ---- building and releasing ----

  // The Rigidbody that should drive the collider in `slot`, if any.
  Rigidbody* DriverFor(Collider& c, std::uint32_t slot) {
    Rigidbody* rb = c.GetComponent<Rigidbody>();
    if (!rb || !Participates(*rb)) return nullptr;
    return rb->physicsSlot == 0 || rb->physicsSlot == slot + 1 ? rb : nullptr;
  }

  static float SafeMass(Rigidbody& rb, const GameObject& object) {
    if (std::isfinite(rb.mass) && rb.mass > 0.0f) return rb.mass;
    Log::Warning("physics: the Rigidbody on '{}' has mass {}; using 1", object.Path(), rb.mass);
    return 1.0f;
  }

  void ApplyBodyFields(Record& r, Rigidbody& rb) {
    r.appliedMass = rb.mass;
    r.appliedDrag = rb.drag;
    r.appliedAngularDrag = rb.angularDrag;
    r.appliedGravity = rb.useGravity;
    btRigidBody& body = *r.rigid;
    body.setDamping(std::clamp(Finite(rb.drag, 0.0f), 0.0f, 1.0f),
                    std::clamp(Finite(rb.angularDrag, 0.0f), 0.0f, 1.0f));
    if (r.kind != BodyKind::Dynamic) return;
    const float mass = SafeMass(rb, *r.object);
    btVector3 inertia(0, 0, 0);
    r.shape->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    if (rb.useGravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(world.getGravity());
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
    body.activate(true);
  }

  void Build(std::uint32_t slot) {
    Record& r = records[slot];
    Collider& c = *r.collider;
    const Transform& t = c.transform();
    const glm::mat4 world4 = t.localToWorldMatrix();
    Rigidbody* rb = DriverFor(c, slot);
    r.kind = !rb ? BodyKind::Static : rb->isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
    r.isTrigger = c.isTrigger;
    r.key = FieldsOf(c, t.lossyScale());
    RememberPlacement(r, world4);
    MarkMoved(r, steps);
    r.shape = BuildShape(r.key);
    if (r.key.shape == ColliderShape::Box) {
      const auto& box = static_cast<const btBoxShape&>(*r.shape);
      r.exactBox = std::make_unique<btBoxShape>(box.getHalfExtentsWithMargin());
      r.exactBox->setMargin(0.0f);
    }
    const btTransform pose(ToBt(t.rotation()),
                           ToBt(glm::vec3(world4 * glm::vec4(r.key.center, 1.0f))));

    int group = kStaticGroup;
    int mask = kDynamicGroup | kTriggerGroup;
    if (rb) {
      btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, r.shape.get());
      info.m_startWorldTransform = pose;
      info.m_friction = kFriction;
      auto body = std::make_unique<btRigidBody>(info);
      r.rigid = body.get();
      r.object3d = std::move(body);
      r.body = rb;
      rb->physicsSlot = slot + 1;
      if (r.kind == BodyKind::Kinematic) {
        r.rigid->setCollisionFlags(r.rigid->getCollisionFlags() |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
        group = kKinematicGroup;
      } else {
        r.rigid->setCollisionFlags(r.rigid->getCollisionFlags() &
                                   ~btCollisionObject::CF_STATIC_OBJECT);
        group = kDynamicGroup;
        mask = kAllGroups;
      }
      ApplyBodyFields(r, *rb);
      if (r.kind == BodyKind::Dynamic) {
        r.rigid->setLinearVelocity(ToBt(rb->storedVelocity));
        r.rigid->setAngularVelocity(ToBt(rb->storedAngularVelocity));
        // Small goods falling fast must not pass through a floor between two steps.
        btVector3 lo, hi;
        r.shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 extent = (hi - lo) * 0.5f;
        const float smallest = std::min({extent.x(), extent.y(), extent.z()});
        r.rigid->setCcdMotionThreshold(smallest * 0.5f);
        r.rigid->setCcdSweptSphereRadius(smallest * 0.8f);
        r.rigid->setSleepingThresholds(kSleepSpeed, kSleepSpin);
      }
      rb->storedVelocity = glm::vec3(0.0f);
      rb->storedAngularVelocity = glm::vec3(0.0f);
    } else {
      r.object3d = std::make_unique<btCollisionObject>();
      r.object3d->setCollisionShape(r.shape.get());
      r.object3d->setWorldTransform(pose);
      r.object3d->setFriction(kFriction);
      r.body.Reset();
      r.rigid = nullptr;
    }
    btCollisionObject& object = *r.object3d;
    object.setInterpolationWorldTransform(pose);
    object.setUserIndex(static_cast<int>(slot));
    object.setUserIndex2(static_cast<int>(c.gameObject().handleId().index));
    if (r.isTrigger) {
      object.setCollisionFlags(object.getCollisionFlags() |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
      group = kTriggerGroup;
      mask = kAllGroups;
    }
    if (r.rigid) {
      world.addRigidBody(r.rigid, group, mask);
      if (r.kind == BodyKind::Kinematic) {
        r.rigid->forceActivationState(ACTIVE_TAG);
        r.awakeSteps = 2;
      }
    } else {
      world.addCollisionObject(&object, group, mask);
      object.forceActivationState(ACTIVE_TAG);
      r.staticState = ACTIVE_TAG;
      r.awakeSteps = 1;
    }
    if (!r.isTrigger) WakeAround(object);  // a trigger holds up and pushes nothing
  }

  // Takes the record's Bullet objects out of the world and frees them; keeps the slot.
  void Release(Record& r) {
    if (!r.object3d) return;
    if (!r.isTrigger) WakeAround(*r.object3d);
    if (r.rigid) {
      if (Rigidbody* rb = r.body.Get()) {
        if (r.kind == BodyKind::Dynamic) {
          rb->storedVelocity = ToGlm(r.rigid->getLinearVelocity());
          rb->storedAngularVelocity = ToGlm(r.rigid->getAngularVelocity());
        }
        rb->physicsSlot = 0;
      }
      world.removeRigidBody(r.rigid);
    } else {
      world.removeCollisionObject(r.object3d.get());
    }
    r.object3d.reset();
    r.shape.reset();
    r.exactBox.reset();
    r.rigid = nullptr;
    r.body.Reset();
  }

  void Rebuild(std::uint32_t slot) {
    Release(records[slot]);
    Build(slot);
  }

  // Wakes sleeping bodies around the object's shape as placed now.
  void WakeAround(const btCollisionObject& object) {
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    WakeIn(lo, hi, lo, hi);
  }
  // Wakes sleeping bodies in either box (a moved collider's bounds before and after).
  void WakeIn(const btVector3& lo1, const btVector3& hi1, const btVector3& lo2,
              const btVector3& hi2) {
    const btVector3 margin(0.05f, 0.05f, 0.05f);
    WakeCallback wake;
    wake.first = btDbvtVolume::FromMM(lo1 - margin, hi1 + margin);
    wake.second = btDbvtVolume::FromMM(lo2 - margin, hi2 + margin);
    btVector3 lo = lo1;
    btVector3 hi = hi1;
    lo.setMin(lo2);
    hi.setMax(hi2);
    broadphase.aabbTest(lo - margin, hi + margin, wake);
  }

  // ---- sync ----

  // The kind the record's body should make it now.
  static BodyKind WantedKind(const Rigidbody* rb) {
    if (!rb || !Participates(*rb)) return BodyKind::Static;
    return rb->isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
  }

  void Sync(bool applyForces) {
    for (std::uint32_t slot = 0; slot < records.size(); ++slot) {
      // The objects a record points at lie all over the heap: asking for those of a record a
      // few ahead hides most of the wait for memory (most records need only a glance).
      if (slot + kPrefetchAhead < records.size()) {
        const Record& ahead = records[slot + kPrefetchAhead];
        if (ahead.inUse) {
          __builtin_prefetch(&ahead.object->transform());
          __builtin_prefetch(&ahead.collider->shape);
        }
      }
      Record& r = records[slot];
      if (!r.inUse) continue;
      Collider& c = *r.collider;
      const Transform& t = r.object->transform();
      bool moved = false;
      glm::mat4 world4 = r.lastWorld;
      if (MayHaveMoved(r, t)) {
        world4 = t.localToWorldMatrix();
        moved = world4 != r.lastWorld;
        if (!moved) RememberPlacement(r, world4);
      }
      // Field edits made by game code since the last step.
      const ShapeKey key = FieldsOf(c, moved ? t.lossyScale() : r.key.scale);
      Rigidbody* rb = r.body.Get();
      const bool rebuilt = key != r.key || c.isTrigger != r.isTrigger || WantedKind(rb) != r.kind;
      if (rebuilt) {
        Rebuild(slot);  // placed from the Transform as it is now
        rb = r.body.Get();
      }
      if (rb &&
          (!Same(rb->mass, r.appliedMass) || !Same(rb->drag, r.appliedDrag) ||
           !Same(rb->angularDrag, r.appliedAngularDrag) || rb->useGravity != r.appliedGravity))
        ApplyBodyFields(r, *rb);

      if (moved && !rebuilt) {
        RememberPlacement(r, world4);
        MarkMoved(r, steps);
        const btTransform pose(ToBt(t.rotation()),
                               ToBt(glm::vec3(world4 * glm::vec4(r.key.center, 1.0f))));
        btCollisionObject& object = *r.object3d;
        switch (r.kind) {
          case BodyKind::Static: {
            btVector3 oldLo, oldHi;
            object.getCollisionShape()->getAabb(object.getWorldTransform(), oldLo, oldHi);
            object.setWorldTransform(pose);
            object.setInterpolationWorldTransform(pose);
            world.updateSingleAabb(&object);
            btVector3 lo, hi;
            object.getCollisionShape()->getAabb(pose, lo, hi);
            if (!r.isTrigger) WakeIn(oldLo, oldHi, lo, hi);
            r.awakeSteps = 1;
            break;
          }
          case BodyKind::Kinematic:
            // The previous pose stays as the interpolation pose: Bullet derives the body's
            // velocity from the two, so it pushes what it moves into.
            object.setWorldTransform(pose);
            r.awakeSteps = 2;
            break;
          case BodyKind::Dynamic:
            object.setWorldTransform(pose);
            object.setInterpolationWorldTransform(pose);
            object.activate(true);
            break;
        }
      }
      if (r.kind != BodyKind::Dynamic) {
        const int wanted = r.awakeSteps > 0 ? ACTIVE_TAG : ISLAND_SLEEPING;
        // A static's state is only ever set here, so the record's copy spares a visit to the
        // Bullet object; a kinematic body's is read, since Bullet puts still ones to sleep.
        const int current =
            r.kind == BodyKind::Static ? r.staticState : r.object3d->getActivationState();
        if (current != wanted) {
          r.object3d->forceActivationState(wanted);
          r.staticState = wanted;
        }
      }
      if (applyForces && rb) {
        if (r.kind == BodyKind::Dynamic) {
          if (rb->pendingForce != glm::vec3(0.0f)) {
            r.rigid->applyCentralForce(ToBt(rb->pendingForce));
            r.rigid->activate(true);
          }
          if (rb->pendingVelocityChange != glm::vec3(0.0f)) {
            r.rigid->setLinearVelocity(r.rigid->getLinearVelocity() +
                                       ToBt(rb->pendingVelocityChange));
            r.rigid->activate(true);
          }
        }
        rb->pendingForce = glm::vec3(0.0f);
        rb->pendingVelocityChange = glm::vec3(0.0f);
      }
    }
  }

  // ---- write back ----

  void WriteBack() {
    for (Record& r : records) {
      if (!r.inUse) continue;
      if (r.kind != BodyKind::Dynamic && r.awakeSteps > 0) --r.awakeSteps;
      if (r.kind != BodyKind::Dynamic || !r.rigid->isActive()) continue;
      const btTransform& pose = r.rigid->getWorldTransform();
      const glm::quat rotation = glm::normalize(ToGlm(pose.getRotation()));
      const glm::vec3 position = ToGlm(pose.getOrigin()) - rotation * (r.key.scale * r.key.center);
      Transform& t = r.object->transform();
      t.SetPositionAndRotation(position, rotation);
      // Read back, so that rounding in the parent chain is not taken for a move next step.
      RememberPlacement(r, t.localToWorldMatrix());
      MarkMoved(r, steps + 1);
    }
  }

  // ---- triggers ----

  bool Reportable(const Record& r) const {
    return r.inUse && !r.collider->isDestroying() && !r.object->isDestroying() &&
           r.object->activeInHierarchy() && r.collider->enabled();
  }
  bool PairLive(const Pair& p) const {
    const Record& a = records[p.a()];
    const Record& b = records[p.b()];
    return a.serial == p.serialA && b.serial == p.serialB && Reportable(a) && Reportable(b);
  }

  // This step's overlaps, measured during the step (MeasurePair), in order.
  void CollectOverlaps() {
    std::sort(currentPairs.begin(), currentPairs.end());
    currentPairs.erase(std::unique(currentPairs.begin(), currentPairs.end()), currentPairs.end());
  }

  // Compares this step's overlaps with the last step's and queues the reports.
  void Diff() {
    exits.clear();
    contacts.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pairs.size() || j < currentPairs.size()) {
      if (j == currentPairs.size() || (i < pairs.size() && pairs[i] < currentPairs[j])) {
        if (PairLive(pairs[i])) exits.push_back({TriggerEvent::Exit, pairs[i]});
        ++i;
      } else if (i == pairs.size() || currentPairs[j] < pairs[i]) {
        contacts.push_back({TriggerEvent::Enter, currentPairs[j]});
        contacts.push_back({TriggerEvent::Stay, currentPairs[j]});
        ++j;
      } else {
        contacts.push_back({TriggerEvent::Stay, currentPairs[j]});
        ++i;
        ++j;
      }
    }
    pairs.swap(currentPairs);
  }

  static void Call(Component& listener, TriggerEvent type, Collider& other) {
    switch (type) {
      case TriggerEvent::Enter:
        listener.OnTriggerEnter(other);
        break;
      case TriggerEvent::Stay:
        listener.OnTriggerStay(other);
        break;
      case TriggerEvent::Exit:
        listener.OnTriggerExit(other);
        break;
    }
  }

  void Deliver(const Event& e, std::uint32_t listenerSlot, std::uint32_t otherSlot) {
    if (!PairLive(e.pair) || !records[listenerSlot].object->hasTriggerListener()) return;
    const auto components = records[listenerSlot].object->components();
    Component* first = nullptr;
    int count = 0;
    for (const auto& component : components) {
      if (component->hooks() & kHookTrigger) {
        if (count++ == 0) first = component.get();
      }
    }
    if (count == 1) {  // nothing runs before it: no need to watch it through a handle
      if (first->enabled() && !first->isDestroying())
        Call(*first, e.type, *records[otherSlot].collider);
      return;
    }
    listeners.clear();
    for (const auto& component : components)
      if (component->hooks() & kHookTrigger) listeners.emplace_back(component.get());
    for (const Ref<Component>& ref : listeners) {
      // Any earlier call may have ended the pair, or removed or disabled this listener.
      if (!PairLive(e.pair)) return;
      Component* listener = ref.Get();
      if (!listener || !listener->enabled() || listener->isDestroying()) continue;
      Call(*listener, e.type, *records[otherSlot].collider);
    }
  }

  void Report() {
    reporting = true;
    for (const Event& e : exits) {
      Deliver(e, e.pair.a(), e.pair.b());
      Deliver(e, e.pair.b(), e.pair.a());
    }
    for (const Event& e : contacts) {
      Deliver(e, e.pair.a(), e.pair.b());
      Deliver(e, e.pair.b(), e.pair.a());
    }
    reporting = false;
  }

  // Ends a removed collider's pairs without a report.
  void ForgetPairs(std::uint32_t slot) {
    std::erase_if(pairs, [slot](const Pair& p) { return p.a() == slot || p.b() == slot; });
  }
};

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
  return true;
}

}  // namespace sweetshop
