/*
 * Passes the component's calls on to the scene's NavigationWorld under the slot index it got on
 * enabling. A slot of -1 means the agent is not registered: commands then do nothing and queries
 * give neutral values. The slot test also guards world_, which is null until the first OnEnable
 * and keeps its value after OnDisable.
 */
#include "engine/navigation/NavMeshAgent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavigationWorld.h"

namespace sweetshop {

void NavMeshAgent::OnEnable() {
  world_ = &scene().System<NavigationWorld>();
  slot_ = world_->AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
  if (world_ && slot_ >= 0) world_->RemoveAgent(slot_);
  slot_ = -1;
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
  if (slot_ < 0) {
    Log::Warning(
        "navigation: SetDestination on '{}' is ignored: the agent is not enabled on an active "
        "object",
        gameObject().Path());
    return false;
  }
  return world_->SetDestination(slot_, target);
}

void NavMeshAgent::ResetPath() {
  if (slot_ >= 0) world_->ResetPath(slot_);
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
  if (slot_ < 0) return false;
  return world_->Warp(slot_, position);
}

bool NavMeshAgent::hasPath() const {
  return slot_ >= 0 && world_->HasPath(slot_);
}
float NavMeshAgent::remainingDistance() const {
  return slot_ >= 0 ? world_->RemainingDistance(slot_) : 0.0f;
}
bool NavMeshAgent::isPathPartial() const {
  return slot_ >= 0 && world_->IsPathPartial(slot_);
}
bool NavMeshAgent::isOnNavMesh() const {
  return slot_ >= 0 && world_->IsOnNavMesh(slot_);
}
glm::vec3 NavMeshAgent::velocity() const {
  return slot_ >= 0 ? world_->Velocity(slot_) : glm::vec3(0.0f);
}
glm::vec3 NavMeshAgent::destination() const {
  // Without a slot the agent's own position stands in, so a distance measured to the destination
  // comes out as zero.
  return slot_ >= 0 ? world_->Destination(slot_) : transform().position();
}

}  // namespace sweetshop
