#pragma once
// CameraFollow: the camera trails `camTarget` at a fixed offset with critically damped
// smoothing, so it lags behind quick turns and settles without overshoot. Runs in the late
// phase, after everything that moves the player this frame.
//
// Goal = target + (offset.x, height + offset.y, offset.z - distance), in world units.
// Without a target the camera stays where it is.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Camera.h"

#include <glm/glm.hpp>

namespace sweetshop {

class CameraFollow : public Component {
 public:
  float distance = 10.0f;   // behind the target along world -z
  float height = 10.0f;     // above the target
  float smoothness = 0.2f;  // smoothing time, seconds of game time
  Ref<GameObject> camTarget;
  glm::vec3 offset{0.0f};
  glm::vec3 velocity{0.0f};  // the smoothing's velocity, carried from frame to frame

  template <typename V>
  void Describe(V& v) {
    v("distance", distance);
    v("height", height);
    v("smoothness", smoothness);
    v("camTarget", camTarget);
    v("offset", offset);
  }

  glm::vec3 Goal() const;
  // Critically damped step of `current` toward `goal` over `dt` seconds with smoothing time
  // `smoothTime` (at least 0.0001) and no speed limit; `velocity` carries over between calls.
  // Never passes the goal: a step that would is cut to it and the velocity cleared.
  static glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& goal, glm::vec3& velocity,
                              float smoothTime, float dt);

  void Awake() override;
  void LateUpdate() override;

 private:
  Ref<Camera> camera_;  // the camera of this object, taken at creation
};

}  // namespace sweetshop
