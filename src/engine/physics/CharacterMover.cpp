#include "engine/physics/CharacterMover.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace sweetshop {

namespace {

// Sweeps that hit a surface while moving along or away from it are not blocked by it.
constexpr float kGrazingDot = 1e-3f;
constexpr int kMaxSlides = 4;
constexpr int kMaxRecoveries = 4;
// Sweeps report hits a hair short of touching; bounds this much apart are passed over.
const btVector3 kBoundsSlack(1e-3f, 1e-3f, 1e-3f);

CollisionFlags Classify(const btVector3& normal, float minGroundNormalY) {
  if (normal.y() >= minGroundNormalY) return CollisionFlags::Below;
  if (normal.y() <= -minGroundNormalY) return CollisionFlags::Above;
  return CollisionFlags::Sides;
}

// Solid colliders that are not dynamic bodies, except the mover's own object and children, and
// only where their shapes' own bounds meet the query's (`lo`, `hi`): the broadphase keeps bounds
// grown by Bullet's contact threshold (2 cm), more than the skin the capsule keeps above the
// floor, so the floor it stands on is handed to every query. Shapes that cannot touch the
// capsule are passed over before the costly narrow phase.
bool BlocksCharacterWithin(const PhysicsWorld& world, const btCollisionObject* object,
                           const Transform& self, const btVector3& lo, const btVector3& hi) {
  ColliderView view;
  if (!PhysicsAccess::View(world, object, view) || view.isTrigger || view.isDynamicBody)
    return false;
  btVector3 objectLo, objectHi;
  if (view.boundsLo != nullptr) {  // a static's, kept by the world
    objectLo = *view.boundsLo;
    objectHi = *view.boundsHi;
  } else {
    object->getCollisionShape()->getAabb(object->getWorldTransform(), objectLo, objectHi);
  }
  const bool meet = objectLo.x() <= hi.x() && objectHi.x() >= lo.x() && objectLo.y() <= hi.y() &&
                    objectHi.y() >= lo.y() && objectLo.z() <= hi.z() && objectHi.z() >= lo.z();
  return meet && !view.object->transform().IsChildOf(self);
}

// A capsule coming straight down onto a box lying flat (turned about the vertical at most) with
// its lowest point over the flat of the box's top face first touches that face: the hit needs no
// narrow phase. It is the common case by far, the floor under a walking character every frame.
// Returns false when the case does not apply; else `fraction` is where along `drop` the face
// is met (beyond 1 when the sweep ends before it).
bool LandingOnFlatBox(const btCollisionObject& object, const btVector3& lowest, float drop,
                      float& fraction) {
  if (object.getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  const auto& box = static_cast<const btBoxShape&>(*object.getCollisionShape());
  const btTransform& place = object.getWorldTransform();
  const btVector3 up = place.getBasis().getColumn(1);
  if (std::abs(up.y()) != 1.0f) return false;  // tilted, however little
  const btVector3 local = place.invXform(lowest);
  const btVector3& half = box.getHalfExtentsWithMargin();
  // The margin rounds the box's edges: the top is flat only that far inside them.
  const btScalar flat = box.getMargin();
  if (std::abs(local.x()) > half.x() - flat || std::abs(local.z()) > half.z() - flat) return false;
  const float above = lowest.y() - (place.getOrigin().y() + half.y());
  if (above < 0.0f) return false;  // starts in or below the top face
  fraction = above / drop;
  return true;
}

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
  // `lo` and `hi` bound the whole sweep. For a sweep straight down, `lowest` is the capsule's
  // lowest point at the start and `drop` the length of the sweep (0 otherwise).
  SweepCallback(const PhysicsWorld& world, const Transform& self, const btVector3& direction,
                const btVector3& lo, const btVector3& hi, const btVector3& lowest, float drop)
      : world_(world),
        self_(self),
        direction_(direction),
        lo_(lo),
        hi_(hi),
        lowest_(lowest),
        drop_(drop) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!BlocksCharacterWithin(world_, object, self_, lo_, hi_)) return false;
    float fraction = 1.0f;
    if (drop_ > 0.0f && LandingOnFlatBox(*object, lowest_, drop_, fraction)) {
      if (fraction <= 1.0f) {
        landing = landed ? std::min(landing, fraction) : fraction;
        landed = true;
      }
      return false;
    }
    return true;
  }
  // The nearest hit of the sweep, from Bullet's casts and the flat landings together.
  float Fraction() const {
    return landed ? std::min(landing, m_closestHitFraction) : m_closestHitFraction;
  }
  bool Hit() const { return hit || landed; }
  btVector3 Normal() const {
    return landed && (!hit || landing <= m_closestHitFraction) ? btVector3(0, 1, 0) : normal;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                           bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                     : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                           result.m_hitNormalLocal;
    if (n.fuzzyZero()) return m_closestHitFraction;
    n.normalize();
    if (n.dot(direction_) > -kGrazingDot) return m_closestHitFraction;  // not in the way
    m_closestHitFraction = result.m_hitFraction;
    normal = n;
    hit = true;
    return result.m_hitFraction;
  }
  const PhysicsWorld& world_;
  const Transform& self_;
  btVector3 direction_;
  btVector3 lo_;
  btVector3 hi_;
  btVector3 lowest_;
  float drop_;
  btVector3 normal{0, 1, 0};
  bool hit = false;
  mutable float landing = 1.0f;
  mutable bool landed = false;
};

