// The character mover: walls stop it and it slides along them, thin walls hold at any speed,
// floors ground it, ledges up to the step height are walked onto, and trigger volumes, goods
// and its own colliders never get in its way.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class CharacterMover_InAScene : public ::testing::Test {
 protected:
  void SetUp() override { Block("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

  Collider* Block(const std::string& name, const glm::vec3& at, const glm::vec3& size,
                  bool trigger = false) {
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->transform().SetPosition(at);
    auto* c = object->AddComponent<Collider>();
    c->size = size;
    c->isTrigger = trigger;
    object->SetActive(true);
    return c;
  }
  // A player: pivot at the feet, a 0.5 x 2 capsule mover and a capsule collider of the same size.
  CharacterMover* Player(const glm::vec3& feet) {
    GameObject* object = scene.CreateObject("Player", nullptr, false);
    object->SetTag("Player");
    object->transform().SetPosition(feet);
    auto* c = object->AddComponent<Collider>();
    c->shape = ColliderShape::Capsule;
    c->center = {0, 1, 0};
    auto* mover = object->AddComponent<CharacterMover>();
    mover->center = {0, 1, 0};
    object->SetActive(true);
    return mover;
  }
  // Walks at `velocity` (units/s) for `seconds`, with the small fall the game adds each frame.
  void Walk(CharacterMover* mover, const glm::vec3& velocity, float seconds, float frame = kFrame) {
    const int frames = static_cast<int>(seconds / frame + 0.5f);
    for (int i = 0; i < frames; ++i) {
      mover->Move((velocity + glm::vec3(0, -1.0f, 0)) * frame);
      scene.Tick(frame);
    }
  }

  Scene scene;
};

TEST_F(CharacterMover_InAScene, StopsAtAWallItWalksInto) {
  Block("Wall", {3, 1, 0}, {0.5f, 2, 10});  // near face at x = 2.75
  CharacterMover* player = Player({0, 0, 0});
  Walk(player, {10, 0, 0}, 1.0f);
  const glm::vec3 p = player->transform().position();
  EXPECT_NEAR(p.x, 2.75f - 0.5f, 0.03f) << "touching the wall, not inside it";
  EXPECT_NEAR(p.y, 0.0f, 0.03f);
  EXPECT_TRUE(HasFlag(player->collisionFlags(), CollisionFlags::Sides));
}

TEST_F(CharacterMover_InAScene, SlidesAlongAWallWhenWalkingAtAnAngle) {
  Block("Wall", {3, 1, 0}, {0.5f, 2, 40});
  CharacterMover* player = Player({0, 0, 0});
  Walk(player, {6, 0, 8}, 1.0f);  // 10 units/s, mostly along the wall
  const glm::vec3 p = player->transform().position();
  EXPECT_NEAR(p.x, 2.25f, 0.03f);
  EXPECT_GT(p.z, 7.5f) << "the part of the motion along the wall is kept";
  EXPECT_LT(p.z, 8.01f);
}

// Walking into a long wall at an angle: the mover stays grounded on every frame, never enters
// the wall, ends touching it and keeps the part of its walk that runs along it.
struct SlideCase {
  const char* name;
  float wallYaw;   // degrees about +Y
  float approach;  // degrees between the walk and the wall's normal
  float frame;     // seconds
};

class CharacterMover_WallSlide : public CharacterMover_InAScene,
                                 public ::testing::WithParamInterface<SlideCase> {};

TEST_P(CharacterMover_WallSlide, SlidesAlongTheWallAndStaysGrounded) {
  const SlideCase& c = GetParam();
  constexpr float kSpeed = 6.0f;
  constexpr float kSeconds = 1.5f;
  const glm::quat turn = glm::angleAxis(glm::radians(c.wallYaw), glm::vec3(0, 1, 0));
  const glm::vec3 normal = turn * glm::vec3(1, 0, 0);  // from the player towards the wall
  const glm::vec3 along = turn * glm::vec3(0, 0, 1);
  Collider* wall =
      Block("Wall", 3.0f * normal + glm::vec3(0, 1, 0), {0.5f, 2, 40});  // face at 2.75
  wall->transform().SetRotation(turn);
  CharacterMover* player = Player({0, 0, 0});
  const float a = glm::radians(c.approach);
  const glm::vec3 walk = kSpeed * (std::cos(a) * normal + std::sin(a) * along);
  const int frames = static_cast<int>(kSeconds / c.frame + 0.5f);
  for (int i = 0; i < frames; ++i) {
    player->Move((walk + glm::vec3(0, -1.0f, 0)) * c.frame);
    scene.Tick(c.frame);
    const glm::vec3 p = player->transform().position();
    ASSERT_TRUE(player->isGrounded()) << c.name << ", frame " << i;
    ASSERT_NEAR(p.y, 0.0f, 0.02f) << c.name << ", frame " << i;
    ASSERT_LT(glm::dot(p, normal), 2.25f + 0.01f) << c.name << ": inside the wall at frame " << i;
  }
  const glm::vec3 p = player->transform().position();
  EXPECT_NEAR(glm::dot(p, normal), 2.25f, 0.03f) << c.name << ": touching the wall";
  EXPECT_TRUE(HasFlag(player->collisionFlags(), CollisionFlags::Sides)) << c.name;
  const float expectedAlong = kSpeed * std::sin(a) * kSeconds;
  EXPECT_NEAR(glm::dot(p, along), expectedAlong, 0.05f * expectedAlong + 0.05f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Walls, CharacterMover_WallSlide,
    ::testing::Values(SlideCase{"at60fps", 0.0f, 60.0f, 1.0f / 60.0f},
                      SlideCase{"at30fps", 0.0f, 60.0f, 1.0f / 30.0f},
                      SlideCase{"at144fps", 0.0f, 60.0f, 1.0f / 144.0f},
                      SlideCase{"turnedWall", 30.0f, 45.0f, 1.0f / 60.0f},
                      SlideCase{"nearlyHeadOnIntoATurnedWall", -20.0f, 10.0f, 1.0f / 60.0f}),
    [](const ::testing::TestParamInfo<SlideCase>& param) { return std::string(param.param.name); });

TEST_F(CharacterMover_InAScene, StopsInACornerWithoutPassingEitherWall) {
  Block("WallX", {3, 1, 0}, {0.5f, 2, 10});
  Block("WallZ", {0, 1, 3}, {10, 2, 0.5f});
  CharacterMover* player = Player({0, 0, 0});
  Walk(player, {7, 0, 7}, 1.5f);
  const glm::vec3 p = player->transform().position();
  EXPECT_NEAR(p.x, 2.25f, 0.03f);
  EXPECT_NEAR(p.z, 2.25f, 0.03f);
}

struct SpeedCase {
  const char* name;
  float speed;  // units/s
  float frame;  // seconds
};

class CharacterMover_ThinWall : public CharacterMover_InAScene,
                                public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(CharacterMover_ThinWall, NeverLetsTheMoverThrough) {
  Block("Sheet", {2, 1, 0}, {0.02f, 2, 10});
  CharacterMover* player = Player({0, 0, 0});
  Walk(player, {GetParam().speed, 0, 0}, 1.0f, GetParam().frame);
  EXPECT_LT(player->transform().position().x, 2.0f - 0.5f + 0.01f) << GetParam().name;
  EXPECT_GT(player->transform().position().x, 1.4f) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, CharacterMover_ThinWall,
    ::testing::Values(SpeedCase{"walk", 5.0f, 1.0f / 60.0f}, SpeedCase{"run", 10.0f, 1.0f / 60.0f},
                      SpeedCase{"runAt10fps", 10.0f, 0.1f}, SpeedCase{"oneHugeStep", 200.0f, 0.1f}),
    [](const ::testing::TestParamInfo<SpeedCase>& param) { return std::string(param.param.name); });

TEST_F(CharacterMover_InAScene, IsGroundedOnAFloorAndNotInTheAir) {
  CharacterMover* player = Player({0, 0, 0});
  player->Move({0, -0.02f, 0});
  EXPECT_TRUE(player->isGrounded());
  EXPECT_TRUE(HasFlag(player->collisionFlags(), CollisionFlags::Below));
  EXPECT_NEAR(player->transform().position().y, 0.0f, 0.02f) << "the floor holds the fall";

  CharacterMover* jumper = Player({10, 3, 0});
  jumper->Move({0, -0.02f, 0});
  EXPECT_FALSE(jumper->isGrounded());
  EXPECT_NEAR(jumper->transform().position().y, 2.98f, 1e-4f);
  Walk(jumper, {0, -5, 0}, 1.0f);
  EXPECT_TRUE(jumper->isGrounded()) << "landed";
  EXPECT_NEAR(jumper->transform().position().y, 0.0f, 0.02f);
}

// A fall onto a block lying flat is measured without a narrow phase when the feet are over the
// flat of its top face; everything else (a tilted block, feet over or past the edge) goes the
// general way. Each must land where the shapes touch: the capsule's foot sphere has radius 0.5,
// and the block's 4 cm margin rounds its edges.
struct LandingCase {
  const char* name;
  glm::vec3 turn;      // the block's Euler angles, degrees
  float feetX;         // where the player falls, the block's centre at x = 0
  float expectedFeet;  // where the feet rest: the top (0.5) plus the 1 cm skin, or on the edge
};
class CharacterMover_Landing : public CharacterMover_InAScene,
                               public ::testing::WithParamInterface<LandingCase> {};

TEST_P(CharacterMover_Landing, TheFeetComeToRestWhereTheyTouchTheBlock) {
  const LandingCase& c = GetParam();
  GameObject* object = scene.CreateObject("Block", nullptr, false);
  object->transform().SetPosition({0, 0.25f, 0});  // a 2 x 0.5 x 2 block, top at 0.5
  object->transform().SetLocalEulerAngles(c.turn);
  object->AddComponent<Collider>()->size = {2, 0.5f, 2};
  object->SetActive(true);
  CharacterMover* player = Player({c.feetX, 1.5f, 0});
  player->Move({0, -1.5f, 0});
  EXPECT_TRUE(player->isGrounded());
  EXPECT_NEAR(player->transform().position().y, c.expectedFeet, 1e-3f);
}

// Where the feet come to rest over the rounded edge, `past` beyond the flat of the top (which
// ends 4 cm inside the edge): the foot sphere, grown by the margin, meets the edge's core.
float OnTheEdge(float past) {
  const float reach = 0.5f + 0.04f;
  return 0.46f + std::sqrt(reach * reach - past * past) - 0.5f + 0.01f;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, CharacterMover_Landing,
    ::testing::Values(LandingCase{"flatOverTheMiddle", {0, 0, 0}, 0.3f, 0.51f},
                      LandingCase{"turnedAboutTheVertical", {0, 30, 0}, 0.3f, 0.51f},
                      LandingCase{"feetOverTheFlatNearTheEdge", {0, 0, 0}, 0.95f, 0.51f},
                      LandingCase{"feetOverTheRoundedEdge", {0, 0, 0}, 0.999f, OnTheEdge(0.039f)},
                      LandingCase{"feetPastTheEdge", {0, 0, 0}, 1.1f, OnTheEdge(0.14f)},
                      // The top plane and the sphere's centre both rise by 1/cos(2 degrees).
                      LandingCase{"tiltedALittle",
                                  {0, 0, 2},
                                  0.0f,
                                  0.75f / std::cos(glm::radians(2.0f)) - 0.24f}),
    [](const ::testing::TestParamInfo<LandingCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(CharacterMover_InAScene, StaysGroundedWhileWalkingOnAFlatFloor) {
  CharacterMover* player = Player({0, 0, 0});
  for (int i = 0; i < 60; ++i) {
    player->Move(glm::vec3(8, -1.0f, 3) * kFrame);
    scene.Tick(kFrame);
    ASSERT_TRUE(player->isGrounded()) << "frame " << i;
  }
  EXPECT_NEAR(player->transform().position().x, 8.0f, 0.02f);
  EXPECT_NEAR(player->transform().position().y, 0.0f, 0.02f);
}

TEST_F(CharacterMover_InAScene, WalksOntoALowLedgeButNotUpAWall) {
  Block("Step", {3, 0.1f, 0}, {2, 0.2f, 10});   // top at 0.2, under the 0.3 step offset
  Block("Wall", {-3, 0.5f, 0}, {2, 1.0f, 10});  // top at 1.0
  CharacterMover* player = Player({0, 0, 0});
  player->Move({0, -0.01f, 0});
  Walk(player, {5, 0, 0}, 0.6f);
  EXPECT_NEAR(player->transform().position().y, 0.2f, 0.03f) << "on the step";
  EXPECT_GT(player->transform().position().x, 2.5f);
  Walk(player, {-5, 0, 0}, 1.5f);
  EXPECT_NEAR(player->transform().position().x, -2.0f + 0.5f, 0.03f) << "stopped by the wall";
  EXPECT_NEAR(player->transform().position().y, 0.0f, 0.03f) << "down from the step again";
}

TEST_F(CharacterMover_InAScene, PassesThroughTriggersAndGoodsButTheTriggerReportsIt) {
  Collider* pad = Block("Pad", {2, 0.5f, 0}, {1, 1, 1}, true);
  struct Count : Component {
    int enters = 0;
    void OnTriggerEnter(Collider& other) override {
      if (other.CompareTag("Player")) ++enters;
    }
  };
  auto* count = pad->gameObject().AddComponent<Count>();
  GameObject* good = scene.CreateObject("Bread", nullptr, false);
  good->transform().SetPosition({4, 0.15f, 0});
  good->AddComponent<Collider>()->size = glm::vec3(0.4f, 0.3f, 0.4f);
  good->AddComponent<Rigidbody>();
  good->SetActive(true);
  CharacterMover* player = Player({0, 0, 0});
  Walk(player, {6, 0, 0}, 1.0f);
  EXPECT_NEAR(player->transform().position().x, 6.0f, 0.02f);
  EXPECT_EQ(count->enters, 1);
}

TEST_F(CharacterMover_InAScene, IgnoresSolidCollidersOfItsOwnObjectAndChildren) {
  CharacterMover* player = Player({0, 0, 0});
  player->GetComponent<Collider>()->isTrigger = false;
  GameObject* hand = scene.CreateObject("Hand", &player->transform(), false);
  hand->transform().SetLocalPosition({0, 1, 0.6f});
  hand->AddComponent<Collider>()->size = glm::vec3(0.5f);
  hand->SetActive(true);
  scene.Tick(kFrame);
  Walk(player, {0, 0, 5}, 1.0f);
  EXPECT_NEAR(player->transform().position().z, 5.0f, 0.02f);
}

TEST_F(CharacterMover_InAScene, AWallPlacedOnTheMoverPushesItOut) {
  CharacterMover* player = Player({0, 0, 0});
  player->Move({0, -0.01f, 0});
  Block("Station", {0.8f, 1, 0}, {1, 2, 1});  // overlaps the capsule by 0.2
  player->Move({0, -0.01f, 0});
  EXPECT_NEAR(player->transform().position().x, 0.3f - 0.5f, 0.03f);
}

TEST_F(CharacterMover_InAScene, AMoverWithoutACollidersWarnsOnce) {
  CaptureSink log;
  GameObject* object = scene.CreateObject("Ghost");
  auto* mover = object->AddComponent<CharacterMover>();
  mover->Move({0.1f, 0, 0});
  mover->Move({0.1f, 0, 0});
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("physics: the character mover on 'Ghost' has no Collider"));
}

}  // namespace
}  // namespace sweetshop
