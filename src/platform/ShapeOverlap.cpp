// Overlap tests for trigger pairs (see PhysicsInternal.h).

#include "platform/PhysicsInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <cmath>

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

bool ConvexShapesMeet(const btConvexShape& a, const btTransform& placeA, const btConvexShape& b,
                      const btTransform& placeB) {
  btGjkEpaSolver2::sResults result;
  const btVector3 guess = placeB.getOrigin() - placeA.getOrigin();
  // Distance measures the shapes' cores; the margins (sphere and capsule radii) lie around them.
  if (btGjkEpaSolver2::Distance(&a, placeA, &b, placeB, guess, result))
    return result.distance <= a.getMargin() + b.getMargin();
  return true;  // the cores overlap (or could not be told apart, which only happens touching)
}

}  // namespace sweetshop
