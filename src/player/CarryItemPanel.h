#pragma once
// CarryItemPanel: a world-space panel (icons of wished or carried goods, counters) that takes
// the camera's rotation every frame so it always faces the viewer. It copies the rotation,
// not a look-at toward the camera's position, so every panel on screen is parallel.

#include "engine/core/Component.h"
#include "engine/ui/Camera.h"

#include <glm/gtc/quaternion.hpp>

namespace sweetshop {

class CarryItemPanel : public Component {
 public:
  Ref<Camera> camera;        // scene-set, else the main camera found at creation
  Ref<Camera> m_MainCamera;  // cache of the main camera once found

  template <typename V>
  void Describe(V& v) {
    v("camera", camera);
  }

  // The cached main camera; when the cache is empty, the camera on the object tagged
  // "MainCamera" (cached), or nullptr when there is none.
  Camera* MainCamera();

  void Awake() override;
  void LateUpdate() override;

 private:
  // The rotations the panel was last turned for: the camera's, its carrier's, and the local one
  // that resulted.
  bool faced_ = false;
  glm::quat facedCamera_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat facedCarrier_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat facedLocal_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace sweetshop
