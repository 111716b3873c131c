#pragma once
// CharacterMover: moves a character by explicit displacements, colliding and sliding instead
// of passing through walls (the player's movement).
//
// The mover's own shape is an upright capsule (radius, height, center; the object's scale
// multiplies them). The centre offset turns with the object; the capsule itself stays upright. It
// collides with solid colliders that are not dynamic bodies: static colliders (walls, stations,
// other characters) and kinematic bodies. It passes through trigger volumes, dynamic bodies (goods
// on a heap) and every collider on its own object and the object's children.
//
// The capsule is only for moving. Trigger volumes see the object's Collider: give the
// character a Collider (a capsule of the same size is usual) to be reported in them. A mover
// whose object has none says so once in the log at its first move.
//
// Move() is immediate (it sets the Transform before it returns) and does no gravity: the
// caller adds a downward part to delta each frame. Colliders are seen as of the last physics
// sync (see PhysicsWorld.h).

#include "engine/core/Component.h"
#include "engine/physics/PhysicsWorld.h"

#include <glm/glm.hpp>

namespace sweetshop {

class CharacterMover : public Component {
 public:
  float radius = 0.5f;       // world units (before scale)
  float height = 2.0f;       // total, caps included; raised to 2 x radius when smaller
  glm::vec3 center{0.0f};    // capsule centre in the object's local space
  float stepOffset = 0.3f;   // ledges up to this high are walked onto; 0 = never
  float slopeLimit = 45.0f;  // degrees; steeper surfaces are walls, not ground
  float skinWidth = 0.01f;   // gap kept between the capsule and what it touches

  template <typename V>
  void Describe(V& v) {
    v("radius", radius);
    v("height", height);
    v("center", center);
    v("stepOffset", stepOffset);
    v("slopeLimit", slopeLimit);
    v("skinWidth", skinWidth);
  }

  // Moves by `delta` (world units) as far as the world allows, sliding along what it hits
  // (a few contacts per call), and returns the sides it touched. Does nothing while the
  // component is disabled or its object inactive.
  CollisionFlags Move(const glm::vec3& delta);

  // True when the last Move ended standing on ground (a surface flatter than slopeLimit
  // within a skin's width below the capsule).
  bool isGrounded() const { return grounded_; }
  CollisionFlags collisionFlags() const { return flags_; }
  // The displacement the last Move achieved, divided by the frame's delta time.
  glm::vec3 velocity() const { return velocity_; }

 private:
  bool grounded_ = false;
  bool warnedNoCollider_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
  glm::vec3 velocity_{0.0f};
};

}  // namespace sweetshop
