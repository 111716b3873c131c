/*
 * Computes a collider's world bounds and ties its PhysicsWorld registration to the component's
 * life. Enabling registers it and the world stores a slot in physicsSlot; disabling or destruction
 * removes it, which resets the slot to 0. That slot, where 0 means unregistered, decides whether
 * the later calls reach the world.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <array>
#include <limits>

namespace sweetshop {

Bounds Collider::WorldBounds() const {
  const Transform& t = transform();
  const glm::mat4 toWorld = t.localToWorldMatrix();
  glm::vec3 half;
  switch (shape) {
    case ColliderShape::Box:
      half = size * 0.5f;
      break;
    case ColliderShape::Sphere:
      half = glm::vec3(radius);
      break;
    case ColliderShape::Capsule:
      // A height below twice the radius acts as a sphere: radius 0.5 and height 0.6 give a half
      // height of 0.5, not 0.3.
      half = glm::vec3(radius, std::max(height * 0.5f, radius), radius);
      break;
  }
  Bounds out{glm::vec3(std::numeric_limits<float>::max()),
             glm::vec3(std::numeric_limits<float>::lowest())};
  // The bits of i pick the signs, so i = 5 is +x, -y, +z; rotation can make any corner the extreme
  // one.
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner =
        center + glm::vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                           (i & 4) ? half.z : -half.z);
    const glm::vec3 world = glm::vec3(toWorld * glm::vec4(corner, 1.0f));
    out.min = glm::min(out.min, world);
    out.max = glm::max(out.max, world);
  }
  return out;
}

void Collider::ShapeChanged() {
  if (navigation != NavigationRole::None) ++navigationEpoch;
  if (physicsSlot != 0) {
    if (PhysicsWorld* world = scene().FindSystem<PhysicsWorld>()) world->ShapeChanged(*this);
  }
}

Rigidbody* Collider::attachedRigidbody() const {
  // Without this test an unregistered collider and an unregistered body, both holding 0, would
  // match below.
  if (physicsSlot == 0) return nullptr;
  Rigidbody* body = GetComponent<Rigidbody>();
  return body && body->physicsSlot == physicsSlot ? body : nullptr;
}

void Collider::OnEnable() {
  if (navigation != NavigationRole::None) ++navigationEpoch;
  scene().System<PhysicsWorld>().AddCollider(*this);
}

void Collider::OnDisable() {
  if (navigation != NavigationRole::None) ++navigationEpoch;
  if (physicsSlot != 0) {
    if (PhysicsWorld* world = scene().FindSystem<PhysicsWorld>()) world->RemoveCollider(*this);
  }
}

void Collider::OnDestroy() {
  // OnDisable has normally run already; this covers a collider deleted while registered.
  if (physicsSlot != 0) {
    if (PhysicsWorld* world = scene().FindSystem<PhysicsWorld>()) world->RemoveCollider(*this);
  }
}

}  // namespace sweetshop
