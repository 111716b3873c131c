// Player movement: joystick directions in world space, facing, speed levels, capacity levels
// applied at once, and the whole path from a drag on the screen to a walking character.

#include "player/PlayerController.h"

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "goods/CarryItemCtrl.h"
#include "player/Joystick.h"
#include "state/GameManager.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace sweetshop {
namespace {

namespace fs = std::filesystem;
// Runs a player built in code through whole scene ticks and judges it by where it ends up, which
// way it faces and what its animator says. The fixture's Build assembles the object and lets it
// settle. Tests then hold the shared joystick direction through Walk, or feed pointer events to a
// real joystick so that the same direction comes from a drag. That direction and the input state
// are static and outlive a scene, so the fixture clears them before and after each test.
constexpr float kEps = 1e-3f;
constexpr float kFrame = 1.0f / 60.0f;
// The height at which the capsule rests on the floor: a walking player is expected to stay within
// 0.05 of it.
constexpr glm::vec3 kStart{0.0f, 1.0f, 0.0f};

class PlayerController_InAScene : public ::testing::Test {
 protected:
  PlayerController_InAScene() {
    Log::SetConsoleEnabled(false);
    Input::Reset();
    Joystick::direction = glm::vec2(0.0f);
  }
  ~PlayerController_InAScene() override {
    Joystick::direction = glm::vec2(0.0f);
    Input::Reset();
    Log::SetConsoleEnabled(true);
  }

  // A flat floor with its top at y = 0 and a capsule player standing on it.
  void Build(bool withFloor = true) {
    // Gravity follows the same flag. Without a floor it is zero, so the player hovers at its start
    // height instead of falling.
    if (withFloor) {
      auto* floor = scene.CreateObject("Floor")->AddComponent<Collider>();
      floor->size = glm::vec3(200.0f, 1.0f, 200.0f);
      // The box is 1 unit thick, so a centre at -0.5 puts its top at -0.5 + 0.5 = 0.
      floor->transform().SetPosition({0.0f, -0.5f, 0.0f});
    }
    player = scene.CreateObject("Player");
    player->SetTag("Player");
    player->transform().SetPosition(kStart);
    mover = player->AddComponent<CharacterMover>();
    animator = player->AddComponent<Animator>();
    carry = player->AddComponent<CarryItemCtrl>();
    carry->isPlayer = true;
    controller = player->AddComponent<PlayerController>();
    controller->speed = 4.0f;
    controller->gravity = withFloor ? -10.0f : 0.0f;
    controller->anim = animator;
    Settle();
  }
  // Three frames let the new components start and the capsule come to rest, so that no start-up
  // movement counts as walking.
  void Settle() { test::TickFrames(scene, 3); }
  glm::vec3 Ground(glm::vec3 p) const { return {p.x, 0.0f, p.z}; }
  // Runs `seconds` with the stick held at `d`, returning the ground displacement.
  glm::vec3 Walk(glm::vec2 d, float seconds) {
    const glm::vec3 before = player->transform().position();
    // The stick stays held after Walk returns. Later ticks keep walking the player until another
    // Walk or the destructor changes the direction.
    Joystick::direction = d;
    test::TickSeconds(scene, seconds);
    return Ground(player->transform().position() - before);
  }

