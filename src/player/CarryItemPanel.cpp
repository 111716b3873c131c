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
  if (Camera* viewer = camera.Get()) transform().SetRotation(viewer->transform().rotation());
}

}  // namespace sweetshop
