// The camera's damped follow and the panels that copy its rotation.

#include "player/CameraFollow.h"

#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "player/CarryItemPanel.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sweetshop {
namespace {

// Runs a following camera through fixed ticks of a sixtieth of a second and compares where it
// stands with the goal the follow component computes. Rig covers the plain mode, where the goal is
// the target's position plus fixed offsets. FollowRig covers the frameFollow mode, where the view
// is sized from the screen and held over a floor rectangle, and most of its checks place the
// camera straight at the computed position so that damping plays no part. The panel tests mostly
// reuse Rig for its tagged camera and compare rotations only. A scene lives and dies with its
// test, but the screen size sits in the global Input, so FollowRig sets it and resets it.
constexpr float kEps = 1e-4f;

// Plain following with round numbers. The camera starts well away from its goal and on both sides
// of it: below it in x, above it in y and z, so an overshoot in either direction would show. The
// follow fields are filled in after AddComponent but before the first tick, which is when the
// values start to matter.
struct Rig {
  Rig() {
    target = scene.CreateObject("Player");
    target->transform().SetPosition({3.0f, 0.0f, 4.0f});
    GameObject* object = scene.CreateObject("Main Camera");
    object->SetTag("MainCamera");
    camera = object->AddComponent<Camera>();
    follow = object->AddComponent<CameraFollow>();
    follow->distance = 8.0f;
    follow->height = 10.0f;
    follow->smoothness = 0.3f;
    follow->offset = {1.0f, 0.5f, -2.0f};
    follow->camTarget = target;
    object->transform().SetPosition({-20.0f, 30.0f, 15.0f});
    object->transform().SetEulerAngles({50.0f, 10.0f, 0.0f});
  }
  glm::vec3 CameraAt() const { return camera->transform().position(); }

  Scene scene;
  GameObject* target = nullptr;
  Camera* camera = nullptr;
  CameraFollow* follow = nullptr;
};

TEST(CameraFollow, SettlesOnTheGoalBehindAndAboveTheTargetWithoutPassingIt) {
  Rig rig;
  // The goal adds height upwards and takes distance off along z, then adds the offset: x = 3 + 1 =
  // 4, y = 10 + 0.5 = 10.5, z = 4 - 8 - 2 = -6.
  const glm::vec3 goal{3.0f + 1.0f, 10.0f + 0.5f, 4.0f - 8.0f - 2.0f};
  EXPECT_NEAR(glm::distance(rig.follow->Goal(), goal), 0.0f, kEps);
  const glm::vec3 start = rig.CameraAt();
  float last = glm::distance(start, goal);
  for (int frame = 0; frame < 180; ++frame) {
    rig.scene.Tick(1.0f / 60.0f);
    const glm::vec3 at = rig.CameraAt();
    // Both factors have the same sign while the camera is on its starting side. In x the start is
    // -20 and the goal 4, so the second factor is 24 and the product turns negative as soon as the
    // camera's x exceeds 4. The small allowance admits rounding once it has settled.
    for (int axis = 0; axis < 3; ++axis) {
      // Every coordinate stays on its starting side of the goal: no overshoot.
      EXPECT_GE((goal[axis] - at[axis]) * (goal[axis] - start[axis]), -kEps) << "frame " << frame;
    }
    const float now = glm::distance(at, goal);
    EXPECT_LE(now, last + kEps) << "frame " << frame;
    last = now;
  }
  EXPECT_LT(last, 0.01f) << "three seconds are ten smoothing times";
}

TEST(CameraFollow, LagsBehindAMovingTargetAndCatchesUp) {
  Rig rig;
  // Settling first leaves the camera practically on its goal, so the gap measured after the jump
  // comes from the jump alone: the goal moves from x = 4 to x = 14, and a gap above 9 means less
  // than a metre was covered in that frame.
  test::TickSeconds(rig.scene, 3.0f);
  rig.target->transform().SetPosition({13.0f, 0.0f, 4.0f});
  rig.scene.Tick(1.0f / 60.0f);
  const float gap = rig.follow->Goal().x - rig.CameraAt().x;
  EXPECT_GT(gap, 9.0f) << "one frame covers only a little of a sudden jump";
  test::TickSeconds(rig.scene, 0.3f);
  EXPECT_LT(rig.follow->Goal().x - rig.CameraAt().x, 0.5f * gap)
      << "about half within one smoothing time";
  test::TickSeconds(rig.scene, 3.0f);
  EXPECT_NEAR(rig.CameraAt().x, rig.follow->Goal().x, 0.01f);
}

TEST(CameraFollow, WithoutATargetTheCameraStaysWhereItIs) {
  Rig rig;
  rig.follow->camTarget = nullptr;
  const glm::vec3 start = rig.CameraAt();
  test::TickSeconds(rig.scene, 1.0f);
  EXPECT_NEAR(glm::distance(rig.CameraAt(), start), 0.0f, kEps);

  // The target is given back and destroyed with no tick in between, so the camera has had no
  // chance to move and `start` still holds. This covers a reference that was set once and whose
  // object has since gone, as opposed to one that was never set.
  rig.follow->camTarget = rig.target;
  rig.scene.DestroyImmediate(rig.target);
  test::TickSeconds(rig.scene, 1.0f);
  EXPECT_NEAR(glm::distance(rig.CameraAt(), start), 0.0f, kEps) << "nor once the target is gone";
}

TEST(CameraFollow, ASmoothingTimeOfZeroFollowsAlmostRigidlyWithoutBlowingUp) {
  // SmoothDamp takes the velocity by reference as its state between frames, so an infinity or NaN
  // left there by dividing by a zero smoothing time would spoil later frames even if this result
  // looked right. That is why the velocity is checked as well as the position.
  glm::vec3 velocity{0.0f};
  const glm::vec3 result =
      CameraFollow::SmoothDamp({0, 0, 0}, {10, 0, 0}, velocity, 0.0f, 1.0f / 60.0f);
  EXPECT_NEAR(result.x, 10.0f, 1e-3f);
  EXPECT_LE(result.x, 10.0f) << "never past the goal";
  EXPECT_TRUE(std::isfinite(velocity.x));
}

// A following camera over a floor, on a screen of `screen` pixels with the whole screen to play.
struct FollowRig {
  // The screen size has to be in Input before the camera is used to turn pixels into rays. It is
  // global, so only one rig may be alive at a time; a copy would also reset it a second time and
  // carry pointers into the other rig's scene, hence the deleted copies.
  FollowRig(glm::ivec2 screen, glm::vec2 floorMin, glm::vec2 floorMax) : size(screen) {
    Input::SetScreenSize(screen.x, screen.y);
    target = scene.CreateObject("Player");
    GameObject* object = scene.CreateObject("Main Camera");
    object->SetTag("MainCamera");
    camera = object->AddComponent<Camera>();
    camera->fieldOfView = 42.0f;
    object->transform().SetEulerAngles({62.0f, 0.0f, 0.0f});
    follow = object->AddComponent<CameraFollow>();
    follow->frameFollow = true;
    follow->camTarget = target;
    follow->frameMin = floorMin;
    follow->frameMax = floorMax;
  }
  ~FollowRig() { Input::Reset(); }
  FollowRig(const FollowRig&) = delete;
  FollowRig& operator=(const FollowRig&) = delete;

