// Overlap tests for trigger pairs (see PhysicsInternal.h).

#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sweetshop {

// The separating-axis test over both boxes' face normals and the nine edge-pair directions.
bool BoxesMeet(const btVector3& ha, const btTransform& ta, const btVector3& hb,
               const btTransform& tb) {
  const btMatrix3x3& ra = ta.getBasis();
  const btMatrix3x3& rb = tb.getBasis();
  const btVector3 d = tb.getOrigin() - ta.getOrigin();
  // rot[i][j]: axis i of A against axis j of B; the epsilon keeps near-parallel edge pairs
  // from producing a zero cross product that would separate touching boxes.
  constexpr btScalar kEpsilon = 1e-6f;
  btScalar rot[3][3];
  btScalar absRot[3][3];
  btScalar t[3];
  for (int i = 0; i < 3; ++i) {
    const btVector3 ai = ra.getColumn(i);
    t[i] = ai.dot(d);
    for (int j = 0; j < 3; ++j) {
      rot[i][j] = ai.dot(rb.getColumn(j));
      absRot[i][j] = std::abs(rot[i][j]) + kEpsilon;
    }
  }
  for (int i = 0; i < 3; ++i) {
    const btScalar rbProj = hb[0] * absRot[i][0] + hb[1] * absRot[i][1] + hb[2] * absRot[i][2];
    if (std::abs(t[i]) > ha[i] + rbProj) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar raProj = ha[0] * absRot[0][j] + ha[1] * absRot[1][j] + ha[2] * absRot[2][j];
    const btScalar tj = t[0] * rot[0][j] + t[1] * rot[1][j] + t[2] * rot[2][j];
    if (std::abs(tj) > raProj + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const btScalar raProj = ha[i1] * absRot[i2][j] + ha[i2] * absRot[i1][j];
      const btScalar rbProj = hb[j1] * absRot[i][j2] + hb[j2] * absRot[i][j1];
      const btScalar tij = t[i2] * rot[i1][j] - t[i1] * rot[i2][j];
      if (std::abs(tij) > raProj + rbProj) return false;
    }
  }
  return true;
}

namespace {

enum class Quick : std::uint8_t { Meet, Apart, Unsure };

// A sphere or capsule is a point or segment core (ends `p0`, `p1`) with a radius around it.
// Against a box without margin most answers are plain: a core end inside the box meets it; a
// core beyond one of the box's faces by more than the radius misses it. Only what is near an
// edge or a corner needs the distance query.
Quick RoundAgainstBox(const btVector3& p0, const btVector3& p1, btScalar radius,
                      const btBoxShape& box, const btTransform& placeBox) {
  const btTransform toBox = placeBox.inverse();
  const btVector3 a = toBox(p0);
  const btVector3 b = toBox(p1);
  const btVector3& h = box.getHalfExtentsWithMargin();
  auto inside = [&h](const btVector3& p) {
    return std::abs(p.x()) <= h.x() && std::abs(p.y()) <= h.y() && std::abs(p.z()) <= h.z();
  };
  if (inside(a) || inside(b)) return Quick::Meet;
  for (int i = 0; i < 3; ++i) {
    if (std::min(a[i], b[i]) > h[i] + radius || std::max(a[i], b[i]) < -h[i] - radius)
      return Quick::Apart;
  }
  // A core along one of the box's axes (a sphere, or an upright capsule in a box turned about
  // the vertical, the usual character in a station's volume): the nearest points of core and
  // box are found axis by axis, exactly.
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    if (a[u] != b[u] || a[v] != b[v]) continue;
    const btScalar along = std::max(
        {btScalar(0), std::min(a[axis], b[axis]) - h[axis], -h[axis] - std::max(a[axis], b[axis])});
    const btScalar acrossU = std::max(btScalar(0), std::abs(a[u]) - h[u]);
    const btScalar acrossV = std::max(btScalar(0), std::abs(a[v]) - h[v]);
    const btScalar gap2 = along * along + acrossU * acrossU + acrossV * acrossV;
    return gap2 <= radius * radius ? Quick::Meet : Quick::Apart;
  }
  return Quick::Unsure;
}

