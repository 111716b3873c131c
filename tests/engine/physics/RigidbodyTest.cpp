// Rigid bodies: falling and resting (goods dropped onto a heap), kinematic bodies following
// their Transforms, one-off forces, and flags switched by game code while the body lives.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sweetshop {
namespace {

// Used both as the frame length and in the expected values. The counts below rest on 0.02 s: 25
// steps are 0.5 s, 50 are 1 s, 250 are 5 s.
constexpr float kStep = Clock::kFixedDeltaTime;

// GoogleTest builds a new fixture for each test, so each one starts with an empty scene and no
// body carries over.
class Rigidbody_InAScene : public ::testing::Test {
 protected:
  GameObject* Floor() {
    GameObject* floor = scene.CreateObject("Floor", nullptr, false);
    // A centre at -0.5 with a height of 1 puts the top at y = 0, so a resting body's centre height
    // is simply its half height. The slab reaches 10 units from the origin along x and z.
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<Collider>()->size = glm::vec3(20, 1, 20);
    floor->SetActive(true);
    return floor;
  }
  // Creates the object inactive, so its position, collider size and body are all in place when
  // SetActive(true) brings it to life. The returned body is already live: whatever a test sets on
  // it afterwards is a change to a running body. With the default size it rests at y = 0.15.
  Rigidbody* Good(const std::string& name, const glm::vec3& at,
                  glm::vec3 size = glm::vec3(0.4f, 0.3f, 0.4f), Transform* parent = nullptr) {
    GameObject* object = scene.CreateObject(name, parent, false);
    object->transform().SetPosition(at);
    object->AddComponent<Collider>()->size = size;
    auto* body = object->AddComponent<Rigidbody>();
    object->SetActive(true);
    return body;
  }
  void Steps(int n) { test::TickFrames(scene, n, kStep); }

