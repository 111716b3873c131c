/*
 * Generates the vertices and indices of the unit shapes. BuildMesh picks the segment counts and
 * hands one Builder to the shape's function, which adds vertices, gets their indices back and
 * joins them into triangles. Winding is settled in one place, Builder::Triangle, from the vertex
 * normals, so shape functions may list corners in either direction but must supply outward
 * normals. Vertices are shared only where the normal is the same on both sides; hard edges get
 * their own copies.
 */
#include "desktop/PrimitiveMesh.h"

#include <glm/gtc/constants.hpp>

#include <cassert>
#include <cmath>

namespace sweetshop::desktop {

namespace {

// Segment counts: round enough at the sizes the shop shows (smooth normals hide the facets),
// few vertices for software GL, whose vertex stage runs on the submitting thread.
struct Segments {
  int round;  // around the axis
  int rings;  // pole to pole (spheres)
};
// A full sphere has 11 rows of 16 vertices, 176 in all; a coarse one has 7 rows of 10, so 70.
constexpr Segments kFull{16, 10};
constexpr Segments kCoarse{10, 6};

// Appends to a mesh it does not own, so the mesh must outlive it. Indices count from the mesh's
// first vertex.
class Builder {
 public:
  Builder(MeshData& mesh, Segments counts) : segments(counts), mesh_(mesh) {}
  const Segments segments;

  std::uint16_t Vertex(const glm::vec3& position, const glm::vec3& normal) {
    // Indices are 16 bits wide, so a mesh with more vertices would wrap around and join the wrong
    // points.
    assert(mesh_.vertices.size() < 65535);
    mesh_.vertices.push_back({position, glm::normalize(normal)});
    return static_cast<std::uint16_t>(mesh_.vertices.size() - 1);
  }
  // Adds the triangle wound so that it faces the way its vertices' normals point.
  void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const glm::vec3& pa = mesh_.vertices[a].position;
    const glm::vec3& pb = mesh_.vertices[b].position;
    const glm::vec3& pc = mesh_.vertices[c].position;
    glm::vec3 face = glm::cross(pb - pa, pc - pa);
    glm::vec3 normal =
        mesh_.vertices[a].normal + mesh_.vertices[b].normal + mesh_.vertices[c].normal;
    // A negative dot product means the corners run clockwise seen from outside, and swapping two
    // reverses them. Both discs list centre, previous, next, whose cross product points down: the
    // upper disc is swapped, the lower one kept.
    if (glm::dot(face, normal) < 0.0f) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }
  // Corners must follow the outline, in either direction, because the quad is split along the
  // diagonal from a to c.
  void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

 private:
  MeshData& mesh_;
};

void BuildBox(Builder& b) {
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    // Each face gets four vertices of its own, so its normal stays flat up to the edges: 24
    // vertices and 36 indices for the box.
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 n = axes[axis] * sign;
      glm::vec3 u = axes[(axis + 1) % 3] * 0.5f;
      glm::vec3 v = axes[(axis + 2) % 3] * 0.5f;
      glm::vec3 c = n * 0.5f;
      b.Quad(b.Vertex(c - u - v, n), b.Vertex(c + u - v, n), b.Vertex(c + u + v, n),
             b.Vertex(c - u + v, n));
    }
  }
}

// Point i of a circle around Y, starting at +X and turning towards +Z. With radius 1 and y 0 it
// doubles as an outward side normal.
glm::vec3 Ring(const Builder& b, int i, float radius, float y) {
  float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(b.segments.round);
  return {radius * std::cos(a), y, radius * std::sin(a)};
}

void BuildDisc(Builder& b, float y, float sign) {
  glm::vec3 n(0, sign, 0);
  std::uint16_t centre = b.Vertex({0, y, 0}, n);
  std::uint16_t first = b.Vertex(Ring(b, 0, 0.5f, y), n);
  std::uint16_t previous = first;
  for (int i = 1; i <= b.segments.round; ++i) {
    // The last step reuses the first rim vertex rather than computing a full turn, so rounding
    // cannot leave a gap.
    std::uint16_t next = i == b.segments.round ? first : b.Vertex(Ring(b, i, 0.5f, y), n);
    b.Triangle(centre, previous, next);
    previous = next;
  }
}