// The core of a sphere or an upright capsule, placed; false for other shapes.
bool RoundCore(const btConvexShape& shape, const btTransform& place, btVector3& p0, btVector3& p1,
               btScalar& radius) {
  if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    p0 = p1 = place.getOrigin();
    radius = static_cast<const btSphereShape&>(shape).getRadius();
    return true;
  }
  if (shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
    const auto& capsule = static_cast<const btCapsuleShape&>(shape);
    btVector3 half(0, 0, 0);
    half[capsule.getUpAxis()] = capsule.getHalfHeight();
    p0 = place(half);
    p1 = place(-half);
    radius = capsule.getRadius();
    return true;
  }
  return false;
}

// Squared distance from `p` to the segment from `a` to `b`.
btScalar PointSegmentDistance2(const btVector3& p, const btVector3& a, const btVector3& b) {
  const btVector3 d = b - a;
  const btScalar length2 = d.length2();
  const btScalar t =
      length2 > 0 ? std::clamp((p - a).dot(d) / length2, btScalar(0), btScalar(1)) : btScalar(0);
  return (a + d * t - p).length2();
}

// Two round shapes meet where their cores come within the sum of their radii. The distance is
// plain when one core is a point, or when both run along the same axis (two upright capsules);
// other pairs need the distance query.
Quick RoundAgainstRound(const btVector3& p0, const btVector3& p1, btScalar r, const btVector3& q0,
                        const btVector3& q1, btScalar s) {
  const btScalar reach2 = (r + s) * (r + s);
  if (q0 == q1) return PointSegmentDistance2(q0, p0, p1) <= reach2 ? Quick::Meet : Quick::Apart;
  if (p0 == p1) return PointSegmentDistance2(p0, q0, q1) <= reach2 ? Quick::Meet : Quick::Apart;
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    if (p0[u] != p1[u] || p0[v] != p1[v] || q0[u] != q1[u] || q0[v] != q1[v]) continue;
    const btScalar along =
        std::max({btScalar(0), std::min(q0[axis], q1[axis]) - std::max(p0[axis], p1[axis]),
                  std::min(p0[axis], p1[axis]) - std::max(q0[axis], q1[axis])});
    const btScalar acrossU = q0[u] - p0[u];
    const btScalar acrossV = q0[v] - p0[v];
    const btScalar gap2 = along * along + acrossU * acrossU + acrossV * acrossV;
    return gap2 <= reach2 ? Quick::Meet : Quick::Apart;
  }
  return Quick::Unsure;
}

Quick QuickTest(const btConvexShape& round, const btTransform& placeRound,
                const btConvexShape& other, const btTransform& placeOther) {
  btVector3 p0;
  btVector3 p1;
  btScalar radius = 0;
  if (other.getShapeType() == BOX_SHAPE_PROXYTYPE) {
    if (other.getMargin() != 0.0f || !RoundCore(round, placeRound, p0, p1, radius))
      return Quick::Unsure;
    return RoundAgainstBox(p0, p1, radius, static_cast<const btBoxShape&>(other), placeOther);
  }
  btVector3 q0;
  btVector3 q1;
  btScalar otherRadius = 0;
  if (!RoundCore(round, placeRound, p0, p1, radius) ||
      !RoundCore(other, placeOther, q0, q1, otherRadius))
    return Quick::Unsure;
  return RoundAgainstRound(p0, p1, radius, q0, q1, otherRadius);
}

}  // namespace

bool ConvexShapesMeet(const btConvexShape& a, const btTransform& placeA, const btConvexShape& b,
                      const btTransform& placeB) {
  Quick quick = QuickTest(a, placeA, b, placeB);
  if (quick == Quick::Unsure) quick = QuickTest(b, placeB, a, placeA);
  if (quick != Quick::Unsure) return quick == Quick::Meet;
  btGjkEpaSolver2::sResults result;
  const btVector3 guess = placeB.getOrigin() - placeA.getOrigin();
  // Distance measures the shapes' cores; the margins (sphere and capsule radii) lie around them.
  if (btGjkEpaSolver2::Distance(&a, placeA, &b, placeB, guess, result))
    return result.distance <= a.getMargin() + b.getMargin();
  return true;  // the cores overlap (or could not be told apart, which only happens touching)
}

}  // namespace sweetshop
