#include "engine/physics/PhysicsWorldImpl.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace sweetshop {

using namespace physics_detail;

namespace {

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

}  // namespace

// ---- placement ------------------------------------------------------------------------------

void PhysicsWorld::Impl::MarkMoved(Record& r, std::uint64_t step) {
  r.measureThrough = std::max(r.measureThrough, step);
}

void PhysicsWorld::Impl::RememberPlacement(Record& r, const glm::mat4& world4) {
  r.lastWorld = world4;
  r.syncedStamp = Transform::CurrentChangeStamp();
}

bool PhysicsWorld::Impl::MayHaveMoved(const Record& r, const Transform& t) {
  return t.WorldMayHaveChangedSince(r.syncedStamp);
}

// ---- building and releasing -----------------------------------------------------------------

Rigidbody* PhysicsWorld::Impl::DriverFor(Collider& c, std::uint32_t slot) {
  Rigidbody* rb = c.GetComponent<Rigidbody>();
  if (!rb || !Participates(*rb)) return nullptr;
  return rb->physicsSlot == 0 || rb->physicsSlot == slot + 1 ? rb : nullptr;
}

float PhysicsWorld::Impl::SafeMass(Rigidbody& rb, const GameObject& object) {
  if (std::isfinite(rb.mass) && rb.mass > 0.0f) return rb.mass;
  Log::Warning("physics: the Rigidbody on '{}' has mass {}; using 1", object.Path(), rb.mass);
  return 1.0f;
}

void PhysicsWorld::Impl::ApplyBodyFields(Record& r, Rigidbody& rb) {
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

void PhysicsWorld::Impl::Build(std::uint32_t slot) {
  Record& r = records[slot];
  Collider& c = *r.collider;
  const Transform& t = c.transform();
  const glm::mat4 world4 = t.localToWorldMatrix();
  Rigidbody* rb = DriverFor(c, slot);
  r.kind = !rb ? BodyKind::Static : rb->isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
  r.isTrigger = c.isTrigger;
  r.key = FieldsOf(c, t.lossyScale());
  r.bits = ColliderBits::Of(c);
  RememberPlacement(r, world4);
  MarkMoved(r, steps);
  reportableStale = true;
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
    object.getCollisionShape()->getAabb(pose, r.boundsLo, r.boundsHi);
    object.forceActivationState(ACTIVE_TAG);
    r.staticState = ACTIVE_TAG;
    r.awakeSteps = 1;
  }
  if (!r.isTrigger) WakeAround(object);  // a trigger holds up and pushes nothing
}

