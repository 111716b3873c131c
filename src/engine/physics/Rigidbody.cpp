/*
 * Routes velocity, force and sleep requests to the scene's PhysicsWorld or into the body's own
 * fields. While physicsSlot is 0 the stored fields serve both getters and setters, so a velocity
 * set early reads back unchanged. Continuous forces are summed in pendingForce, and enabling,
 * disabling and destroying all report through BodyChanged.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace sweetshop {
namespace {

// Null covers both a body without a record and a scene without a PhysicsWorld, so callers need one
// test.
PhysicsWorld* WorldOf(const Rigidbody& body) {
  return body.physicsSlot != 0 ? body.scene().FindSystem<PhysicsWorld>() : nullptr;
}

}  // namespace

glm::vec3 Rigidbody::velocity() const {
  const PhysicsWorld* world = WorldOf(*this);
  return world ? world->BodyVelocity(*this, false) : storedVelocity;
}

void Rigidbody::SetVelocity(const glm::vec3& value) {
  if (PhysicsWorld* world = WorldOf(*this)) {
    world->SetBodyVelocity(*this, value, false);
  } else {
    storedVelocity = value;
  }
}

glm::vec3 Rigidbody::angularVelocity() const {
  const PhysicsWorld* world = WorldOf(*this);
  return world ? world->BodyVelocity(*this, true) : storedAngularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& value) {
  if (PhysicsWorld* world = WorldOf(*this)) {
    world->SetBodyVelocity(*this, value, true);
  } else {
    storedAngularVelocity = value;
  }
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force:
      pendingForce += force;
      return;
    case ForceMode::Acceleration:
      // Mass is read at the step, so an acceleration is kept as the force that gives it.
      pendingForce += force * (mass > 0.0f ? mass : 1.0f);
      return;
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
      // With mass 2, an impulse of 6 gives a change of 3; a mass of zero or less counts as 1,
      // which avoids dividing by zero.
      const glm::vec3 change =
          mode == ForceMode::Impulse ? force / (mass > 0.0f ? mass : 1.0f) : force;
      PhysicsWorld* world = WorldOf(*this);
      if (world && !isKinematic) {
        world->SetBodyVelocity(*this, world->BodyVelocity(*this, false) + change, false);
      } else {
        pendingVelocityChange += change;
      }
      return;
    }
  }
}

bool Rigidbody::IsSleeping() const {
  const PhysicsWorld* world = WorldOf(*this);
  return world && world->BodySleeping(*this);
}

void Rigidbody::WakeUp() {
  if (PhysicsWorld* world = WorldOf(*this)) world->WakeBody(*this);
}

void Rigidbody::OnEnable() {
  // Looks the world up directly: WorldOf returns null while physicsSlot is 0, so a new body would
  // go unreported.
  if (PhysicsWorld* world = scene().FindSystem<PhysicsWorld>()) world->BodyChanged(*this);
}

void Rigidbody::OnDisable() {
  if (PhysicsWorld* world = scene().FindSystem<PhysicsWorld>()) world->BodyChanged(*this);
}

void Rigidbody::OnDestroy() {
  if (PhysicsWorld* world = scene().FindSystem<PhysicsWorld>()) world->BodyChanged(*this);
}

}  // namespace sweetshop