void BuildCylinder(Builder& b) {
  std::uint16_t first[2] = {0, 0};
  std::uint16_t previous[2] = {0, 0};
  // Runs one step past the last segment: step 0 only stores its pair, and the final step joins
  // back to it. Element 0 is the bottom edge, 1 the top.
  for (int i = 0; i <= b.segments.round; ++i) {
    std::uint16_t current[2];
    if (i == b.segments.round) {
      current[0] = first[0];
      current[1] = first[1];
    } else {
      glm::vec3 n = Ring(b, i, 1.0f, 0.0f);
      current[0] = b.Vertex(Ring(b, i, 0.5f, -0.5f), n);
      current[1] = b.Vertex(Ring(b, i, 0.5f, 0.5f), n);
    }
    if (i == 0) {
      first[0] = current[0];
      first[1] = current[1];
    } else {
      b.Quad(previous[0], current[0], current[1], previous[1]);
    }
    previous[0] = current[0];
    previous[1] = current[1];
  }
  BuildDisc(b, 0.5f, 1.0f);
  BuildDisc(b, -0.5f, -1.0f);
}

void BuildSphere(Builder& b) {
  std::vector<std::uint16_t> grid;
  for (int ring = 0; ring <= b.segments.rings; ++ring) {
    float polar =
        glm::pi<float>() * static_cast<float>(ring) / static_cast<float>(b.segments.rings);
    for (int i = 0; i < b.segments.round; ++i) {
      float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(b.segments.round);
      glm::vec3 n(std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a));
      grid.push_back(b.Vertex(n * 0.5f, n));
    }
  }
  const int round = b.segments.round;
  // The modulo closes the seam: column 16 of a full sphere is column 0 again.
  auto at = [&](int ring, int i) {
    return grid[static_cast<std::size_t>(ring) * static_cast<std::size_t>(round) +
                static_cast<std::size_t>(i % round)];
  };
  for (int ring = 0; ring < b.segments.rings; ++ring) {
    for (int i = 0; i < b.segments.round; ++i) {
      // All vertices of a pole row lie on one point, so a quad there would contain a triangle
      // without area. The first and last bands therefore add one triangle per segment.
      if (ring == 0) {
        b.Triangle(at(0, i), at(1, i), at(1, i + 1));
      } else if (ring == b.segments.rings - 1) {
        b.Triangle(at(ring, i), at(ring + 1, i), at(ring, i + 1));
      } else {
        b.Quad(at(ring, i), at(ring + 1, i), at(ring + 1, i + 1), at(ring, i + 1));
      }
    }
  }
}

void BuildCone(Builder& b) {
  // Side normals lean up by the slope: radius 0.5 over height 1.
  for (int i = 0; i < b.segments.round; ++i) {
    // The y of 0.5 is the lean: (1, 0.5) is at right angles to the slope, which goes 0.5 out and 1
    // down, as 0.5 - 0.5 = 0. Vertex brings it to unit length.
    glm::vec3 n0 = Ring(b, i, 1.0f, 0.5f);
    glm::vec3 n1 = Ring(b, i + 1, 1.0f, 0.5f);
    float aMid = glm::two_pi<float>() * (static_cast<float>(i) + 0.5f) /
                 static_cast<float>(b.segments.round);
    glm::vec3 apexNormal(std::cos(aMid), 0.5f, std::sin(aMid));
    // One shared apex could not hold a normal for every side, so each side has its own, pointing
    // along the middle of that side.
    std::uint16_t apex = b.Vertex({0, 0.5f, 0}, apexNormal);
    std::uint16_t v0 = b.Vertex(Ring(b, i, 0.5f, -0.5f), n0);
    std::uint16_t v1 = b.Vertex(Ring(b, i + 1, 0.5f, -0.5f), n1);
    b.Triangle(apex, v0, v1);
  }
  BuildDisc(b, -0.5f, -1.0f);
}

void BuildPlane(Builder& b) {
  glm::vec3 n(0, 1, 0);
  b.Quad(b.Vertex({-0.5f, 0, -0.5f}, n), b.Vertex({0.5f, 0, -0.5f}, n),
         b.Vertex({0.5f, 0, 0.5f}, n), b.Vertex({-0.5f, 0, 0.5f}, n));
}

}  // namespace

std::string_view MeshShapeName(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box:
      return "Box";
    case MeshShape::Cylinder:
      return "Cylinder";
    case MeshShape::Sphere:
      return "Sphere";
    case MeshShape::Cone:
      return "Cone";
    case MeshShape::Plane:
      return "Plane";
  }
  return "?";
}

MeshData BuildMesh(MeshShape shape, MeshDetail detail) {
  MeshData mesh;
  // The detail changes only the round shapes; box and plane ignore the segment counts and come out
  // the same.
  Builder b(mesh, detail == MeshDetail::Full ? kFull : kCoarse);
  switch (shape) {
    case MeshShape::Box:
      BuildBox(b);
      break;
    case MeshShape::Cylinder:
      BuildCylinder(b);
      break;
    case MeshShape::Sphere:
      BuildSphere(b);
      break;
    case MeshShape::Cone:
      BuildCone(b);
      break;
    case MeshShape::Plane:
      BuildPlane(b);
      mesh.closed = false;
      break;
  }
  return mesh;
}

}  // namespace sweetshop::desktop
