/*
 * Flattens a scene into the lists a renderer draws from. Gather empties the mesh lists, copies the
 * view camera, then hands each MeshRenderer to AddRenderer between the poser's BeginFrame and
 * EndFrame. AddRenderer applies the animator's pose and breaks the primitive into scaled unit
 * shapes. Add turns one such shape into an instance, with its normal matrix, bounding sphere and
 * shadow and blending flags, and files it under its shape.
 */
#include "desktop/FrameGather.h"

#include "engine/animation/Animator.h"
#include "engine/animation/MeshRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace sweetshop::desktop {

std::size_t FrameData::InstanceCount() const {
  std::size_t n = 0;
  for (const auto& list : meshes) n += list.size();
  return n;
}

Camera* FindViewCamera(const Scene& scene) {
  Camera* found = nullptr;
  scene.ForEachGameObjectWithTag("MainCamera", [&](GameObject& object) {
    // Returning true moves on to the next tagged object; false ends the walk, so the first match
    // wins.
    if (!object.activeInHierarchy()) return true;
    for (const auto& component : object.components()) {
      auto* camera = ComponentCast<Camera>(component.get());
      if (camera != nullptr && camera->enabled() && !camera->isDestroying()) {
        found = camera;
        return false;
      }
    }
    return true;
  });
  if (found != nullptr) return found;
  scene.ForEachObjectOfType<Camera>([&](Camera& camera) {
    if (camera.enabled()) found = &camera;
    return found == nullptr;
  });
  return found;
}

void FrameGather::Gather(const Scene& scene, FrameData& out) {
  for (auto& list : out.meshes) list.clear();
  out.meshRendererCount = 0;
  out.camera = CameraView{};

  if (const Camera* camera = FindViewCamera(scene)) {
    CameraView& view = out.camera;
    view.valid = true;
    view.view = camera->ViewMatrix();
    view.projection = camera->ProjectionMatrix();
    view.position = camera->transform().position();
    view.rotation = camera->transform().rotation();
    view.forward = camera->transform().forward();
    // Keeps the angle away from 0 and 180 degrees, where the tangent of its half is zero or
    // unbounded.
    view.fieldOfView = glm::clamp(camera->fieldOfView, 1.0f, 179.0f);
    view.nearPlane = camera->nearClipPlane;
    view.farPlane = camera->farClipPlane;
    view.background = camera->backgroundColor;
  }

  poser_.BeginFrame(scene.clock().time);
  scene.ForEachObjectOfType<MeshRenderer>(
      [&](const MeshRenderer& renderer) { AddRenderer(renderer, out); });
  poser_.EndFrame();

  Widgets::CollectDrawList(scene, out.widgets);
}

