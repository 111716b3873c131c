// The overlap tests trigger pairs are measured with: the exact box test against Bullet's
// distance query on random placements, and the boundary cases the game lives on (a capsule
// standing on a floor, goods touching face to face, boxes crossing edge to edge).

#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace sweetshop {
namespace {

btTransform Place(const btVector3& at, const btQuaternion& turn = btQuaternion::getIdentity()) {
  return btTransform(turn, at);
}
btQuaternion Turn(const btVector3& axis, float degrees) {
  return btQuaternion(axis, btRadians(degrees));
}

// A box measured exactly: Bullet's box keeps its margin inside its extents and rounds its
// corners by it.
struct ExactBox {
  explicit ExactBox(const btVector3& half) : shape(half) { shape.setMargin(0.0f); }
  btBoxShape shape;
};

// Sizes, offsets and turns for the random comparisons, from a fixed seed.
struct RandomPlacements {
  explicit RandomPlacements(unsigned seed) : engine(seed) {}
  float Size() { return std::uniform_real_distribution<float>(0.05f, 2.0f)(engine); }
  btVector3 Offset() {
    std::uniform_real_distribution<float> offset(-2.5f, 2.5f);
    return btVector3(offset(engine), offset(engine), offset(engine));
  }
  btQuaternion Turn() {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    btVector3 axis(unit(engine), unit(engine), unit(engine));
    if (axis.length2() < 1e-4f) axis = btVector3(0, 1, 0);
    return sweetshop::Turn(axis.normalized(),
                           std::uniform_real_distribution<float>(0, 360)(engine));
  }
  std::mt19937 engine;
};

TEST(BoxesMeet, BoundaryCasesOfFacesAndEdges) {
  const btVector3 cube(0.5f, 0.5f, 0.5f);
  const float diagonal = std::sqrt(2.0f);  // two cubes turned 45 degrees reach this far
  struct Case {
    const char* name;
    btTransform a;
    btTransform b;
    bool meet;
  };
  const std::vector<Case> cases = {
      {"faces touching", Place({0, 0, 0}), Place({1.0f, 0, 0}), true},
      {"faces a hair apart", Place({0, 0, 0}), Place({1.001f, 0, 0}), false},
      {"one inside the other", Place({0, 0, 0}), Place({0.1f, 0.2f, 0}), true},
      {"corners apart on the diagonal", Place({0, 0, 0}), Place({1.01f, 1.01f, 1.01f}), false},
      // Crossed edges (along Z at the top of A, along X at the bottom of B): only the
      // edge-pair axis Z x X separates them, no face normal does.
      {"crossed edges apart", Place({0, 0, 0}, Turn({0, 0, 1}, 45)),
       Place({0, diagonal + 0.01f, 0}, Turn({1, 0, 0}, 45)), false},
      {"crossed edges pressed together", Place({0, 0, 0}, Turn({0, 0, 1}, 45)),
       Place({0, diagonal - 0.01f, 0}, Turn({1, 0, 0}, 45)), true},
      {"parallel turned boxes side by side", Place({0, 0, 0}, Turn({0, 1, 0}, 30)),
       Place(btVector3(1.0f, 0, 0).rotate({0, 1, 0}, btRadians(30)) * 1.001f, Turn({0, 1, 0}, 30)),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxesMeet(cube, c.a, cube, c.b), c.meet) << c.name;
    EXPECT_EQ(BoxesMeet(cube, c.b, cube, c.a), c.meet) << c.name << " (swapped)";
  }
}

// Two independent methods (separating axes, Bullet's GJK) must agree wherever the answer is
// not within a hair of the boundary.
TEST(BoxesMeet, AgreesWithTheDistanceQueryOnRandomPlacements) {
  RandomPlacements random(20261223);
  constexpr float kHair = 1e-3f;
  int compared = 0;
  int meeting = 0;
  for (int i = 0; i < 4000; ++i) {
    const btVector3 ha(random.Size(), random.Size(), random.Size());
    const btVector3 hb(random.Size(), random.Size(), random.Size());
    const btTransform ta = Place({0, 0, 0}, random.Turn());
    const btTransform tb = Place(random.Offset(), random.Turn());
    ExactBox grownA(ha + btVector3(kHair, kHair, kHair));
    ExactBox shrunkA(ha - btVector3(kHair, kHair, kHair));
    ExactBox exactB(hb);
    const bool grown = ConvexShapesMeet(grownA.shape, ta, exactB.shape, tb);
    const bool shrunk = ConvexShapesMeet(shrunkA.shape, ta, exactB.shape, tb);
    if (grown != shrunk) continue;  // on the boundary
    ++compared;
    meeting += grown ? 1 : 0;
    ASSERT_EQ(BoxesMeet(ha, ta, hb, tb), grown) << "placement " << i;
  }
  // Both answers must have been tried often.
  EXPECT_GT(compared, 3900);
  EXPECT_GT(meeting, 800);
  EXPECT_LT(meeting, compared - 800);
}

// Round shapes against boxes are mostly settled without the distance query (a core end inside
// the box, or the core clear of a face): those answers must be the query's own.
TEST(ConvexShapesMeet, RoundShapesAgainstBoxesAgreeWithTheDistanceQuery) {
  RandomPlacements random(1223);
  auto reference = [](const btConvexShape& a, const btTransform& ta, const btConvexShape& b,
                      const btTransform& tb) {
    btGjkEpaSolver2::sResults result;
    if (!btGjkEpaSolver2::Distance(&a, ta, &b, tb, btVector3(1, 0, 0), result)) return true;
    return result.distance <= a.getMargin() + b.getMargin();
  };
  constexpr float kHair = 1e-3f;
  int compared = 0;
  int meeting = 0;
  for (int i = 0; i < 4000; ++i) {
    const float radius = random.Size() * 0.5f;
    const float core = i % 3 == 0 ? 0.0f : random.Size();  // every third a sphere
    ExactBox box(btVector3(random.Size(), random.Size(), random.Size()));
    const btTransform boxAt = Place({0, 0, 0}, random.Turn());
    const btTransform roundAt = Place(random.Offset(), random.Turn());
    auto make = [&](float r) -> std::unique_ptr<btConvexShape> {
      if (core == 0.0f) return std::make_unique<btSphereShape>(r);
      return std::make_unique<btCapsuleShape>(r, core);
    };
    const auto grown = make(radius + kHair);
    const auto shrunk = make(radius - kHair);
    const bool wide = reference(*grown, roundAt, box.shape, boxAt);
    if (wide != reference(*shrunk, roundAt, box.shape, boxAt)) continue;  // on the boundary
    ++compared;
    meeting += wide ? 1 : 0;
    const auto round = make(radius);
    ASSERT_EQ(ConvexShapesMeet(*round, roundAt, box.shape, boxAt), wide) << "placement " << i;
    ASSERT_EQ(ConvexShapesMeet(box.shape, boxAt, *round, roundAt), wide) << "placement " << i;
  }
  EXPECT_GT(compared, 3900);
  EXPECT_GT(meeting, 800);
  EXPECT_LT(meeting, compared - 800);
}

TEST(ConvexShapesMeet, RoundShapesAgainstBoxesAtTheirBoundaries) {
  ExactBox floor(btVector3(15, 0.5f, 15));
  const btTransform floorAt = Place({0, -0.5f, 0});
  btCapsuleShape capsule(0.32f, 1.8f - 2 * 0.32f);
  btSphereShape sphere(0.5f);
  ExactBox pad(btVector3(1, 0.4f, 1));
  struct Case {
    const char* name;
    const btConvexShape& shape;
    btTransform at;
    const btConvexShape& other;
    btTransform otherAt;
    bool meet;
  };
  const std::vector<Case> cases = {
      {"capsule standing on the floor", capsule, Place({0, 0.9f, 0}), floor.shape, floorAt, true},
      {"capsule lifted off the floor", capsule, Place({0, 0.91f, 0}), floor.shape, floorAt, false},
      {"capsule sunk into the floor", capsule, Place({0, 0.5f, 0}), floor.shape, floorAt, true},
      {"capsule standing inside a pad", capsule, Place({0.3f, 0.9f, 0}), pad.shape,
       Place({0, 0.4f, 0}), true},
      {"capsule beside a pad", capsule, Place({1.33f, 0.9f, 0}), pad.shape, Place({0, 0.4f, 0}),
       false},
      {"sphere against a face", sphere, Place({1.5f, 0, 0}), pad.shape, Place({0, 0, 0}), true},
      {"sphere off a corner", sphere, Place({1.4f, 0.8f, 1.4f}), pad.shape, Place({0, 0, 0}),
       false},
      {"spheres touching", sphere, Place({0, 0, 0}), sphere, Place({0.999f, 0, 0}), true},
      {"spheres apart", sphere, Place({0, 0, 0}), sphere, Place({1.001f, 0, 0}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvexShapesMeet(c.shape, c.at, c.other, c.otherAt), c.meet) << c.name;
    EXPECT_EQ(ConvexShapesMeet(c.other, c.otherAt, c.shape, c.at), c.meet)
        << c.name << " (swapped)";
  }
}

// Two round shapes (customers' capsules against a pile's sphere or each other) are settled by
// their cores' distance when one core is a point or both stand upright: those answers must be
// the query's own, upright or turned.
TEST(ConvexShapesMeet, RoundShapesAgainstEachOtherAgreeWithTheDistanceQuery) {
  RandomPlacements random(1225);
  auto reference = [](const btConvexShape& a, const btTransform& ta, const btConvexShape& b,
                      const btTransform& tb) {
    btGjkEpaSolver2::sResults result;
    if (!btGjkEpaSolver2::Distance(&a, ta, &b, tb, btVector3(1, 0, 0), result)) return true;
    return result.distance <= a.getMargin() + b.getMargin();
  };
  constexpr float kHair = 1e-3f;
  int compared = 0;
  int meeting = 0;
  for (int i = 0; i < 4000; ++i) {
    // Every third a sphere against a capsule; the others two capsules, upright (turned about
    // the vertical only, as characters are) in two cases of three.
    const bool sphere = i % 3 == 0;
    const bool upright = i % 3 != 2;
    const float radius = random.Size() * 0.5f;
    const float otherRadius = random.Size() * 0.5f;
    const float core = random.Size();
    const float otherCore = random.Size();
    const btVector3 up(0, 1, 0);
    const btTransform at =
        Place({0, 0, 0}, upright ? Turn(up, 360.0f * random.Size() / 2.0f) : random.Turn());
    const btTransform otherAt = Place(
        random.Offset() * 0.5f, upright ? Turn(up, 360.0f * random.Size() / 2.0f) : random.Turn());
    auto make = [&](float r) -> std::unique_ptr<btConvexShape> {
      if (sphere) return std::make_unique<btSphereShape>(r);
      return std::make_unique<btCapsuleShape>(r, core);
    };
    btCapsuleShape other(otherRadius, otherCore);
    const bool wide = reference(*make(radius + kHair), at, other, otherAt);
    if (wide != reference(*make(radius - kHair), at, other, otherAt)) continue;  // on the boundary
    ++compared;
    meeting += wide ? 1 : 0;
    const auto round = make(radius);
    ASSERT_EQ(ConvexShapesMeet(*round, at, other, otherAt), wide) << "placement " << i;
    ASSERT_EQ(ConvexShapesMeet(other, otherAt, *round, at), wide) << "placement " << i;
  }
  EXPECT_GT(compared, 3900);
  EXPECT_GT(meeting, 800);
  EXPECT_LT(meeting, compared - 800);
}

TEST(ConvexShapesMeet, UprightCapsulesAtTheirBoundaries) {
  btCapsuleShape capsule(0.3f, 1.4f);  // 2 m tall: a core of 1.4 m between its two ends
  btSphereShape sphere(0.2f);
  struct Case {
    const char* name;
    const btConvexShape& shape;
    btVector3 at;
    bool meet;
  };
  const std::vector<Case> cases = {
      {"side by side, touching", capsule, {0.599f, 0, 0}, true},
      {"side by side, a hair apart", capsule, {0.601f, 0, 0}, false},
      {"one standing on the other", capsule, {0, 1.999f, 0}, true},
      {"one above the other, apart", capsule, {0, 2.001f, 0}, false},
      {"off to the side and above: the rounded ends decide", capsule, {0.42f, 1.82f, 0}, true},
      {"off to the side and above, apart", capsule, {0.43f, 1.85f, 0}, false},
      {"a sphere at the side", sphere, {0.499f, 0.5f, 0}, true},
      {"a sphere above the head", sphere, {0, 1.201f, 0}, false},
  };
  const btTransform here = Place({0, 0, 0}, Turn({0, 1, 0}, 30));
  for (const Case& c : cases) {
    const btTransform there = Place(c.at, Turn({0, 1, 0}, 75));
    EXPECT_EQ(ConvexShapesMeet(capsule, here, c.shape, there), c.meet) << c.name;
    EXPECT_EQ(ConvexShapesMeet(c.shape, there, capsule, here), c.meet) << c.name << " (swapped)";
  }
}

}  // namespace
}  // namespace sweetshop
