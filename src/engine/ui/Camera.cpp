#include "engine/ui/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace sweetshop {
namespace {

// Keeps divisions finite for points on the camera plane.
constexpr float kMinDepth = 1e-6f;

glm::vec2 ScreenToNdc(glm::vec2 screen) {
  return {screen.x / static_cast<float>(Screen::width()) * 2.0f - 1.0f,
          1.0f - screen.y / static_cast<float>(Screen::height()) * 2.0f};
}

}  // namespace

Camera* Camera::main() {
  Scene* scene = Scene::Current();
  if (!scene) return nullptr;
  // Asked every frame by the HUD: the last answer holds while it is alive, enabled, still the
  // main camera and in the current scene; only then is the scene searched again.
  static Ref<Camera> last;
  if (Camera* known = last.Get();
      known != nullptr && known->enabled() && &known->scene() == scene &&
      known->gameObject().activeInHierarchy() && known->gameObject().tag() == "MainCamera")
    return known;
  last = Ref<Camera>();
  for (GameObject* object : scene->FindGameObjectsWithTag("MainCamera")) {
    std::vector<Camera*> cameras;
    object->GetComponents(cameras);
    for (Camera* camera : cameras)
      if (camera->enabled()) {
        last = Ref<Camera>(camera);
        return camera;
      }
  }
  return nullptr;
}

float Camera::aspect() const {
  return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

float Camera::ClampedFieldOfView() const {
  if (!(fieldOfView >= 1.0f)) return 1.0f;  // NaN too
  return std::min(fieldOfView, 179.0f);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const Transform& t = transform();
  glm::vec3 local = glm::inverse(t.rotation()) * (world - t.position());
  float tanHalf = std::tan(glm::radians(ClampedFieldOfView()) * 0.5f);
  float depth = local.z;
  float safeDepth = std::abs(depth) < kMinDepth ? (depth < 0.0f ? -kMinDepth : kMinDepth) : depth;
  glm::vec2 ndc{local.x / (safeDepth * tanHalf * aspect()), local.y / (safeDepth * tanHalf)};
  return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(Screen::width()),
          (0.5f - ndc.y * 0.5f) * static_cast<float>(Screen::height()), depth};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  const Transform& t = transform();
  glm::vec2 ndc = ScreenToNdc(glm::vec2(screen));
  float tanHalf = std::tan(glm::radians(ClampedFieldOfView()) * 0.5f);
  glm::vec3 local{ndc.x * tanHalf * aspect() * screen.z, ndc.y * tanHalf * screen.z, screen.z};
  return t.position() + t.rotation() * local;
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  const Transform& t = transform();
  glm::vec2 ndc = ScreenToNdc(screen);
  float tanHalf = std::tan(glm::radians(ClampedFieldOfView()) * 0.5f);
  glm::vec3 local{ndc.x * tanHalf * aspect(), ndc.y * tanHalf, 1.0f};
  glm::quat rotation = t.rotation();
  float nearPlane = nearClipPlane > 0.0f ? nearClipPlane : 0.0f;
  return Ray{t.position() + rotation * (local * nearPlane), glm::normalize(rotation * local)};
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  glm::mat4 cameraToWorld =
      glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  // Our camera looks along +Z; GL's eye looks along -Z.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix() const {
  // Degenerate planes from scene data would give an infinite or inverted depth range.
  // (Written so that NaN takes the fallback too.)
  float nearPlane = nearClipPlane >= 1e-4f ? nearClipPlane : 1e-4f;
  float farPlane = farClipPlane >= nearPlane + 1e-3f ? farClipPlane : nearPlane + 1e-3f;
  return glm::perspectiveRH_NO(glm::radians(ClampedFieldOfView()), aspect(), nearPlane, farPlane);
}

}  // namespace sweetshop