  // Puts the target at `at` and the camera where it follows it.
  void FollowTo(glm::vec3 at) {
    // Assigning the position directly skips the damping, so a single call gives the final view and
    // no ticks are needed.
    target->transform().SetPosition(at);
    camera->transform().SetPosition(
        follow->FollowPosition(glm::vec2(size), Rect{}, target->transform().position()));
  }
  // The ground the screen point looks at.
  glm::vec3 Ground(glm::vec2 pixel) const {
    // Solves origin.y + t * direction.y = 0 for the floor plane y = 0. From a height of 10 with
    // direction.y = -0.8, t is 12.5. The ray must point downwards: a level one would divide by
    // zero.
    const Ray ray = camera->ScreenPointToRay(pixel);
    return ray.GetPoint(-ray.origin.y / ray.direction.y);
  }

  glm::ivec2 size;
  Scene scene;
  GameObject* target = nullptr;
  Camera* camera = nullptr;
  CameraFollow* follow = nullptr;
};

TEST(CameraFollow, FollowingShowsTheShortSidesSpanAroundTheTargetButNoMoreThanTheWidestView) {
  struct Case {
    glm::ivec2 screen;
    float across;  // metres across the screen at the target
  };
  // The shorter side spans 11 metres and the longer one grows with the aspect ratio: 1024x768
  // gives 14.67 and 1280x720 gives 19.56. At 2400x1080 the ratio would ask for 24.4, so the limit
  // of 20 applies. The floor reaches 100 metres each way, which keeps its edges out of this test.
  for (const Case c : {Case{{480, 800}, 11.0f}, Case{{1080, 2400}, 11.0f},
                       Case{{1024, 768}, 11.0f * 1024.0f / 768.0f},
                       Case{{1280, 720}, 11.0f * 16 / 9}, Case{{2400, 1080}, 20.0f}}) {
    FollowRig rig(c.screen, {-100.0f, -100.0f}, {100.0f, 100.0f});
    rig.FollowTo({3.0f, 0.0f, -2.0f});
    const glm::vec2 screen(c.screen);
    const glm::vec3 seen = rig.camera->WorldToScreenPoint({3.0f, 0.0f, -2.0f});
    EXPECT_NEAR(glm::distance(glm::vec2(seen), screen * 0.5f), 0.0f, 0.5f)
        << "in the middle at " << c.screen.x << "x" << c.screen.y;
    // Both rays use the target's own screen row. In a tilted view the ground visible across the
    // screen widens with distance, so another row would give another width.
    const glm::vec3 left = rig.Ground({0.0f, seen.y});
    const glm::vec3 right = rig.Ground({screen.x, seen.y});
    EXPECT_NEAR(right.x - left.x, c.across, 0.05f) << c.screen.x << "x" << c.screen.y;
  }
}

TEST(CameraFollow, FollowingKeepsTheViewOverTheFloorAndCentresItWhereTheFloorIsSmaller) {
  struct Case {
    const char* what;
    glm::vec2 floorMin, floorMax;
    glm::vec3 target;
  };
  const Case cases[] = {
      {"near a far corner of a big floor", {-30.0f, -30.0f}, {30.0f, 30.0f}, {27.0f, 0.0f, 27.0f}},
      {"the near edge of a big floor", {-30.0f, -30.0f}, {30.0f, 30.0f}, {0.0f, 0.0f, -29.5f}},
      {"a floor narrower and shallower than the view",
       {2.0f, -6.0f},
       {8.0f, -2.0f},
       {7.5f, 0.0f, -5.5f}},
  };
  for (const Case& c : cases) {
    FollowRig rig({1280, 720}, c.floorMin, c.floorMax);
    rig.FollowTo(c.target);
    const glm::vec3 seen = rig.camera->WorldToScreenPoint(c.target);
    // A positive z means the point lies in front of the camera; without it a point behind could
    // still project to coordinates within the screen.
    EXPECT_TRUE(seen.z > 0.0f && seen.x >= 0.0f && seen.x <= 1280.0f && seen.y >= 0.0f &&
                seen.y <= 720.0f)
        << "the target shows: " << c.what;
    glm::vec2 lo(1e9f);
    glm::vec2 hi(-1e9f);
    // The middles of the screen's edges: the far corners of a tilted view may reach past.
    for (const glm::vec2 edge :
         {glm::vec2(640, 0), glm::vec2(0, 360), glm::vec2(1280, 360), glm::vec2(640, 720)}) {
      const glm::vec3 ground = rig.Ground(edge);
      lo = glm::min(lo, glm::vec2(ground.x, ground.z));
      hi = glm::max(hi, glm::vec2(ground.x, ground.z));
    }
    const float margin = rig.follow->followMargin + 0.01f;
    for (int axis = 0; axis < 2; ++axis) {
      // Axis 0 is world x and axis 1 world z. A view wider than the floor plus a margin at both
      // ends cannot stay inside, so its middle must match the floor's. Comparing sums avoids
      // halving: a floor from 2 to 8 sums to 10, which puts the middle at 5 even with the target
      // at 7.5.
      if (hi[axis] - lo[axis] > c.floorMax[axis] - c.floorMin[axis] + 2.0f * margin) {
        EXPECT_NEAR(lo[axis] + hi[axis], c.floorMin[axis] + c.floorMax[axis], 0.01f)
            << "centred on axis " << axis << ": " << c.what;
      } else {
        EXPECT_GE(lo[axis], c.floorMin[axis] - margin) << "axis " << axis << ": " << c.what;
        EXPECT_LE(hi[axis], c.floorMax[axis] + margin) << "axis " << axis << ": " << c.what;
      }
    }
  }
}

TEST(CameraFollow, FollowingOpensOnTheTargetAndThenTrailsItSmoothly) {
  FollowRig rig({1280, 720}, {-50.0f, -50.0f}, {50.0f, 50.0f});
  rig.target->transform().SetPosition({5.0f, 0.0f, 5.0f});
  // The expected opening position is computed before the first tick, with the same screen size as
  // the rig. The first tick must land on it exactly; the second must not, because by then there is
  // a position to trail from.
  const glm::vec3 first = rig.follow->FollowPosition({1280, 720}, Rect{}, {5.0f, 0.0f, 5.0f});
  rig.scene.Tick(1.0f / 60.0f);
  EXPECT_NEAR(glm::distance(rig.camera->transform().position(), first), 0.0f, kEps)
      << "no flight in at the start";
  rig.target->transform().SetPosition({15.0f, 0.0f, 5.0f});
  rig.scene.Tick(1.0f / 60.0f);
  const float jump = rig.camera->transform().position().x - first.x;
  EXPECT_GT(jump, 0.0f);
  EXPECT_LT(jump, 2.0f) << "one frame covers only a little of a sudden jump";
  test::TickSeconds(rig.scene, 3.0f);
  EXPECT_NEAR(rig.camera->transform().position().x - first.x, 10.0f, 0.01f);
}

TEST(CarryItemPanel, TakesTheMainCamerasRotationNotALookAtItsPosition) {
  Rig rig;
  GameObject* object = rig.scene.CreateObject("Panel");
  object->transform().SetPosition({30.0f, 2.0f, -7.0f});
  auto* panel = object->AddComponent<CarryItemPanel>();
  EXPECT_EQ(panel->camera.Get(), rig.camera) << "found at creation by the tag";
  rig.scene.Tick(1.0f / 60.0f);
  // The dot product of two unit quaternions is the cosine of half the angle between them, and q
  // and -q are the same rotation, hence the absolute value. A tolerance of 1e-6 allows about 0.16
  // degrees. The panel stands far off to the side, where looking at the camera's position would
  // need a clearly different rotation.
  EXPECT_NEAR(
      std::abs(glm::dot(object->transform().rotation(), rig.camera->transform().rotation())), 1.0f,
      1e-6f);
  rig.camera->transform().SetEulerAngles({20.0f, -35.0f, 0.0f});
  rig.scene.Tick(1.0f / 60.0f);
  EXPECT_NEAR(
      std::abs(glm::dot(object->transform().rotation(), rig.camera->transform().rotation())), 1.0f,
      1e-6f);
}

// The panel over a carrier's stack: the carrier walks and turns under it, by a quarter turn or
// by a fiftieth of a degree, and it keeps facing the camera, also after game code turned it.
TEST(CarryItemPanel, OverATurningCarrierKeepsFacingTheCamera) {
  Rig rig;
  GameObject* carrier = rig.scene.CreateObject("Staff");
  // As a child of the carrier the panel inherits its turns, so its world rotation goes wrong
  // whenever the carrier's yaw changes and has to be set again.
  GameObject* object = rig.scene.CreateObject("Panel", &carrier->transform());
  object->transform().SetLocalPosition({0.0f, 2.5f, 0.0f});
  object->AddComponent<CarryItemPanel>();
  const auto facing = [&] {
    return std::abs(glm::dot(object->transform().rotation(), rig.camera->transform().rotation()));
  };
  for (const float yaw : {90.0f, 91.0f, 91.02f, -45.0f}) {
    carrier->transform().SetEulerAngles({0.0f, yaw, 0.0f});
    carrier->transform().SetPosition(carrier->transform().position() + glm::vec3(0.1f, 0, 0));
    rig.scene.Tick(1.0f / 60.0f);
    EXPECT_NEAR(facing(), 1.0f, 2e-7f) << "carrier turned to " << yaw;
  }
  // Neither the carrier nor the camera moves here, so a panel that refreshed itself only when one
  // of them changed would stay turned away.
  object->transform().SetLocalRotation(glm::quat(glm::radians(glm::vec3(0.0f, 30.0f, 0.0f))));
  rig.scene.Tick(1.0f / 60.0f);
  EXPECT_NEAR(facing(), 1.0f, 2e-7f) << "turned away by game code, it faces the camera again";
}

TEST(CarryItemPanel, APanelWithASceneSetCameraNeverSearchesForTheMainOne) {
  Rig rig;
  GameObject* other = rig.scene.CreateObject("Other Camera");
  other->transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
  auto* otherCamera = other->AddComponent<Camera>();
  // Created inactive so the camera can be assigned before the component wakes; on an active object
  // the lookup by tag would already have happened inside AddComponent.
  GameObject* object = rig.scene.CreateObject("Panel", nullptr, false);
  auto* panel = object->AddComponent<CarryItemPanel>();
  panel->camera = otherCamera;
  object->SetActive(true);
  rig.scene.Tick(1.0f / 60.0f);
  EXPECT_FALSE(panel->m_MainCamera) << "the main camera was never looked up";
  EXPECT_NEAR(std::abs(glm::dot(object->transform().rotation(), other->transform().rotation())),
              1.0f, 1e-6f);
}

TEST(CarryItemPanel, WithoutAnyCameraAPanelKeepsItsRotation) {
  Scene scene;
  GameObject* object = scene.CreateObject("Panel");
  object->transform().SetEulerAngles({0.0f, 45.0f, 0.0f});
  const glm::quat before = object->transform().rotation();
  auto* panel = object->AddComponent<CarryItemPanel>();
  scene.Tick(1.0f / 60.0f);
  EXPECT_EQ(panel->MainCamera(), nullptr);
  EXPECT_NEAR(std::abs(glm::dot(object->transform().rotation(), before)), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace sweetshop
