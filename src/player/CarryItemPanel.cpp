#include "player/CarryItemPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace sweetshop {

namespace {
// The cosine of half the largest turn left undone (about a twentieth of a degree).
constexpr float kFacingDot = 0.99999988f;
}  // namespace

Camera* CarryItemPanel::MainCamera() {
  if (!m_MainCamera) {
    if (GameObject* tagged = scene().FindWithTag("MainCamera"))
      m_MainCamera = tagged->GetComponent<Camera>();
  }
  return m_MainCamera.Get();
}

void CarryItemPanel::Awake() {
  if (!camera) camera = MainCamera();
}

void CarryItemPanel::LateUpdate() {
  const Camera* viewer = camera.Get();
  if (viewer == nullptr) return;
  const glm::quat wanted = viewer->transform().rotation();
  // A carrier walking straight under a still camera leaves the panel facing it already: most
  // frames need no turn.
  if (std::abs(glm::dot(transform().rotation(), wanted)) >= kFacingDot) return;
  transform().SetRotation(wanted);
}

}  // namespace sweetshop