  Scene scene;
};

TEST_F(Rigidbody_InAScene, ABodyFallsUnderGravityAndComesToRestOnTheFloor) {
  Floor();
  Rigidbody* bread = Good("Bread", {0, 5, 0});
  Steps(25);  // 0.5 s of free fall
  const float t = 25 * kStep;
  // At t = 0.5 the formula gives 5 - 1.226 = 3.774. Stepwise integration that updates velocity
  // before position drops 9.81 * 0.0004 * 325 = 1.275 instead, so the tolerance of 0.05 only just
  // covers the difference; a longer fall would need a wider one.
  EXPECT_NEAR(bread->transform().position().y, 5.0f - 0.5f * 9.81f * t * t, 0.05f);
  EXPECT_NEAR(bread->velocity().y, -9.81f * t, 0.05f);
  test::TickSeconds(scene, 4.0f);
  EXPECT_NEAR(bread->transform().position().y, 0.15f, 0.02f) << "resting on the floor's top";
  EXPECT_LT(glm::length(bread->velocity()), 0.05f);
  EXPECT_TRUE(bread->IsSleeping()) << "a body at rest costs nothing";
}

TEST_F(Rigidbody_InAScene, GoodsDroppedOneAfterAnotherSettleIntoAHeapAboveTheFloor) {
  Floor();
  std::vector<Rigidbody*> goods;
  for (int i = 0; i < 8; ++i) {
    // From an outlet half a unit above the heap, a little off centre each time.
    const float x = 0.04f * static_cast<float>(i % 3 - 1);
    // If the earlier goods stack flat, the heap is 0.3 * i high, and this one's underside starts
    // at 0.3 * i + 0.5. For i = 2 the centre is at 1.25 and x is 0.04; x cycles through -0.04, 0
    // and 0.04.
    goods.push_back(
        Good("Bread" + std::to_string(i), {x, 0.3f * static_cast<float>(i) + 0.65f, 0}));
    test::TickSeconds(scene, 0.5f);
  }
  test::TickSeconds(scene, 3.0f);
  float highest = 0.0f;
  for (std::size_t i = 0; i < goods.size(); ++i) {
    const glm::vec3 p = goods[i]->transform().position();
    EXPECT_GT(p.y, 0.14f) << goods[i]->name() << " must not sink into the floor";
    EXPECT_LT(glm::length(goods[i]->velocity()), 0.05f) << goods[i]->name() << " has come to rest";
    highest = std::max(highest, p.y);
    // Starting below i compares each pair once. Two such boxes that don't overlap have centres at
    // least 0.15 + 0.15 = 0.3 apart however they are turned, so 0.28 leaves 0.02 for contact
    // softness.
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_GT(glm::distance(p, goods[j]->transform().position()), 0.28f)
          << goods[i]->name() << " lies inside " << goods[j]->name();
  }
  // In a flat stack the fourth good's centre lies at 0.15 + 3 * 0.3 = 1.05, so a heap that has
  // slid apart into two or three flat layers fails here.
  EXPECT_GT(highest, 1.0f) << "the goods pile up on each other";
}

TEST_F(Rigidbody_InAScene, AKinematicBodyFollowsItsTransformAndCarriesWhatRestsOnIt) {
  Floor();
  Rigidbody* lift = Good("Lift", {0, 0.5f, 0}, glm::vec3(2, 0.2f, 2));
  // Set before the first step runs, so gravity has no chance to move the lift from y = 0.5.
  lift->isKinematic = true;
  Steps(1);
  Rigidbody* box = Good("Box", {0, 1.0f, 0});
  test::TickSeconds(scene, 2.0f);
  const float restY = box->transform().position().y;
  // The lift's top is at 0.5 + 0.1 = 0.6, and the box's half height of 0.15 comes on top of that.
  EXPECT_NEAR(restY, 0.75f, 0.03f);
  for (int i = 0; i < 50; ++i) {
    // Each frame moves the lift by 0.02, so 50 frames take it from 0.5 to 1.5. The step after each
    // move gives the contact a chance to pass the motion on to the box.
    lift->transform().Translate({0, 1.0f * kStep, 0});  // 1 unit/s upwards
    Steps(1);
  }
  EXPECT_NEAR(lift->transform().position().y, 1.5f, 1e-4f)
      << "nothing moves a kinematic body but its Transform";
  EXPECT_NEAR(box->transform().position().y, restY + 1.0f, 0.05f) << "the lift pushed the box up";
  // The test never sets a velocity on the lift, so this value has to come from the movement of its
  // Transform: 0.02 units in 0.02 s.
  EXPECT_NEAR(lift->velocity().y, 1.0f, 0.05f);
}

struct ForceCase {
  const char* name;
  ForceMode mode;
  // Its unit depends on the mode: a force, an acceleration, an impulse or a change of velocity.
  glm::vec3 push;
  float velocityAtOnce;    // right after AddForce
  float velocityAfterOne;  // after the next step, and every later one
};

class Rigidbody_OneOffForce : public Rigidbody_InAScene,
                              public ::testing::WithParamInterface<ForceCase> {};

TEST_P(Rigidbody_OneOffForce, ChangesTheVelocityOnceAndOnlyOnce) {
  const ForceCase& c = GetParam();
  Rigidbody* body = Good("Body", {0, 0, 0});
  // With neither gravity nor a floor, the push is the one thing in the scene that can change the
  // velocity.
  body->useGravity = false;
  body->mass = 2.0f;
  Steps(1);
  body->AddForce(c.push, c.mode);
  // This check separates the modes: Force and Acceleration must still read 0 because they wait for
  // the step, while Impulse and VelocityChange must show at once.
  EXPECT_NEAR(body->velocity().x, c.velocityAtOnce, 1e-4f) << c.name;
  Steps(1);
  EXPECT_NEAR(body->velocity().x, c.velocityAfterOne, 1e-3f) << c.name;
  // A push applied again on every step would show clearly after ten more: the Force case would
  // read 11 * 0.1 = 1.1 instead of 0.1.
  Steps(10);
  EXPECT_NEAR(body->velocity().x, c.velocityAfterOne, 1e-3f)
      << c.name << ": the push does not repeat";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Rigidbody_OneOffForce,
    ::testing::Values(
        ForceCase{"Force", ForceMode::Force, {10, 0, 0}, 0.0f, 10.0f / 2.0f * kStep},
        ForceCase{"Acceleration", ForceMode::Acceleration, {10, 0, 0}, 0.0f, 10.0f * kStep},
        ForceCase{"Impulse", ForceMode::Impulse, {10, 0, 0}, 5.0f, 5.0f},
        ForceCase{"VelocityChange", ForceMode::VelocityChange, {10, 0, 0}, 10.0f, 10.0f}),
    [](const ::testing::TestParamInfo<ForceCase>& param) { return std::string(param.param.name); });

TEST_F(Rigidbody_InAScene, AGoodMadeKinematicThenReleasedWithAPushFallsLikeAMachinesOutput) {
  Floor();
  // The template holds the good still; the machine switches physics on and pushes it once.
  Rigidbody* good = Good("Bread", {0, 2, 0});
  good->isKinematic = true;
  good->useGravity = false;
  Steps(10);
  EXPECT_NEAR(good->transform().position().y, 2.0f, 1e-5f);
  // The body is made dynamic and given gravity before the push, and no step runs in between, so
  // the push meets a body that can respond to it.
  good->isKinematic = false;
  good->useGravity = true;
  good->AddForce({50, 0, 0});
  Steps(1);
  EXPECT_NEAR(good->velocity().x, 50.0f * kStep, 1e-3f) << "50 N on 1 kg for one step";
  test::TickSeconds(scene, 3.0f);
  EXPECT_NEAR(good->transform().position().y, 0.15f, 0.03f);
  // The push leaves about 1 unit/s sideways. Falling from 2 to 0.15 takes about 0.61 s, so the
  // good covers roughly 0.6 units before it lands.
  EXPECT_GT(good->transform().position().x, 0.5f);
}

// A cube dropped with a push of each kind comes to rest lying on the floor (any face down),
// asleep, having travelled the way it was pushed and never through the floor.
struct DropCase {
  const char* name;
  float height;  // of the cube's centre at the drop
  float mass;
  ForceMode mode;
  glm::vec3 push;
  // Need not have unit length, since the test normalizes it.
  glm::vec3 heading;  // the way it must have gone; zero: it lands where it was dropped
};

class Rigidbody_DroppedWithAPush : public Rigidbody_InAScene,
                                   public ::testing::WithParamInterface<DropCase> {};

TEST_P(Rigidbody_DroppedWithAPush, ComesToRestOnTheFloor) {
  const DropCase& c = GetParam();
  Floor();
  Rigidbody* cube = Good("Cube", {0, c.height, 0}, glm::vec3(0.4f));
  // Set before the push, because the Force and Impulse modes divide by the mass.
  cube->mass = c.mass;
  cube->AddForce(c.push, c.mode);
  float lowest = c.height;
  for (int i = 0; i < 250; ++i) {  // 5 s
    Steps(1);
    // Sampled after every step: the final position alone would not show a cube that dipped into
    // the floor and was pushed out again.
    lowest = std::min(lowest, cube->transform().position().y);
  }
  const glm::vec3 p = cube->transform().position();
  EXPECT_NEAR(p.y, 0.2f, 0.02f) << c.name << ": lying on the floor's top";
  EXPECT_GT(lowest, 0.1f) << c.name << ": it never sank into the floor";
  EXPECT_LT(glm::length(cube->velocity()), 0.05f) << c.name;
  EXPECT_TRUE(cube->IsSleeping()) << c.name;
  const glm::vec3 travelled(p.x, 0.0f, p.z);
  // A zero heading needs its own branch because normalizing it would divide by zero.
  if (c.heading == glm::vec3(0.0f)) {
    EXPECT_LT(glm::length(travelled), 0.3f) << c.name;
  } else {
    // The dot product with a unit heading is the distance gone that way; drifting sideways adds
    // nothing and going backwards counts against it.
    EXPECT_GT(glm::dot(travelled, glm::normalize(c.heading)), 0.5f) << c.name;
    EXPECT_LT(glm::length(travelled), 9.5f) << c.name << ": still on the floor";
  }
}

// The sideways pushes give 150 * 0.02 = 3 units/s, 8 / 4 = 2 along each axis for the crate, and
// 100 * 0.02 = 2 for the acceleration whatever the mass. At 150 units/s the cube thrown down
// covers 3 units in one step: from 1.2 it would end at -1.8, past the floor's underside at -1, if
// just the end positions were tested for contact.
INSTANTIATE_TEST_SUITE_P(
    Pushes, Rigidbody_DroppedWithAPush,
    ::testing::Values(
        DropCase{"sidewaysForceAsItFalls", 2.0f, 1.0f, ForceMode::Force, {150, 0, 0}, {1, 0, 0}},
        DropCase{"impulseOnAHeavyCrate", 1.5f, 4.0f, ForceMode::Impulse, {8, 0, -8}, {1, 0, -1}},
        DropCase{"tossedUpAndAway", 0.5f, 1.0f, ForceMode::VelocityChange, {0, 4, 2}, {0, 0, 1}},
        DropCase{"pushedWhileFallingWithAnAcceleration",
                 3.0f,
                 2.0f,
                 ForceMode::Acceleration,
                 {-100, 0, 0},
                 {-1, 0, 0}},
        DropCase{"thrownDownHard", 1.2f, 1.0f, ForceMode::VelocityChange, {0, -150, 0}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<DropCase>& param) { return std::string(param.param.name); });

// A loaf (a sphere) meeting a box, the floor or a tray's narrow rim, ends lying on top of it,
// asleep, never having sunk in, or off it where it fell past the edge.
struct LoafCase {
  const char* name;
  glm::vec3 from;     // the loaf's centre at the drop
  float downSpeed;    // thrown down at
  glm::vec3 boxSize;  // the box's top is at y = 0, centred on the origin
  bool staysOnTop;
  // Sinking is measured only after this many steps; 0 measures it from the drop.
  int pushedOutWithin = 0;  // steps; for a loaf born inside the box
};

class Rigidbody_LoafOnABox : public Rigidbody_InAScene,
                             public ::testing::WithParamInterface<LoafCase> {};

TEST_P(Rigidbody_LoafOnABox, RestsOnTheTopOrFallsPastTheEdge) {
  const LoafCase& c = GetParam();
  constexpr float kRadius = 0.16f;
  // Bullet hands a pair to its algorithm in the order the two were added: both orders.
  for (const bool loafFirst : {false, true}) {
    SCOPED_TRACE(loafFirst ? "loaf added first" : "tray added first");
    // Each order gets a world of its own, so the first pass leaves nothing behind for the second.
    // The fixture's scene stays empty here.
    Scene world;
    GameObject* box = world.CreateObject("Tray", nullptr, false);
    box->transform().SetPosition({0, -0.5f * c.boxSize.y, 0});
    box->AddComponent<Collider>()->size = c.boxSize;
    GameObject* object = world.CreateObject("Loaf", nullptr, false);
    object->transform().SetPosition(c.from);
    auto* collider = object->AddComponent<Collider>();
    collider->shape = ColliderShape::Sphere;
    collider->radius = kRadius;
    auto* loaf = object->AddComponent<Rigidbody>();
    loaf->mass = 0.3f;
    // A sphere has no flat face to stop it rolling; angular drag takes the spin out of it.
    loaf->angularDrag = 0.8f;
    (loafFirst ? object : box)->SetActive(true);
    (loafFirst ? box : object)->SetActive(true);
    loaf->SetVelocity({0, -c.downSpeed, 0});
    float lowestOverTop = c.from.y;
    test::TickFrames(world, c.pushedOutWithin, kStep);
    // A loaf born inside the box starts below the limit checked later (0.05 against 0.08), so its
    // measurement restarts from where it is after the grace steps.
    if (c.pushedOutWithin > 0) lowestOverTop = loaf->transform().position().y;
    for (int i = 0; i < 200; ++i) {  // 4 s
      test::TickFrames(world, 1, kStep);
      // The height counts only while the centre is above the box's outline, so a fall beside the
      // box is not taken for sinking into it.
      const glm::vec3 p = loaf->transform().position();
      if (std::abs(p.x) < 0.5f * c.boxSize.x && std::abs(p.z) < 0.5f * c.boxSize.z)
        lowestOverTop = std::min(lowestOverTop, p.y);
    }
    const glm::vec3 p = loaf->transform().position();
    if (c.staysOnTop) {
      EXPECT_NEAR(p.y, kRadius, 0.02f) << c.name << ": lying on the top";
      EXPECT_GT(lowestOverTop, 0.5f * kRadius) << c.name << ": never sank into the box";
      EXPECT_LT(glm::length(loaf->velocity()), 0.05f) << c.name;
      EXPECT_TRUE(loaf->IsSleeping()) << c.name;
    } else {
      // This world has no floor, so a loaf that leaves the box keeps falling for the rest of the 4
      // s.
      EXPECT_LT(p.y, -1.0f) << c.name << ": fell past the edge";
    }
  }
}

// At 40 units/s the loaf moves 0.8 per step: from 1.0 to 0.2 and then to -0.6, beyond a tray only
// 0.3 thick. The rim is 0.04 wide on each side of x = 0, so a centre at 0.07 is already past it
// while the radius of 0.16 still touches. The corner loaf is 0.14 from the corner at (2, 2), also
// within touch.
INSTANTIATE_TEST_SUITE_P(
    Drops, Rigidbody_LoafOnABox,
    ::testing::Values(LoafCase{"ontoTheMiddle", {0.1f, 0.6f, -0.2f}, 0.0f, {4, 1, 4}, true},
                      LoafCase{"thrownDownHard", {0, 1.0f, 0}, 40.0f, {4, 0.3f, 4}, true},
                      LoafCase{"bornHalfSunkIn", {0, 0.05f, 0}, 0.0f, {4, 1, 4}, true, 10},
                      LoafCase{
                          "bornWithItsCentreInside", {0.3f, -0.05f, 0}, 0.0f, {4, 1, 4}, true, 20},
                      LoafCase{"ontoANarrowRim", {0.07f, 0.5f, 0}, 0.0f, {0.08f, 0.5f, 2}, false},
                      LoafCase{"pastTheCorner", {2.1f, 0.5f, 2.1f}, 0.0f, {4, 1, 4}, false}),
    [](const ::testing::TestParamInfo<LoafCase>& param) { return std::string(param.param.name); });

TEST_F(Rigidbody_InAScene, AGoodPickedUpBecomesAKinematicTriggerAndRidesItsCarrier) {
  Floor();
  Rigidbody* good = Good("Bread", {0, 1, 0});
  test::TickSeconds(scene, 1.5f);
  GameObject* hand = scene.CreateObject("Hand");
  hand->transform().SetPosition({3, 1, 0});
  good->isKinematic = true;
  good->GetComponent<Collider>()->isTrigger = true;
  good->transform().SetParent(&hand->transform(), false);
  good->transform().SetLocalPosition({0, 0.45f, 0});
  // Only the hand is moved: 30 * 0.1 takes it from x = 3 to 6, and the good has to follow through
  // its parent, at 1 + 0.45 = 1.45 high.
  for (int i = 0; i < 30; ++i) {
    hand->transform().Translate({0.1f, 0, 0});
    Steps(1);
  }
  EXPECT_NEAR(good->transform().position().x, 6.0f, 1e-4f);
  EXPECT_NEAR(good->transform().position().y, 1.45f, 1e-4f) << "no gravity while carried";
}

TEST_F(Rigidbody_InAScene, GameCodeMovingADynamicBodyTeleportsIt) {
  Floor();
  Rigidbody* good = Good("Bread", {0, 1, 0});
  test::TickSeconds(scene, 3.0f);
  // The premise of the test: the move has to act on a body that is asleep, not on one still
  // settling.
  ASSERT_TRUE(good->IsSleeping());
  good->transform().SetPosition({4, 3, 0});
  Steps(1);
  // The step must not write the body's old simulated position back over the one set here.
  EXPECT_NEAR(good->transform().position().x, 4.0f, 1e-4f);
  test::TickSeconds(scene, 2.0f);
  EXPECT_NEAR(good->transform().position().y, 0.15f, 0.03f) << "woken by the move, it falls again";
}

TEST_F(Rigidbody_InAScene, RemovingTheFloorWakesWhatSleepsOnIt) {
  GameObject* floor = Floor();
  Rigidbody* good = Good("Bread", {0, 1, 0});
  test::TickSeconds(scene, 3.0f);
  ASSERT_TRUE(good->IsSleeping());
  floor->SetActive(false);
  test::TickSeconds(scene, 0.5f);
  // The good itself is never touched. Half a second of free fall takes it from 0.15 to about
  // -1.08, whereas a body left asleep would still be at 0.15.
  EXPECT_LT(good->transform().position().y, -0.5f);
}

TEST_F(Rigidbody_InAScene,
       VelocitySetBeforeTheBodyExistsIsKeptAndDisablingTheRigidbodyLeavesAStaticCollider) {
  GameObject* object = scene.CreateObject("Ball", nullptr, false);
  object->AddComponent<Collider>()->shape = ColliderShape::Sphere;
  auto* body = object->AddComponent<Rigidbody>();
  body->useGravity = false;
  // Set while the object is inactive and read back right after activation, before any step could
  // have changed it.
  body->SetVelocity({0, 0, 2});
  object->SetActive(true);
  EXPECT_FLOAT_EQ(body->velocity().z, 2.0f);
  ASSERT_NE(object->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  Steps(50);
  // 50 steps are 1 s, so 2 units/s bring it to z = 2. If it kept moving after being disabled, it
  // would be at 4 after the second 50.
  EXPECT_NEAR(object->transform().position().z, 2.0f, 1e-3f);
  body->SetEnabled(false);
  // Checked with no step in between: the collider must lose its body as soon as the component is
  // disabled.
  EXPECT_EQ(object->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  Steps(50);
  EXPECT_NEAR(object->transform().position().z, 2.0f, 1e-3f) << "a static collider does not move";
}

TEST_F(Rigidbody_InAScene, ARigidbodyAddedAtRunTimeMakesItsColliderFallAndRemovingItStopsIt) {
  Floor();
  GameObject* crate = scene.CreateObject("Crate");
  crate->transform().SetPosition({0, 3, 0});
  crate->AddComponent<Collider>();
  Steps(10);
  EXPECT_FLOAT_EQ(crate->transform().position().y, 3.0f) << "static without a Rigidbody";
  auto* body = crate->AddComponent<Rigidbody>();
  Steps(20);
  // 20 steps are 0.4 s, a fall of about 0.8 from y = 3.
  EXPECT_LT(crate->transform().position().y, 2.5f) << "falls once it has a Rigidbody";
  scene.Destroy(body);
  Steps(1);  // the Rigidbody goes at the end of this frame
  // Read only after that frame, since the body may still move the crate during it.
  const float stoppedAt = crate->transform().position().y;
  Steps(20);
  EXPECT_FLOAT_EQ(crate->transform().position().y, stoppedAt) << "static again";
  EXPECT_EQ(crate->GetComponent<Collider>()->attachedRigidbody(), nullptr);
}

TEST_F(Rigidbody_InAScene, ABadMassIsLoggedAndReplaced) {
  // In place before the object is activated, because the warning is expected by the time SetActive
  // returns.
  CaptureSink log;
  GameObject* object = scene.CreateObject("Crate", nullptr, false);
  object->AddComponent<Collider>();
  object->AddComponent<Rigidbody>()->mass = -3.0f;
  object->SetActive(true);
  EXPECT_TRUE(
      log.Contains(LogLevel::Warning, "physics: the Rigidbody on 'Crate' has mass -3; using 1"));
  Steps(25);
  // With no floor, 0.5 s of fall from the origin reaches about -1.23.
  EXPECT_LT(object->transform().position().y, -1.0f) << "it still falls";
}

}  // namespace
}  // namespace sweetshop
