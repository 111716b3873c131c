#pragma once
// Engine-internal: what the physics files share (the PhysicsWorld*.cpp files own the world,
// see PhysicsWorldImpl.h; Physics.cpp casts rays and CharacterMover.cpp sweeps through it).
// Includes Bullet, so only .cpp files of the engine include it; game code never does.

#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sweetshop {

class Collider;
class GameObject;

inline btVector3 ToBt(const glm::vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const glm::quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return glm::quat(q.w(), q.x(), q.y(), q.z());
}

// Whether two shapes, placed as given, touch or overlap (what a trigger asks). Boxes by half
// extents, exactly; any convex shapes by their distance (Bullet's GJK), margins included, so a
// box passed here should have no margin, which would round its corners.
bool BoxesMeet(const btVector3& halfA, const btTransform& placeA, const btVector3& halfB,
               const btTransform& placeB);
bool ConvexShapesMeet(const btConvexShape& a, const btTransform& placeA, const btConvexShape& b,
                      const btTransform& placeB);

// Shapes thinner than this are raised to it (world units): Bullet needs a positive extent.
inline constexpr float kMinExtent = 1e-3f;

// What a query needs to know about a Bullet object of the world.
struct ColliderView {
  Collider* collider = nullptr;
  GameObject* object = nullptr;
  bool isTrigger = false;
  bool isDynamicBody = false;
  // A static collider's shape bounds at its pose, kept by the world (null for other kinds).
  const btVector3* boundsLo = nullptr;
  const btVector3* boundsHi = nullptr;
};

struct PhysicsAccess {
  static btCollisionWorld& BulletWorld(PhysicsWorld& world);
  // False for objects that are not a registered collider's (query probes).
  static bool View(const PhysicsWorld& world, const btCollisionObject* object, ColliderView& out);
};

}  // namespace sweetshop