  // Members are destroyed in reverse order, so this must stay declared before the scene for the
  // directory to exist while components shut down.
  test::TempDataDir data_{"sweetshop-player"};  // outlives the scene
  Scene scene;
  // These stay null until Build fills them in. The test without a mover skips Build and sets just
  // the player and the controller.
  GameObject* player = nullptr;
  CharacterMover* mover = nullptr;
  Animator* animator = nullptr;
  CarryItemCtrl* carry = nullptr;
  PlayerController* controller = nullptr;
};

// A positive angle turns +x toward +z: x' = x cos a - z sin a and z' = x sin a + z cos a. For (0,
// 0, 1) at 120 degrees that gives (-sin 120, 0, -0.5).
TEST(PlayerController_Rotate, TurnsInTheGroundPlaneAndDropsTheHeight) {
  struct Case {
    glm::vec3 point;
    float angle;
    glm::vec3 expected;
  };
  const float s45 = std::sqrt(0.5f);
  for (const Case& c : {Case{{1, 0, 0}, 90, {0, 0, 1}}, Case{{0, 0, 1}, 90, {-1, 0, 0}},
                        Case{{0, 0, 1}, -45, {s45, 0, s45}},
                        Case{{0, 0, 1}, 120, {-std::sin(glm::radians(120.0f)), 0, -0.5f}},
                        Case{{2, 7, 0}, 0, {2, 0, 0}}, Case{{1, 0, 0}, 360, {1, 0, 0}}}) {
    const glm::vec3 r = PlayerController::Rotate(c.point, c.angle);
    EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.angle;
    // An exact comparison, because the height is dropped and not computed: the point with y = 7
    // must come back with y = 0 even at angle 0.
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_NEAR(r.z, c.expected.z, 1e-5f) << c.angle;
  }
}

TEST_F(PlayerController_InAScene, StickUpWalksAlongTheTurnedDirectionAtFullSpeedFacingItsWay) {
  Build();
  EXPECT_EQ(PlayerController::instance.Get(), controller);
  EXPECT_FLOAT_EQ(controller->playerSpeed, 4.0f) << "levels read as 0 without a game manager";
  // Each pass starts where the last one ended. Walk returns a displacement, so the starting point
  // does not matter, and one second at speed 4 must cover 4 units whatever the angle.
  for (const float angle : {120.0f, -45.0f, 0.0f}) {
    controller->rotateAngle = angle;
    const glm::vec3 moved = Walk({0.0f, 1.0f}, 1.0f);
    const glm::vec3 along = PlayerController::Rotate({0, 0, 1}, angle);
    EXPECT_NEAR(glm::length(moved), 4.0f, 0.1f) << angle;
    EXPECT_NEAR(glm::dot(glm::normalize(moved), along), 1.0f, kEps) << angle;
    const glm::vec3 facing = player->transform().forward();
    EXPECT_NEAR(facing.x, along.x, kEps) << angle;
    EXPECT_NEAR(facing.z, along.z, kEps) << angle;
  }
  EXPECT_TRUE(animator->GetBool("Move"));
  EXPECT_TRUE(mover->isGrounded()) << "gravity keeps it on the floor";
  EXPECT_NEAR(player->transform().position().y, kStart.y, 0.05f);
}

TEST_F(PlayerController_InAScene, AStillStickNeitherMovesNorTurnsTheCharacter) {
  Build();
  // Walking first leaves the player with a turned facing, so a still stick that reset the rotation
  // would be noticed.
  Walk({1.0f, 0.0f}, 0.2f);
  const glm::quat facing = player->transform().rotation();
  const glm::vec3 moved = Walk({0.0f, 0.0f}, 0.5f);
  EXPECT_NEAR(glm::length(moved), 0.0f, kEps);
  // A quaternion and its negative are the same rotation, hence the absolute value: 1 means the
  // facing is unchanged.
  EXPECT_NEAR(std::abs(glm::dot(player->transform().rotation(), facing)), 1.0f, 1e-6f);
  EXPECT_FALSE(animator->GetBool("Move"));
}

TEST_F(PlayerController_InAScene, WhileMovingIsOffTheStickIsIgnoredAndMoveIsFalse) {
  Build();
  const glm::quat facing = player->transform().rotation();
  controller->isMove = false;
  const glm::vec3 moved = Walk({0.0f, 1.0f}, 0.5f);
  EXPECT_NEAR(glm::length(moved), 0.0f, kEps);
  EXPECT_NEAR(std::abs(glm::dot(player->transform().rotation(), facing)), 1.0f, 1e-6f);
  EXPECT_FALSE(animator->GetBool("Move"));
}

// Comparing two walks keeps the base speed out of the check: 4 * 0.5 = 2 units plain against 2 *
// 1.8 = 3.6 rewarded.
TEST_F(PlayerController_InAScene, TheRewardMakesEveryStepOnePointEightTimesAsLong) {
  Build();
  const float plain = glm::length(Walk({1.0f, 0.0f}, 0.5f));
  controller->isRewardMoveSpeed = true;
  const float rewarded = glm::length(Walk({1.0f, 0.0f}, 0.5f));
  EXPECT_NEAR(rewarded / plain, 1.8f, 0.02f);
}

TEST_F(PlayerController_InAScene, TheStickSteersTheSameInTheAir) {
  Build(/*withFloor=*/false);
  const glm::vec3 first = Walk({1.0f, 0.0f}, 0.1f);
  const glm::vec3 second = Walk({1.0f, 0.0f}, 0.1f);
  // If the turned direction were fed back into the next airborne frame, the heading would keep
  // rotating and the two walks would disagree.
  EXPECT_NEAR(glm::dot(glm::normalize(first), glm::normalize(second)), 1.0f, kEps)
      << "an airborne frame must not turn the direction again";
  // This pins the heading to a single turn. The test sets no angle, so 120 degrees is the
  // controller's own default.
  EXPECT_NEAR(glm::dot(glm::normalize(second), PlayerController::Rotate({1, 0, 0}, 120.0f)), 1.0f,
              kEps);
}

TEST_F(PlayerController_InAScene, RaisedLevelsApplyAtOnceToSpeedAndCapacity) {
  // The manager exists before the player, so the controller and the carry stack already find
  // levels when they start.
  auto* manager = scene.CreateObject("GameManager")->AddComponent<GameManager>();
  Build();
  EXPECT_EQ(carry->MaxCount, 2) << "capacity level 0";
  manager->playerMoveSpeedLevel = 3;
  manager->playerCapacityLevel = 2;
  // No tick follows before the checks, so both new values must be in place when this call returns.
  controller->UpdatePlayerLevel();
  EXPECT_FLOAT_EQ(controller->playerSpeed, 4.0f * 1.3f);
  EXPECT_EQ(carry->MaxCount, 8);
  EXPECT_NEAR(glm::length(Walk({0.0f, 1.0f}, 1.0f)), 5.2f, 0.1f);

  CaptureSink log;
  // At a tenth per level, as level 3 giving 1.3 suggests, -20 would make the factor 1 - 2 = -1 and
  // the speed -4. The base speed is used instead, with a warning.
  manager->playerMoveSpeedLevel = -20;
  controller->UpdatePlayerSpeed();
  EXPECT_FLOAT_EQ(controller->playerSpeed, 4.0f) << "a broken level never walks backwards";
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "speed level -20"));
}

