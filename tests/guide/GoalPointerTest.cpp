// Where the edge arrow goes for goals on and off the screen, and the pointer driven by a real
// camera.

#include "guide/GoalPointer.h"

#include "engine/EngineComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace sweetshop {
namespace {

// Checks where the edge arrow lands, first as plain arithmetic and then in a running scene. A
// table of projected points goes through PlaceEdgeArrow, and the result is compared by visibility,
// position, side and angle. The fixture builds a camera, an arrow, a hint and a GoalPointer, and
// its test sets goals in world space and reads the arrow and hint back after a tick. Both halves
// use a 1280 by 720 screen with y growing downwards.
const Rect kScreen{{0.0f, 0.0f}, {1280.0f, 720.0f}};
const Rect kPlayArea{{0.0f, 120.0f}, {1280.0f, 600.0f}};  // below a 120-pixel HUD band
// The arrow's centre stays this far inside each edge, so on kScreen it ranges over x 32 to 1248
// and y 32 to 688.
constexpr float kInset = 32.0f;
constexpr float kPi = std::numbers::pi_v<float>;

// The position, side and angle are compared only when shown is true, so hidden rows leave them
// blank. Angles start at 0 for up and grow clockwise: right is pi/2, down is pi, left is -pi/2.
struct EdgeCase {
  const char* where;
  glm::vec3 screen;  // x, y, depth
  Rect area;
  bool shown;
  glm::vec2 position;
  EdgeSide side;
  float angle;
};

// Expected positions lie on the ray from the area's centre towards the point, cut off at the inset
// edge. For the point (1640, -640) the offset is (1000, -1000); the room is 608 across and 328 up,
// so the scale is 0.328 and the arrow lands at (968, 32).
const EdgeCase kEdgeCases[] = {
    {"in the middle of the screen", {640, 360, 10}, kScreen, false, {}, EdgeSide::None, 0},
    {"just inside a corner", {1279, 719, 10}, kScreen, false, {}, EdgeSide::None, 0},
    {"far right, level with the centre",
     {5000, 360, 10},
     kScreen,
     true,
     {1248, 360},
     EdgeSide::Right,
     kPi / 2},
    {"far left", {-3000, 360, 10}, kScreen, true, {32, 360}, EdgeSide::Left, -kPi / 2},
    {"straight above", {640, -900, 10}, kScreen, true, {640, 32}, EdgeSide::Top, 0},
    {"straight below", {640, 2000, 10}, kScreen, true, {640, 688}, EdgeSide::Bottom, kPi},
    // Along the diagonal the short side of the screen is met first.
    {"up and to the right",
     {640 + 1000, 360 - 1000, 10},
     kScreen,
     true,
     {640 + 328, 32},
     EdgeSide::Top,
     kPi / 4},
    {"on screen but under the HUD band",
     {640, 60, 10},
     kPlayArea,
     true,
     {640, 152},
     EdgeSide::Top,
     0},
    {"in the play area", {640, 400, 10}, kPlayArea, false, {}, EdgeSide::None, 0},
    // Behind the camera the projection is mirrored: a point drawn above is really below.
    {"behind the camera, projected above",
     {640, 100, -5},
     kScreen,
     true,
     {640, 688},
     EdgeSide::Bottom,
     kPi},
    {"behind the camera, at the centre",
     {640, 360, -5},
     kScreen,
     true,
     {640, 688},
     EdgeSide::Bottom,
     kPi},
};

TEST(PlaceEdgeArrow, HidesForVisibleGoalsAndSitsOnTheEdgeTowardsHiddenOnes) {
  for (const EdgeCase& c : kEdgeCases) {
    const EdgeArrowPlacement placed = PlaceEdgeArrow(c.screen, c.area, kInset);
    EXPECT_EQ(placed.shown, c.shown) << c.where;
    if (!c.shown || !placed.shown) continue;
    EXPECT_NEAR(placed.position.x, c.position.x, 0.5f) << c.where;
    EXPECT_NEAR(placed.position.y, c.position.y, 0.5f) << c.where;
    EXPECT_EQ(placed.side, c.side) << c.where;
    // The remainder folds the difference into -pi to pi, so an arrow pointing down passes with
    // either pi or -pi.
    EXPECT_NEAR(std::remainder(placed.angle - c.angle, 2.0f * kPi), 0.0f, 1e-3f) << c.where;
    // The arrow stays whole inside the area.
    EXPECT_GE(placed.position.x - kInset, c.area.min.x - 0.5f) << c.where;
    EXPECT_LE(placed.position.x + kInset, c.area.max().x + 0.5f) << c.where;
    EXPECT_GE(placed.position.y - kInset, c.area.min.y - 0.5f) << c.where;
    EXPECT_LE(placed.position.y + kInset, c.area.max().y + 0.5f) << c.where;
  }
}

TEST(PlaceEdgeArrow, AGoalThatCannotBeProjectedStillGetsAnArrow) {
  const float nan = std::nanf("");
  const EdgeArrowPlacement placed = PlaceEdgeArrow({nan, nan, nan}, kScreen, kInset);
  EXPECT_TRUE(placed.shown);
  // A NaN point has no direction, so no particular side is demanded, just a position on the
  // screen.
  EXPECT_TRUE(kScreen.Contains(placed.position));
}

class GoalPointer_WithACamera : public ::testing::Test {
 protected:
  GoalPointer_WithACamera() {
    Log::SetConsoleEnabled(false);
    RegisterEngineComponents();
    Input::SetScreenSize(1280, 720);
    scene.MakeCurrent();
    GameObject* eye = scene.CreateObject("Camera");
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    eye->transform().SetPosition({0.0f, 0.0f, -10.0f});  // looking along +z at the origin
    arrow = scene.CreateObject("EdgeArrow");
    auto* rect = arrow->AddComponent<ScreenRect>();
    rect->width = 64.0f;
    rect->height = 64.0f;
    image = arrow->AddComponent<Image>();
    GameObject* hud = scene.CreateObject("GuideHud");
    pointer = hud->AddComponent<GoalPointer>();
    pointer->edgeArrow = arrow;
    GameObject* line = scene.CreateObject("Hint");
    hint = line->AddComponent<Text>();
    pointer->hint = hint;
  }
  // The screen size and console logging outlive the fixture, so they are put back for the tests
  // that follow.
  ~GoalPointer_WithACamera() override {
    Input::Reset();
    Log::SetConsoleEnabled(true);
  }