void FrameGather::AddRenderer(const MeshRenderer& renderer, FrameData& out) {
  if (!renderer.enabled() || renderer.isDestroying()) return;
  const glm::vec4 color = renderer.color;
  if (!(color.a > 0.0f)) return;  // fully clear (or NaN): nothing to see

  glm::mat4 base = renderer.transform().localToWorldMatrix();
  const Animator* animator = renderer.gameObject().GetComponentInParent<Animator>();
  if (animator != nullptr && animator->isActiveAndEnabled()) {
    const glm::mat4 frame = animator->transform().localToWorldMatrix();
    const glm::mat4& pose = poser_.PoseOf(*animator);
    // The pose is expressed in the animator's own space: the inverse takes the mesh there from
    // world space, the pose moves it, and frame brings it back. Skipping an identity pose saves
    // the inverse and keeps its rounding out of base.
    if (pose != glm::mat4(1.0f)) base = frame * pose * glm::inverse(frame) * base;
  }
  // Comes before the scaling by size, so center is measured in the renderer's local units and not
  // in multiples of size.
  base = glm::translate(base, renderer.center);

  const glm::vec3 size = renderer.size;
  const bool shadow = renderer.castShadows;
  ++out.meshRendererCount;
  switch (renderer.primitive) {
    case PrimitiveType::Box: {
      // The radius stops at half the shorter side, so inner cannot go negative. Size (2, 1, 4)
      // with radius 3 gives r = 1 and inner (0, 2); Add then drops the box of zero width.
      const float r = std::min(std::max(renderer.cornerRadius, 0.0f),
                               0.5f * std::min(std::abs(size.x), std::abs(size.z)));
      // Written as a negated test so that a NaN radius also ends up as a plain box.
      if (!(r > 1e-4f)) {
        Add(MeshShape::Box, glm::scale(base, size), color, shadow, out);
        break;
      }
      // A cross of two boxes and an upright cylinder in each corner.
      const glm::vec2 inner(std::abs(size.x) - 2.0f * r, std::abs(size.z) - 2.0f * r);
      Add(MeshShape::Box, glm::scale(base, glm::vec3(inner.x, size.y, std::abs(size.z))), color,
          shadow, out);
      Add(MeshShape::Box, glm::scale(base, glm::vec3(std::abs(size.x), size.y, inner.y)), color,
          shadow, out);
      for (const glm::vec2 corner :
           {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)}) {
        // inner is the full distance between opposite cylinder centres, hence the half.
        const glm::mat4 at =
            glm::translate(base, glm::vec3(corner.x * inner.x, 0.0f, corner.y * inner.y) * 0.5f);
        Add(MeshShape::Cylinder, glm::scale(at, glm::vec3(2.0f * r, size.y, 2.0f * r)), color,
            shadow, out);
      }
      break;
    }
    case PrimitiveType::Cylinder:
      Add(MeshShape::Cylinder, glm::scale(base, size), color, shadow, out);
      break;
    case PrimitiveType::Sphere:
      Add(MeshShape::Sphere, glm::scale(base, size), color, shadow, out);
      break;
    case PrimitiveType::Cone:
      Add(MeshShape::Cone, glm::scale(base, size), color, shadow, out);
      break;
    case PrimitiveType::Plane:
      // A plane ignores size.y; the 1 keeps the matrix invertible, or Add would discard the plane.
      Add(MeshShape::Plane, glm::scale(base, glm::vec3(size.x, 1.0f, size.z)), color, shadow, out);
      break;
    case PrimitiveType::Capsule: {
      const float diameter = size.x;
      // size.y is the whole height, caps included: diameter 1 and height 3 give a body of 2 with
      // cap centres at -1 and 1. A height below the diameter gives no body, and the two spheres
      // coincide.
      const float body = std::max(size.y, diameter) - diameter;
      if (body > 1e-4f) {
        Add(MeshShape::Cylinder, glm::scale(base, glm::vec3(diameter, body, diameter)), color,
            shadow, out);
      }
      for (float end : {-0.5f, 0.5f}) {
        glm::mat4 cap = glm::translate(base, glm::vec3(0.0f, end * body, 0.0f));
        Add(MeshShape::Sphere, glm::scale(cap, glm::vec3(diameter)), color, shadow, out);
      }
      break;
    }
  }
}

void FrameGather::Add(MeshShape shape, const glm::mat4& model, const glm::vec4& color,
                      bool castsShadow, FrameData& out) {
  const glm::mat3 linear(model);
  const float det = glm::determinant(linear);
  if (!(std::abs(det) > 1e-12f)) return;  // flattened to nothing (or NaN): invisible
  // The inverse transpose keeps normals perpendicular to their surface under uneven scaling, where
  // the model matrix would tilt them.
  const glm::mat3 normal = glm::transpose(glm::inverse(linear));

  GatheredMesh mesh{};
  mesh.instance.model = model;
  mesh.instance.normal0 = normal[0];
  mesh.instance.normal1 = normal[1];
  mesh.instance.normal2 = normal[2];
  mesh.instance.color = color;
  mesh.center = glm::vec3(model[3]);
  // Half the diagonal of the scaled unit cube when the axes are perpendicular: a scale of (2, 1,
  // 2) gives 0.5 * sqrt(9) = 1.5.
  mesh.radius = 0.5f * std::sqrt(glm::dot(linear[0], linear[0]) + glm::dot(linear[1], linear[1]) +
                                 glm::dot(linear[2], linear[2]));
  // The same threshold splits both flags, so a transparent mesh casts no shadow even when its
  // renderer asks for one.
  mesh.castsShadow = castsShadow && color.a >= 0.999f;
  mesh.transparent = color.a < 0.999f;
  out.meshes[static_cast<std::size_t>(shape)].push_back(mesh);
}

}  // namespace sweetshop::desktop