TEST_F(PlayerController_InAScene, TheCarryStackIsFoundOnThePlayerWhenTheSceneGivesNone) {
  Build();
  // Clearing the reference after Build stands for a scene that never set it. The update must then
  // find the component on the player's own object.
  controller->carryItemCtrl = nullptr;
  controller->UpdatePlayerLevel();
  EXPECT_EQ(controller->carryItemCtrl.Get(), carry);
}

TEST_F(PlayerController_InAScene, SidePosStepsTwoAndAHalfUnitsAlongX) {
  Build();
  const glm::vec3 before = player->transform().position();
  controller->SidePos();
  EXPECT_NEAR(player->transform().position().x - before.x, 2.5f, kEps);
}

TEST_F(PlayerController_InAScene, APlayerWithoutAMoverSaysSoOnceAndStays) {
  // The sink is in place before the player exists, so warnings from its creation are counted too.
  // Five frames with the stick held must still add up to one.
  CaptureSink log;
  player = scene.CreateObject("Player");
  controller = player->AddComponent<PlayerController>();
  Joystick::direction = {1.0f, 0.0f};
  test::TickFrames(scene, 5);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_NEAR(glm::length(player->transform().position()), 0.0f, kEps);
}

TEST_F(PlayerController_InAScene, ADragOnTheScreenWalksThePlayerAndTheReleaseStopsIt) {
  Build();
  GameObject* base = scene.CreateObject("Base");
  base->AddComponent<ScreenRect>()->width = 200.0f;
  base->AddComponent<Image>();
  GameObject* knob = scene.CreateObject("Knob");
  knob->AddComponent<ScreenRect>();
  knob->AddComponent<Image>();
  auto* stick = scene.CreateObject("Joystick")->AddComponent<Joystick>();
  stick->center = base->GetComponent<ScreenRect>();
  stick->knob = knob->GetComponent<ScreenRect>();
  // The widgets and the joystick were added after Build had settled, so they need frames of their
  // own to start.
  Settle();

  const glm::vec3 before = player->transform().position();
  Input::Feed::PointerDown({640.0f, 360.0f});
  scene.Tick(kFrame);
  // The press gets a frame of its own so that the stick knows where the drag began. The 100 pixels
  // to the right are half the base's width of 200 and give full speed: 4 * 0.5 = 2 units.
  Input::Feed::PointerMove({740.0f, 360.0f});  // to the right
  test::TickSeconds(scene, 0.5f);
  const glm::vec3 moved = Ground(player->transform().position() - before);
  EXPECT_NEAR(glm::length(moved), 2.0f, 0.1f);
  EXPECT_NEAR(glm::dot(glm::normalize(moved), PlayerController::Rotate({1, 0, 0}, 120.0f)), 1.0f,
              kEps);

  Input::Feed::PointerUp({740.0f, 360.0f});
  // One frame carries the release through to the player before the resting position is read.
  scene.Tick(kFrame);
  const glm::vec3 stopped = player->transform().position();
  test::TickSeconds(scene, 0.2f);
  EXPECT_NEAR(glm::length(Ground(player->transform().position() - stopped)), 0.0f, kEps);
  EXPECT_FALSE(animator->GetBool("Move"));
}

}  // namespace
}  // namespace sweetshop