// Casts the capsule against each object the broadphase finds, as Bullet's sweep test would.
struct SweepCandidates final : btBroadphaseAabbCallback {
  SweepCandidates(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                  SweepCallback& sweep)
      : shape_(shape), from_(from), to_(to), sweep_(sweep) {}
  bool process(const btBroadphaseProxy* proxy) override {
    if (sweep_.m_closestHitFraction == 0.0f) return false;  // touching already: nothing nearer
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (sweep_.needsCollision(object->getBroadphaseHandle())) {
      btCollisionWorld::objectQuerySingle(&shape_, from_, to_, object, object->getCollisionShape(),
                                          object->getWorldTransform(), sweep_, 0.0f);
    }
    return true;
  }
  const btConvexShape& shape_;
  const btTransform& from_;
  const btTransform& to_;
  SweepCallback& sweep_;
};

struct ContactCallback final : btCollisionWorld::ContactResultCallback {
  // `probe` is placed where it is to be tested.
  ContactCallback(const PhysicsWorld& world, const Transform& self, const btCollisionObject& probe)
      : world_(world), self_(self), probe_(probe) {
    probe.getCollisionShape()->getAabb(probe.getWorldTransform(), lo_, hi_);
  }
  // Only overlaps count (see addSingleResult), and only shapes whose bounds meet the probe's
  // can overlap it.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return BlocksCharacterWithin(world_, object, self_, lo_, hi_);
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* first, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const float depth = point.getDistance();
    if (depth >= 0.0f) return 0;
    // The normal points from the second object towards the first.
    btVector3 n =
        first->getCollisionObject() == &probe_ ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
    if (n.fuzzyZero()) return 0;
    n.normalize();
    if (depth < deepest) {
      deepest = depth;
      deepestNormal = n;
    }
    if (n.y() > groundNormal.y()) groundNormal = n;
    return 0;
  }
  const PhysicsWorld& world_;
  const Transform& self_;
  const btCollisionObject& probe_;
  btVector3 lo_;
  btVector3 hi_;
  float deepest = 0.0f;
  btVector3 deepestNormal{0, 1, 0};
  btVector3 groundNormal{0, -1, 0};
};

struct Mover {
  PhysicsWorld& world;
  btCollisionWorld& bullet;
  const Transform& self;
  btCapsuleShape& shape;
  btCollisionObject& probe;
  const CharacterCapsule& capsule;
  CollisionFlags flags = CollisionFlags::None;

  // Pushes the capsule out of anything solid it overlaps (a wall placed on it, rounding).
  void Recover(btVector3& p) {
    for (int i = 0; i < kMaxRecoveries; ++i) {
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), p));
      ContactCallback contacts(world, self, probe);
      bullet.contactTest(&probe, contacts);
      if (contacts.deepest > -1e-4f) return;
      p += contacts.deepestNormal * (-contacts.deepest + capsule.skinWidth * 0.5f);
    }
  }

  bool Sweep(const btVector3& from, const btVector3& motion, float length, float& fraction,
             btVector3& normal) {
    const btTransform start(btQuaternion::getIdentity(), from);
    const btTransform end(btQuaternion::getIdentity(), from + motion);
    btVector3 lo, hi, endLo, endHi;
    shape.getAabb(start, lo, hi);
    shape.getAabb(end, endLo, endHi);
    lo.setMin(endLo);
    hi.setMax(endHi);
    const bool straightDown = motion.x() == 0.0f && motion.z() == 0.0f && motion.y() < 0.0f;
    const btVector3 lowest = from - btVector3(0, shape.getHalfHeight() + shape.getRadius(), 0);
    SweepCallback sweep(world, self, motion / length, lo - kBoundsSlack, hi + kBoundsSlack, lowest,
                        straightDown ? length : 0.0f);
    // What convexSweepTest does, but with the broadphase asked for the sweep's bounds: its own
    // walk follows a ray through the tree, testing each node against the ray and the shape's
    // extent, which costs several times as much for a sweep a few centimetres long.
    SweepCandidates candidates(shape, start, end, sweep);
    bullet.getBroadphase()->aabbTest(lo - kBoundsSlack, hi + kBoundsSlack, candidates);
    fraction = sweep.Fraction();
    normal = sweep.Normal();
    return sweep.Hit();
  }

  // Moves along `motion`, sliding along what it meets. On the horizontal pass walls stay
  // vertical planes, so a steep surface is never climbed by sliding along it.
  void Slide(btVector3& p, btVector3 motion, bool horizontalPass) {
    btVector3 previousNormal(0, 0, 0);
    for (int i = 0; i < kMaxSlides; ++i) {
      const float length = motion.length();
      if (length < 1e-6f) return;
      float fraction = 1.0f;
      btVector3 n;
      if (!Sweep(p, motion, length, fraction, n)) {
        p += motion;
        return;
      }
      const btVector3 direction = motion / length;
      const float advance = std::max(0.0f, fraction * length - capsule.skinWidth);
      p += direction * advance;
      const CollisionFlags side = Classify(n, capsule.minGroundNormalY);
      flags = flags | side;
      if (!horizontalPass && side == CollisionFlags::Below) return;  // landed
      if (horizontalPass && side != CollisionFlags::Below) {
        n.setY(0.0f);
        if (n.length2() < 1e-8f) return;
        n.normalize();
      }
      btVector3 rest = direction * (length - advance);
      rest -= n * rest.dot(n);
      if (i > 0 && rest.dot(previousNormal) < 0.0f) {
        // Wedged between two planes: only the crease between them is left.
        btVector3 crease = previousNormal.cross(n);
        if (crease.length2() < 1e-8f) return;
        crease.normalize();
        rest = crease * rest.dot(crease);
      }
      previousNormal = n;
      motion = rest;
    }
  }

  bool Grounded(const btVector3& p) {
    const btVector3 below = p - btVector3(0, 2.0f * capsule.skinWidth + 1e-3f, 0);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), below));
    ContactCallback contacts(world, self, probe);
    bullet.contactTest(&probe, contacts);
    return contacts.groundNormal.y() >= capsule.minGroundNormalY;
  }
};

}  // namespace

