/*
 * Moves a character's capsule through the physics world by a requested delta and writes the place
 * it reached to the transform. Each accepted move scales the capsule, passes it on with the ground
 * state of the move before, and keeps the new ground state, flags and velocity.
 */
#include "platform/CharacterMover.h"

#include "platform/Clock.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

#include <algorithm>
#include <cmath>

namespace sweetshop {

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
  // The upper bound stays at 0.0005 or more even for a zero radius, so the clamp's limits cannot
  // cross.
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
  // Taken from the distance really covered, so a character pushing against a wall reports the
  // slowed speed, not the requested one.
  velocity_ = dt > 0.0f ? moved / dt : glm::vec3(0.0f);
  return flags_;
}

}  // namespace sweetshop