void PhysicsWorld::Impl::Release(Record& r) {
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

void PhysicsWorld::Impl::Rebuild(std::uint32_t slot) {
  Release(records[slot]);
  Build(slot);
}

void PhysicsWorld::Impl::WakeAround(const btCollisionObject& object) {
  btVector3 lo, hi;
  object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
  WakeIn(lo, hi, lo, hi);
}

void PhysicsWorld::Impl::WakeIn(const btVector3& lo1, const btVector3& hi1, const btVector3& lo2,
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

// ---- sync -----------------------------------------------------------------------------------

PhysicsWorld::Impl::BodyKind PhysicsWorld::Impl::WantedKind(const Rigidbody* rb) {
  if (!rb || !Participates(*rb)) return BodyKind::Static;
  return rb->isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
}

void PhysicsWorld::Impl::Sync(bool applyForces) {
  // Only a destroy mark can make a registered collider stop taking part in reports (disabling
  // or deactivating takes it out of the world), so reportability is looked at again only then.
  const std::uint64_t marks = scene.destroyMarks();
  const bool recheck = marks != seenDestroyMarks || reportableStale;
  seenDestroyMarks = marks;
  reportableStale = false;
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
    if (recheck) r.reportable = Reportable(r);
    // The glance: a static collider that is asleep, with its fields as they were and a chain
    // of transforms that has not changed since, has nothing to do. Bodies always have a look.
    const bool mayHaveMoved = MayHaveMoved(r, r.object->transform());
    if (mayHaveMoved || r.rigid || r.awakeSteps > 0 || r.staticState != ISLAND_SLEEPING ||
        !r.bits.Match(*r.collider))
      SyncRecord(slot, mayHaveMoved, applyForces);
  }
}

void PhysicsWorld::Impl::SyncRecord(std::uint32_t slot, bool mayHaveMoved, bool applyForces) {
  Record& r = records[slot];
  const Transform& t = r.object->transform();
  bool moved = false;
  glm::mat4 world4;  // set where it matters: when `moved`
  if (mayHaveMoved) {
    world4 = t.localToWorldMatrix();
    moved = world4 != r.lastWorld;
    if (!moved) RememberPlacement(r, world4);
  }
  Rigidbody* rb = r.rigid ? r.body.Get() : nullptr;
  const bool rebuilt = ShapeOrKindEdited(r, t, moved, rb);
  if (rebuilt) {
    Rebuild(slot);  // placed from the Transform as it is now
    rb = r.body.Get();
  }
  if (rb && BodyFieldsEdited(r, *rb)) ApplyBodyFields(r, *rb);
  if (moved && !rebuilt) FollowMove(r, t, world4);
  if (r.kind != BodyKind::Dynamic) SetAwake(r);
  if (applyForces && rb) ApplyPending(r, *rb);
}

// Game code changed the shape's fields, the scale, isTrigger or what the body makes it.
bool PhysicsWorld::Impl::ShapeOrKindEdited(Record& r, const Transform& t, bool moved,
                                           const Rigidbody* rb) {
  const Collider& c = *r.collider;
  const bool sameFields = r.bits.Match(c);
  if (sameFields && !moved) return WantedKind(rb) != r.kind;
  const glm::vec3 scale = moved ? t.lossyScale() : r.key.scale;
  // A move that kept the scale (a finite one equals its cleaned-up self) keeps the shape.
  if (sameFields && scale == r.key.scale) return WantedKind(rb) != r.kind;
  const ShapeKey key = FieldsOf(c, scale);
  if (key != r.key || c.isTrigger != r.isTrigger || WantedKind(rb) != r.kind) return true;
  r.bits = ColliderBits::Of(c);  // the same shape in other bits (another NaN, -0): no rebuild
  return false;
}

// Game code changed a Rigidbody field that Bullet holds a copy of.
bool PhysicsWorld::Impl::BodyFieldsEdited(const Record& r, const Rigidbody& rb) {
  return !Same(rb.mass, r.appliedMass) || !Same(rb.drag, r.appliedDrag) ||
         !Same(rb.angularDrag, r.appliedAngularDrag) || rb.useGravity != r.appliedGravity;
}

// A collider whose world matrix changed takes its new pose, as its kind moves.
void PhysicsWorld::Impl::FollowMove(Record& r, const Transform& t, const glm::mat4& world4) {
  RememberPlacement(r, world4);
  MarkMoved(r, steps);
  const btTransform pose(ToBt(t.rotation()),
                         ToBt(glm::vec3(world4 * glm::vec4(r.key.center, 1.0f))));
  switch (r.kind) {
    case BodyKind::Static:
      MoveStatic(r, pose);
      break;
    case BodyKind::Kinematic:
      MoveKinematic(r, pose);
      break;
    case BodyKind::Dynamic:
      TeleportDynamic(r, pose);
      break;
  }
}

// A static collider: its bounds follow at once, and sleepers at its old or new place wake. It
// stays asleep itself: Bullet would only measure its bounds again (done here) and meet it with
// other sleepers, and whatever it may touch has just been woken.
void PhysicsWorld::Impl::MoveStatic(Record& r, const btTransform& pose) {
  btCollisionObject& object = *r.object3d;
  btVector3 lo, hi;
  object.getCollisionShape()->getAabb(pose, lo, hi);
  object.setWorldTransform(pose);
  object.setInterpolationWorldTransform(pose);
  // What btCollisionWorld::updateSingleAabb does for a static, without measuring the shape again.
  const btVector3 contactThreshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                   gContactBreakingThreshold);
  broadphase.setAabb(object.getBroadphaseHandle(), lo - contactThreshold, hi + contactThreshold,
                     &dispatcher);
  if (!r.isTrigger) WakeIn(r.boundsLo, r.boundsHi, lo, hi);
  r.boundsLo = lo;
  r.boundsHi = hi;
}

// A kinematic body, moved by Bullet in the step.
void PhysicsWorld::Impl::MoveKinematic(Record& r, const btTransform& pose) {
  // The previous pose stays as the interpolation pose: Bullet derives the body's velocity
  // from the two, so it pushes what it moves into.
  r.object3d->setWorldTransform(pose);
  r.awakeSteps = 2;
}

// A dynamic body that game code placed: teleported there, awake.
void PhysicsWorld::Impl::TeleportDynamic(Record& r, const btTransform& pose) {
  btCollisionObject& object = *r.object3d;
  object.setWorldTransform(pose);
  object.setInterpolationWorldTransform(pose);
  object.activate(true);
}

// A static or kinematic collider is awake while it has awake steps left, asleep after.
void PhysicsWorld::Impl::SetAwake(Record& r) {
  const int wanted = r.awakeSteps > 0 ? ACTIVE_TAG : ISLAND_SLEEPING;
  // A static's state is only ever set here, so the record's copy spares a visit to the
  // Bullet object; a kinematic body's is read, since Bullet puts still ones to sleep.
  const int current = r.kind == BodyKind::Static ? r.staticState : r.object3d->getActivationState();
  if (current != wanted) {
    r.object3d->forceActivationState(wanted);
    r.staticState = wanted;
  }
}

// Forces and velocity changes asked for since the last step: a dynamic body takes them, any
// other body drops them.
void PhysicsWorld::Impl::ApplyPending(Record& r, Rigidbody& rb) {
  if (r.kind == BodyKind::Dynamic) {
    if (rb.pendingForce != glm::vec3(0.0f)) {
      r.rigid->applyCentralForce(ToBt(rb.pendingForce));
      r.rigid->activate(true);
    }
    if (rb.pendingVelocityChange != glm::vec3(0.0f)) {
      r.rigid->setLinearVelocity(r.rigid->getLinearVelocity() + ToBt(rb.pendingVelocityChange));
      r.rigid->activate(true);
    }
  }
  rb.pendingForce = glm::vec3(0.0f);
  rb.pendingVelocityChange = glm::vec3(0.0f);
}

// ---- write back -----------------------------------------------------------------------------

void PhysicsWorld::Impl::WriteBack() {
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

}  // namespace sweetshop