  Scene scene;
  GameObject* arrow = nullptr;
  Image* image = nullptr;
  GoalPointer* pointer = nullptr;
  Text* hint = nullptr;
};

TEST_F(GoalPointer_WithACamera, ShowsTheArrowOnlyWhileTheGoalIsOutOfSight) {
  pointer->SetGoal(glm::vec3(0.0f), "Collect the money");
  test::TickFrames(scene, 1);
  EXPECT_FALSE(arrow->activeSelf()) << "the goal is in the middle of the picture";
  EXPECT_EQ(hint->text, "Collect the money");
  EXPECT_TRUE(hint->gameObject().activeSelf());

  // The goal is 100 units sideways at a depth of 10, well outside the view, while y 0 keeps it
  // level with the camera.
  pointer->SetGoal(glm::vec3(100.0f, 0.0f, 0.0f), "Collect the money");
  test::TickFrames(scene, 1);
  ASSERT_TRUE(arrow->activeSelf()) << "the goal is far to the right";
  EXPECT_EQ(image->sprite, "ArrowRight");
  const Rect at = arrow->GetComponent<ScreenRect>()->WorldRect();
  // The 64-pixel arrow touches the screen edge, which puts its centre at 1248, as in the far right
  // row of the table.
  EXPECT_NEAR(at.max().x, 1280.0f, 1.0f);
  EXPECT_NEAR(at.center().y, 360.0f, 1.0f);

  pointer->SetGoal(std::nullopt, "");
  test::TickFrames(scene, 1);
  EXPECT_FALSE(arrow->activeSelf());
  EXPECT_FALSE(hint->gameObject().activeSelf()) << "no hint without a goal";
}

}  // namespace
}  // namespace sweetshop
