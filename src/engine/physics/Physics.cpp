/*
 * Casts rays through the Bullet world and turns its results into RaycastHit values. A query first
 * becomes a finite segment in RaySegment, then Bullet's rayTest feeds RayCallback, which filters
 * colliders and either collects every hit or keeps the closest. The functions in namespace Physics
 * forward to the PhysicsWorld of the current scene and fall back to an empty result or a default
 * when there is none.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

namespace sweetshop {

// ---- queries --------------------------------------------------------------------------------

namespace {

// Every hit along a ray (into `out`), or only the closest (out == nullptr).
struct RayCallback final : btCollisionWorld::RayResultCallback {
  RayCallback(const PhysicsWorld& world, const btVector3& from, const btVector3& to, float length,
              QueryTriggers triggers, std::vector<RaycastHit>* out)
      : world_(world), from_(from), to_(to), length_(length), triggers_(triggers), out_(out) {}

  // Replaces Bullet's group and mask test: objects that View does not recognise, such as query
  // probes, are skipped, and so are triggers when the query ignores them.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    ColliderView view;
    return PhysicsAccess::View(world_, static_cast<const btCollisionObject*>(proxy->m_clientObject),
                               view) &&
           (triggers_ == QueryTriggers::Collide || !view.isTrigger);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                           bool normalInWorldSpace) override {
    ColliderView view;
    // Handing back the unchanged fraction leaves the ray's reach as it was, as if nothing had been
    // hit.
    if (!PhysicsAccess::View(world_, result.m_collisionObject, view)) return m_closestHitFraction;
    // Bullet may give the normal in the object's own space; the basis rotates it into world space.
    btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                     : result.m_collisionObject->getWorldTransform().getBasis() *
                                           result.m_hitNormalLocal;
    if (!n.fuzzyZero()) n.normalize();
    RaycastHit hit;
    hit.collider = view.collider;
    hit.point = ToGlm(from_.lerp(to_, result.m_hitFraction));
    hit.normal = ToGlm(n);
    // The fraction runs from 0 to 1 along the segment, so 0.25 of a 40 unit ray is a distance of
    // 10.
    hit.distance = result.m_hitFraction * length_;
    // hasHit() tests this pointer, so Raycast relies on it being set.
    m_collisionObject = result.m_collisionObject;
    if (!out_) {
      // Lowering the fraction shortens the ray for the rest of the test, so a later hit has to be
      // nearer to replace this one.
      m_closestHitFraction = result.m_hitFraction;
      closest = hit;
      return result.m_hitFraction;
    }
    out_->push_back(hit);
    return m_closestHitFraction;  // stays 1: every object along the ray is reported
  }

  const PhysicsWorld& world_;
  btVector3 from_;
  btVector3 to_;
  float length_;
  QueryTriggers triggers_;
  std::vector<RaycastHit>* out_;
  RaycastHit closest;
};

// Turns a direction of any length into a unit vector and a capped length: (0, 3, 4) has norm 5 and
// becomes (0, 0.6, 0.8). On false, unit and length are left untouched.
bool RaySegment(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                glm::vec3& unit, float& length) {
  const float norm = glm::length(direction);
  // Written as negated comparisons so that NaN is refused along with zero and negative values. An
  // infinite maxDistance passes and is capped below.
  if (!(norm > 0.0f) || !std::isfinite(norm) || !(maxDistance > 0.0f)) return false;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
    return false;
  unit = direction / norm;
  length = std::min(maxDistance, PhysicsWorld::kMaxRayLength);
  return true;
}

}  // namespace

void PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                              float maxDistance, std::vector<RaycastHit>& out,
                              QueryTriggers triggers) {
  // Cleared before the early return, so a refused ray leaves no hits from an earlier query.
  out.clear();
  glm::vec3 unit;
  float length = 0.0f;
  if (!RaySegment(origin, direction, maxDistance, unit, length)) return;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + unit * length);
  RayCallback callback(*this, from, to, length, triggers, &out);
  PhysicsAccess::BulletWorld(*this).rayTest(from, to, callback);
  // Bullet reports objects in the order its broadphase meets them, not by distance. Hits at equal
  // distance end up in no particular order.
  std::sort(out.begin(), out.end(),
            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           RaycastHit& hit, QueryTriggers triggers) {
  glm::vec3 unit;
  float length = 0.0f;
  if (!RaySegment(origin, direction, maxDistance, unit, length)) return false;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + unit * length);
  RayCallback callback(*this, from, to, length, triggers, nullptr);
  PhysicsAccess::BulletWorld(*this).rayTest(from, to, callback);
  // On a miss the caller's hit keeps its previous contents.
  if (!callback.hasHit()) return false;
  hit = callback.closest;
  return true;
}

namespace Physics {
namespace {

PhysicsWorld* CurrentWorld() {
  Scene* scene = Scene::Current();
  return scene ? scene->FindSystem<PhysicsWorld>() : nullptr;
}

}  // namespace

std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                   float maxDistance, QueryTriggers triggers) {
  std::vector<RaycastHit> hits;
  if (PhysicsWorld* world = CurrentWorld())
    world->RaycastAll(origin, direction, maxDistance, hits, triggers);
  return hits;
}

bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
             float maxDistance, QueryTriggers triggers) {
  PhysicsWorld* world = CurrentWorld();
  return world && world->Raycast(origin, direction, maxDistance, hit, triggers);
}

glm::vec3 gravity() {
  PhysicsWorld* world = CurrentWorld();
  // The same value a new PhysicsWorld starts with, so the answer does not change when the first
  // collider brings the world into being.
  return world ? world->gravity() : glm::vec3(0.0f, -9.81f, 0.0f);
}

void SetGravity(const glm::vec3& value) {
  // Uses System rather than the FindSystem lookup of the getter, because the value needs a world
  // to hold it. Without a current scene it is dropped.
  if (Scene* scene = Scene::Current()) scene->System<PhysicsWorld>().SetGravity(value);
}

}  // namespace Physics
}  // namespace sweetshop
