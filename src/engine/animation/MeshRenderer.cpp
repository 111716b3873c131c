#include "engine/animation/MeshRenderer.h"

#include "engine/core/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

namespace sweetshop {

glm::mat4 MeshRenderer::ShapeMatrix() const {
  glm::mat4 m = transform().localToWorldMatrix();
  m = glm::translate(m, center);
  glm::vec3 s = size;
  if (primitive == PrimitiveType::Plane) s.y = 1.0f;  // a plane has no thickness to scale
  return glm::scale(m, s);
}

}  // namespace sweetshop
