#pragma once
// Rigidbody: makes the Collider on its object a moving body.
//
// Dynamic (isKinematic false): gravity, contacts and forces move it; each physics step writes
// its placement back into the Transform. Kinematic: it follows its Transform (moved by game
// code, tweens or a parent) and pushes dynamic bodies without being pushed.
// The body's shape is the first enabled Collider of the same object; further colliders there
// stay static colliders that follow the Transform. Without any Collider it does nothing.
// A disabled Rigidbody leaves its collider static.
//
// The fields may be written at any time; the next physics step applies them (mass, gravity,
// kinematic flag, damping). Units: mass in kilograms, world units and seconds.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace sweetshop {

enum class ForceMode : std::int32_t {
  Force = 0,           // newtons, acting for the next physics step: dv = F / mass x step
  Impulse = 1,         // newton seconds, at once: dv = J / mass
  Acceleration = 2,    // units/s^2 for the next physics step, mass ignored: dv = a x step
  VelocityChange = 3,  // units/s, at once, mass ignored
  // "At once" means before AddForce returns when the dynamic body exists, else at the next step.
};

class Rigidbody : public Component {
 public:
  static constexpr int kExecutionOrder = -999;  // right after colliders

  float mass = 1.0f;          // > 0; a bad value is logged and 1 is used
  float drag = 0.0f;          // fraction of linear velocity lost per second, 0..1
  float angularDrag = 0.05f;  // the same for spin
  bool useGravity = true;
  bool isKinematic = false;

  template <typename V>
  void Describe(V& v) {
    v("mass", mass);
    v("drag", drag);
    v("angularDrag", angularDrag);
    v("useGravity", useGravity);
    v("isKinematic", isKinematic);
  }

  // World units per second. Before the body exists (no collider enabled yet) the value set is
  // kept and given to the body when it is made.
  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  glm::vec3 angularVelocity() const;  // radians per second about world axes
  void SetAngularVelocity(const glm::vec3& velocity);

  // A one-off push of a dynamic body (see ForceMode); calls add up. A push still pending when
  // a step finds the body kinematic (or without a collider) is dropped.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);

  // A body at rest for a while sleeps (costs nothing) until something touches or moves it.
  bool IsSleeping() const;
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Internal, kept by the physics world.
  std::uint32_t physicsSlot = 0;          // the record of the collider it drives; 0 = none
  glm::vec3 pendingForce{0.0f};           // newtons for the next step
  glm::vec3 pendingVelocityChange{0.0f};  // units/s at the next step
  glm::vec3 storedVelocity{0.0f};         // while there is no body
  glm::vec3 storedAngularVelocity{0.0f};
};

}  // namespace sweetshop
