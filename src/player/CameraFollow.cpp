#include "player/CameraFollow.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Camera.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace sweetshop {

void CameraFollow::Awake() {
  camera_ = GetComponent<Camera>();
}

glm::vec3 CameraFollow::Goal() const {
  const glm::vec3 t = camTarget ? camTarget->transform().position() : transform().position();
  return glm::vec3(t.x + offset.x, t.y + height + offset.y, t.z - distance + offset.z);
}

glm::vec3 CameraFollow::SmoothDamp(const glm::vec3& current, const glm::vec3& goal,
                                   glm::vec3& velocity, float smoothTime, float dt) {
  const float s = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / s;
  const float x = omega * dt;
  // A rational fit of exp(-x), exact enough for the frame times a game sees.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const glm::vec3 change = current - goal;
  const glm::vec3 temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  glm::vec3 result = goal + (change + temp) * e;
  if (glm::dot(goal - current, result - goal) > 0.0f) {
    result = goal;
    velocity = glm::vec3(0.0f);
  }
  return result;
}

void CameraFollow::LateUpdate() {
  if (!camTarget) return;
  transform().SetPosition(
      SmoothDamp(transform().position(), Goal(), velocity, smoothness, Time::deltaTime()));
}

}  // namespace sweetshop
