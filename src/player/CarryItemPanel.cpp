#include "player/CarryItemPanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"

namespace sweetshop {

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
  Transform& t = transform();
  const glm::quat wanted = viewer->transform().rotation();
  const glm::quat carried = t.parent() != nullptr ? t.parent()->rotation() : glm::quat(1, 0, 0, 0);
  // A carrier walking straight under a still camera leaves the panel as it was set: most frames
  // nothing turned (and the panel's own world placement need not be worked out to see it).
  if (faced_ && wanted == facedCamera_ && carried == facedCarrier_ &&
      t.localRotation() == facedLocal_)
    return;
  t.SetRotation(wanted);
  faced_ = true;
  facedCamera_ = wanted;
  facedCarrier_ = carried;
  facedLocal_ = t.localRotation();
}

}  // namespace sweetshop