CharacterMoveResult PhysicsWorld::MoveCharacter(const GameObject& self, const glm::vec3& center,
                                                const glm::vec3& delta,
                                                const CharacterCapsule& capsule, bool wasGrounded) {
  const float radius = std::max(capsule.radius, kMinExtent);
  const float height = std::max(capsule.height, 2.0f * radius);
  btCapsuleShape shape(radius, height - 2.0f * radius);
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setUserIndex(-1);
  Mover mover{*this, PhysicsAccess::BulletWorld(*this), self.transform(), shape, probe, capsule};

  btVector3 p = ToBt(center);
  mover.Recover(p);
  const btVector3 horizontal(delta.x, 0.0f, delta.z);
  const float vertical = delta.y;
  // Step up first, walk, then come down by the lift and the requested fall together.
  float lifted = 0.0f;
  if (capsule.stepOffset > 0.0f && wasGrounded && horizontal.length2() > 1e-12f &&
      vertical <= 0.0f) {
    const btVector3 up(0.0f, capsule.stepOffset, 0.0f);
    float fraction = 1.0f;
    btVector3 n;
    lifted = mover.Sweep(p, up, capsule.stepOffset, fraction, n)
                 ? std::max(0.0f, fraction * capsule.stepOffset - capsule.skinWidth)
                 : capsule.stepOffset;
    p.setY(p.y() + lifted);
  }
  mover.Slide(p, horizontal, true);
  const float down = vertical - lifted;
  if (std::abs(down) > 1e-7f) mover.Slide(p, btVector3(0.0f, down, 0.0f), false);

  CharacterMoveResult result;
  result.center = ToGlm(p);
  result.flags = mover.flags;
  result.grounded = HasFlag(mover.flags, CollisionFlags::Below) || mover.Grounded(p);
  return result;
}

CollisionFlags CharacterMover::Move(const glm::vec3& delta) {
  if (!isActiveAndEnabled() || isDestroying()) return CollisionFlags::None;
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y) || !std::isfinite(delta.z)) {
    Log::Error("physics: the character mover on '{}' was asked to move by a non-finite delta",
               gameObject().Path());
    return CollisionFlags::None;
  }
  if (!warnedNoCollider_ && !GetComponent<Collider>()) {
    warnedNoCollider_ = true;
    Log::Warning(
        "physics: the character mover on '{}' has no Collider; trigger volumes will not see it",
        gameObject().Path());
  }
  Transform& t = transform();
  const glm::vec3 scale = glm::abs(t.lossyScale());
  CharacterCapsule capsule;
  capsule.radius = std::max(radius, 0.0f) * std::max(scale.x, scale.z);
  capsule.height = std::max(height, 0.0f) * scale.y;
  capsule.skinWidth = std::clamp(skinWidth, 1e-4f, 0.5f * std::max(capsule.radius, 1e-3f));
  capsule.stepOffset = std::max(stepOffset, 0.0f) * scale.y;
  capsule.minGroundNormalY = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));

  const glm::vec3 position = t.position();
  const glm::vec3 start = position + t.rotation() * (center * t.lossyScale());
  CharacterMoveResult result =
      scene().System<PhysicsWorld>().MoveCharacter(gameObject(), start, delta, capsule, grounded_);
  const glm::vec3 moved = result.center - start;
  t.SetPosition(position + moved);
  grounded_ = result.grounded;
  flags_ = result.flags;
  const float dt = Time::deltaTime();
  velocity_ = dt > 0.0f ? moved / dt : glm::vec3(0.0f);
  return flags_;
}

}  // namespace sweetshop
