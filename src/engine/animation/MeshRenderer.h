#pragma once
// MeshRenderer: draws one primitive shape with a flat colour at its object's transform. Pure
// data: the headless build ignores it; the desktop renderer reads every one on an active
// object each frame (scene.FindObjectsOfType<MeshRenderer>()) and batches equal shapes.
//
// Shapes, in the object's local space (the object's scale multiplies `size`), centred on
// `center`:
//   Box       full extents size.x by size.y by size.z; with cornerRadius > 0 its four upright
//             edges are rounded (floor marks: a round corner is where a standing capsule
//             still touches a box volume, so the mark can show exactly where a volume acts).
//             It is drawn as overlapping parts: meant for opaque colours.
//   Cylinder  stands along local Y, height size.y, diameters size.x (along X) and size.z.
//   Sphere    an ellipsoid with diameters size.x, size.y, size.z.
//   Capsule   stands along local Y, total height size.y (caps included), diameter size.x.
//   Cone      base of diameter size.x (X) by size.z (Z) at -size.y/2, apex at +size.y/2.
//   Plane     a flat rectangle size.x by size.z in the local XZ plane facing +Y (size.y unused).

#include "engine/core/Component.h"
#include "engine/core/EnumTraits.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace sweetshop {

enum class PrimitiveType : std::int32_t {
  Box = 0,
  Cylinder = 1,
  Sphere = 2,
  Capsule = 3,
  Cone = 4,
  Plane = 5
};

template <>
struct EnumTraits<PrimitiveType> {
  static constexpr std::array<std::pair<PrimitiveType, std::string_view>, 6> kEntries{{
      {PrimitiveType::Box, "Box"},
      {PrimitiveType::Cylinder, "Cylinder"},
      {PrimitiveType::Sphere, "Sphere"},
      {PrimitiveType::Capsule, "Capsule"},
      {PrimitiveType::Cone, "Cone"},
      {PrimitiveType::Plane, "Plane"},
  }};
};

class MeshRenderer : public Component {
 public:
  PrimitiveType primitive = PrimitiveType::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  // Linear RGBA, each 0..1; alpha below 1 is drawn blended after the opaque shapes.
  glm::vec4 color{1.0f};
  bool castShadows = true;
  float cornerRadius = 0.0f;  // Box only, local units; clamped to half the smaller of x and z

  template <typename V>
  void Describe(V& v) {
    v("primitive", primitive);
    v("center", center);
    v("size", size);
    v("color", color);
    v("castShadows", castShadows);
    v("cornerRadius", cornerRadius);
  }

  // Object-to-world matrix of the unit shape: the transform, then `center`, then `size`. The
  // renderer's unit meshes span -0.5..0.5 on each axis (a unit sphere has diameter 1).
  glm::mat4 ShapeMatrix() const;
};

}  // namespace sweetshop
