#pragma once
// Unit meshes of the drawable primitives, generated on the CPU once.
//
// Every shape fits the box [-0.5, 0.5] on each axis, centred on the origin, with Y as its
// axis (cylinder, cone) or normal (plane); a renderer scales it by the MeshRenderer's size.
// Capsules are not a mesh of their own: a capsule of diameter d and height h is drawn as a
// cylinder of height h - d and two spheres of diameter d, so that non-uniform sizes keep
// round ends. Triangles wind counter-clockwise seen from outside.

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sweetshop::desktop {

enum class MeshShape : std::uint8_t { Box, Cylinder, Sphere, Cone, Plane };
inline constexpr std::size_t kMeshShapeCount = 5;
std::string_view MeshShapeName(MeshShape shape);

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
  bool closed = true;  // false for the plane: seen from both sides, never back-face culled
};

// Coarse meshes have fewer segments: for the shadow map, where only the outline counts.
enum class MeshDetail : std::uint8_t { Full, Coarse };

MeshData BuildMesh(MeshShape shape, MeshDetail detail = MeshDetail::Full);

}  // namespace sweetshop::desktop
