/*
 * Builds each primitive shape and checks its geometry: one test covers extents, unit normals, the
 * closed flag and index range, the other the winding of the triangles. Both loop over the same
 * shape list, so a shape left out of it goes unchecked.
 */
#include "desktop/PrimitiveMesh.h"

#include <gtest/gtest.h>

namespace sweetshop::desktop {
namespace {

constexpr MeshShape kShapes[] = {MeshShape::Box, MeshShape::Cylinder, MeshShape::Sphere,
                                 MeshShape::Cone, MeshShape::Plane};

TEST(PrimitiveMesh, EveryShapeFillsTheUnitBoxExactly) {
  for (MeshShape shape : kShapes) {
    SCOPED_TRACE(std::string(MeshShapeName(shape)));
    const MeshData mesh = BuildMesh(shape);
    ASSERT_FALSE(mesh.indices.empty());
    // The bounds start inside out, so the first vertex replaces both.
    glm::vec3 lo(1e9f);
    glm::vec3 hi(-1e9f);
    for (const MeshVertex& v : mesh.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    }
    EXPECT_NEAR(lo.x, -0.5f, 1e-4f);
    EXPECT_NEAR(hi.x, 0.5f, 1e-4f);
    EXPECT_NEAR(lo.z, -0.5f, 1e-4f);
    EXPECT_NEAR(hi.z, 0.5f, 1e-4f);
    // The plane has no thickness: it lies at y = 0 and encloses nothing.
    if (shape == MeshShape::Plane) {
      EXPECT_NEAR(lo.y, 0.0f, 1e-6f);
      EXPECT_NEAR(hi.y, 0.0f, 1e-6f);
      EXPECT_FALSE(mesh.closed);
    } else {
      EXPECT_NEAR(lo.y, -0.5f, 1e-4f);
      EXPECT_NEAR(hi.y, 0.5f, 1e-4f);
      EXPECT_TRUE(mesh.closed);
    }
    for (std::uint16_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
  }
}

// Back-face culling drops every triangle that winds the wrong way, so a wrongly wound
// triangle is a hole in the drawn shape.
TEST(PrimitiveMesh, ClosedShapesWindCounterClockwiseSeenFromOutside) {
  for (MeshShape shape : kShapes) {
    SCOPED_TRACE(std::string(MeshShapeName(shape)));
    const MeshData mesh = BuildMesh(shape);
    // Written as i + 2 < size because size - 2 would wrap around on an empty unsigned count.
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const glm::vec3 a = mesh.vertices[mesh.indices[i]].position;
      const glm::vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
      const glm::vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
      const glm::vec3 face = glm::cross(b - a, c - a);
      // A triangle without area faces nowhere; its dot product would be about 0 and fail the
      // check.
      if (glm::length(face) < 1e-8f) continue;
      // The solids are convex around the origin, so a triangle's centre points outwards. The
      // plane's centres lie within the plane itself, which would give 0, so up is used instead.
      const glm::vec3 outward = shape == MeshShape::Plane ? glm::vec3(0, 1, 0) : (a + b + c) / 3.0f;
      EXPECT_GT(glm::dot(face, outward), 0.0f) << "triangle " << i / 3;
    }
  }
}

}  // namespace
}  // namespace sweetshop::desktop
