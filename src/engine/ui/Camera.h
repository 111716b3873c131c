#pragma once
// Camera: a perspective view from its object's transform.
//
// Conventions. The camera looks along its transform's forward (+Z local), with local +X to the
// right of the picture and local +Y up (Transform::LookAt builds exactly that frame). Screen
// points are pixels with the origin at the top-left and y down (Input.h), over the screen size
// of Input::SetScreenSize; the aspect ratio is width / height of that size. The depth of a
// screen point is its distance from the camera along the camera's forward axis (view depth, in
// world units), not the straight-line distance. The transform's scale is ignored.
//
// Matrices for the renderer follow OpenGL: eye space looks down -Z, clip depth -1..1. Because
// the world's forward is +Z, ViewMatrix() mirrors Z (its determinant is -1): a triangle that is
// counter-clockwise seen from outside in world space arrives clockwise in clip space, so
// meshes wound counter-clockwise about their outward normals want glFrontFace(GL_CW).

#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace sweetshop {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees; clamped to 1..179 when used
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  glm::vec4 backgroundColor{0.55f, 0.75f, 0.9f, 1.0f};

  template <typename V>
  void Describe(V& v) {
    v("fieldOfView", fieldOfView);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("backgroundColor", backgroundColor);
  }

  // The enabled camera on the first active object tagged "MainCamera" of the current scene, or
  // nullptr. Looked up on every call (cache it in a Ref where that matters).
  static Camera* main();

  float aspect() const;

  // World point -> (x, y) pixels and z = view depth. A point behind the camera has a negative
  // depth (and x, y mirrored through the centre); callers that draw it check z > 0.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // (x, y) pixels and z = view depth -> world point.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  // The ray from the near plane through the screen point (z ignored), direction unit length.
  Ray ScreenPointToRay(const glm::vec2& screen) const;

  glm::mat4 ViewMatrix() const;        // world -> GL eye space
  glm::mat4 ProjectionMatrix() const;  // GL eye -> clip, aspect from the screen size
  glm::mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

 private:
  float ClampedFieldOfView() const;
};

}  // namespace sweetshop
