#pragma once
// The inside of PhysicsWorld, shared by its three source files: PhysicsWorld.cpp holds Bullet's
// memory, the world's life, the step and the public calls; PhysicsWorldSync.cpp builds and
// releases the records' Bullet objects and moves them (sync, write back); PhysicsWorldTriggers.cpp
// measures trigger pairs during the step and reports them after it. Includes Bullet's dynamics,
// so only those three files include this; the query files make do with PhysicsInternal.h.

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sweetshop {
namespace physics_detail {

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

// A collider's shape fields as game code last left them, bit for bit: while they read the same,
// the shape needs no second look (FieldsOf's cleaning-up is only needed when they differ).
struct ColliderBits {
  ColliderShape shape = ColliderShape::Box;
  bool isTrigger = false;
  std::array<std::uint32_t, 8> values{};  // center, size, radius, height
  static std::array<std::uint32_t, 8> ValuesOf(const Collider& c) {
    return {std::bit_cast<std::uint32_t>(c.center.x), std::bit_cast<std::uint32_t>(c.center.y),
            std::bit_cast<std::uint32_t>(c.center.z), std::bit_cast<std::uint32_t>(c.size.x),
            std::bit_cast<std::uint32_t>(c.size.y),   std::bit_cast<std::uint32_t>(c.size.z),
            std::bit_cast<std::uint32_t>(c.radius),   std::bit_cast<std::uint32_t>(c.height)};
  }
  static ColliderBits Of(const Collider& c) { return {c.shape, c.isTrigger, ValuesOf(c)}; }
  bool Match(const Collider& c) const {
    return c.shape == shape && c.isTrigger == isTrigger && ValuesOf(c) == values;
  }
};

enum class TriggerEvent : std::uint8_t { Enter, Stay, Exit };

inline bool Participates(const Rigidbody& body) {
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
    // Bullet leaves sphere against box to its general convex search (GJK, then EPA while they
    // overlap: about 6k instructions a step for a loaf resting on a tray). The closed form
    // gives the same single contact for a fraction of that.
    boxSphere_.m_swapped = true;
    registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox_);
    registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere_);
  }

 private:
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info);

  Measure measure_;
  void* owner_;
  btSphereBoxCollisionAlgorithm::CreateFunc sphereBox_;
  btSphereBoxCollisionAlgorithm::CreateFunc boxSphere_;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  using BodyKind = physics_detail::BodyKind;
  using ShapeKey = physics_detail::ShapeKey;
  using TriggerEvent = physics_detail::TriggerEvent;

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
    // Reportable() as of the last sync: it holds through the step that follows, in which no
    // game code runs, so the pairs measured in the step need not look again. The sync looks
    // again only after a destroy mark or a build (see Sync).
    bool reportable = false;
    // A static collider is awake only for the step after it was added, a kinematic one for the
    // two after it was added or moved (in the second Bullet sees it stand still); asleep,
    // Bullet skips its bounds and its pairs with other sleepers. A moved static stays asleep
    // (see MoveStatic).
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
    physics_detail::ColliderBits bits;  // the fields `key` was last found to match
    // A static's shape bounds at its pose, as Bullet computes them: a move needs them for the
    // place it leaves, and keeping them spares computing them again.
    btVector3 boundsLo{0.0f, 0.0f, 0.0f};
    btVector3 boundsHi{0.0f, 0.0f, 0.0f};
    glm::mat4 lastWorld{0.0f};  // the Transform's world matrix when last synced
    // Transform::CurrentChangeStamp() when lastWorld was taken: a transform whose world has
    // not changed since (WorldMayHaveChangedSince) needs no new matrix and no compare.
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
    TriggerEvent type = TriggerEvent::Enter;
    Pair pair;
  };

  // ---- life (PhysicsWorld.cpp) ------------------------------------------------------------
  explicit Impl(Scene& owner);
  ~Impl();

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

  // Functions declared `inline` below are defined in, and called only from, the file their
  // section names: the per-record work of the sync loop and of the trigger reports, which the
  // compiler should be free to fold into those loops.

  // ---- records and the sync (PhysicsWorldSync.cpp) ----------------------------------------
  inline void MarkMoved(Record& r, std::uint64_t step);
  // Keeps `world4` (the Transform's world matrix now) as the record's last synced placement.
  static inline void RememberPlacement(Record& r, const glm::mat4& world4);
  // False only when the world matrix is certain to equal lastWorld; true means the matrix
  // must be compared.
  static inline bool MayHaveMoved(const Record& r, const Transform& t);

  // The Rigidbody that should drive the collider in `slot`, if any.
  Rigidbody* DriverFor(Collider& c, std::uint32_t slot);
  static float SafeMass(Rigidbody& rb, const GameObject& object);
  void ApplyBodyFields(Record& r, Rigidbody& rb);
  void Build(std::uint32_t slot);
  // Takes the record's Bullet objects out of the world and frees them; keeps the slot.
  void Release(Record& r);
  void Rebuild(std::uint32_t slot);
  // Wakes sleeping bodies around the object's shape as placed now.
  void WakeAround(const btCollisionObject& object);
  // Wakes sleeping bodies in either box (a moved collider's bounds before and after).
  void WakeIn(const btVector3& lo1, const btVector3& hi1, const btVector3& lo2,
              const btVector3& hi2);

  // The kind the record's body should make it now.
  static inline BodyKind WantedKind(const Rigidbody* rb);
  // Phase 1: every record follows its Transform and its fields (see PhysicsWorld.h).
  void Sync(bool applyForces);
  // The whole sync of a record that the glance picked (see Sync).
  inline void SyncRecord(std::uint32_t slot, bool mayHaveMoved, bool applyForces);
  // The sync of one record, step by step (each explained where it is defined).
  static inline bool ShapeOrKindEdited(Record& r, const Transform& t, bool moved,
                                       const Rigidbody* rb);
  static inline bool BodyFieldsEdited(const Record& r, const Rigidbody& rb);
  inline void FollowMove(Record& r, const Transform& t, const glm::mat4& world4);
  inline void MoveStatic(Record& r, const btTransform& pose);
  static inline void MoveKinematic(Record& r, const btTransform& pose);
  static inline void TeleportDynamic(Record& r, const btTransform& pose);
  static inline void SetAwake(Record& r);
  static inline void ApplyPending(Record& r, Rigidbody& rb);
  // Phase 3: dynamic bodies that moved write their placement back into their Transforms.
  void WriteBack();

  // ---- triggers (PhysicsWorldTriggers.cpp) ------------------------------------------------
  static inline const btConvexShape& OverlapShape(const Record& r);
  // Called by the dispatcher for each trigger pair whose bounds meet, during the step; adds
  // the pair to the step's measured pairs when its shapes meet. A pair of which neither collider
  // moved is left to KeepUnchangedPairs.
  inline void MeasurePair(const btCollisionObject& a, const btCollisionObject& b);
  // The rest of MeasurePair, apart so that the many pairs it turns away cost a few
  // instructions and no stack frame of its size.
  [[gnu::noinline]] void MeasureMovedPair(const Record* ra, const Record* rb,
                                          const btCollisionObject& a, const btCollisionObject& b);
  static void MeasureTriggerPair(void* self, const btCollisionObject& a,
                                 const btCollisionObject& b);
  // Right after the step, before the write back moves anything on: marks the last step's pairs
  // of two colliders that have not moved since, which overlap as they did (see Diff).
  void KeepUnchangedPairs();
  // The record's collider takes part in trigger reports now.
  static bool Reportable(const Record& r) {
    return r.inUse && !r.collider->isDestroying() && !r.object->isDestroying() &&
           r.object->activeInHierarchy() && r.collider->enabled();
  }
  inline bool PairLive(const Pair& p) const;
  // Phase 4: the pairs measured during the step (MeasurePair), in order.
  void CollectOverlaps();
  // Whether either object of the pair has a component that takes "Stay".
  inline bool HearsStay(const Pair& p) const;
  // This step's overlaps, the kept and the measured, against the last step's: the reports.
  void Diff();
  static inline void Call(Component& listener, TriggerEvent type, Collider& other);
  inline void Deliver(const Event& e, std::uint32_t listenerSlot, std::uint32_t otherSlot);
  // Deliver's calls, for an object that has listeners (apart, like MeasureMovedPair).
  [[gnu::noinline]] void CallListeners(const Event& e, const GameObject& object,
                                       std::uint32_t count, std::uint32_t otherSlot);
  // Phase 5: every queued report, exits first.
  void Report();
  // Ends a removed collider's pairs without a report.
  void ForgetPairs(std::uint32_t slot);

  Scene& scene;
  std::vector<Record> records;
  std::vector<std::uint32_t> freeSlots;
  std::uint32_t nextSerial = 1;
  std::vector<Pair> pairs;              // trigger pairs overlapping after the last step, sorted
  std::vector<Pair> currentPairs;       // measured in this step
  std::vector<std::uint8_t> keptPairs;  // per pair of `pairs`: overlaps as it did (1) or not
  std::vector<Pair> nextPairs;          // this step's overlaps, being built by Diff
  std::vector<Event> exits;
  std::vector<Event> contacts;
  std::vector<Ref<Component>> listeners;
  std::uint64_t steps = 0;
  std::uint64_t seenDestroyMarks = 0;  // the scene's destroyMarks() at the last sync
  bool reportableStale = true;         // a record was built since the last sync
  bool reporting = false;

  // Declared in construction order; destroyed in reverse (world first).
  btDefaultCollisionConfiguration configuration;
  physics_detail::TriggerAwareDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  physics_detail::PairFilter filter;
};

}  // namespace sweetshop
