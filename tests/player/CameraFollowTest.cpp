// The camera's damped follow and the panels that copy its rotation.

#include "player/CameraFollow.h"

#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"
#include "player/CarryItemPanel.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sweetshop {
namespace {

constexpr float kEps = 1e-4f;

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
  const glm::vec3 goal{3.0f + 1.0f, 10.0f + 0.5f, 4.0f - 8.0f - 2.0f};
  EXPECT_NEAR(glm::distance(rig.follow->Goal(), goal), 0.0f, kEps);
  const glm::vec3 start = rig.CameraAt();
  float last = glm::distance(start, goal);
  for (int frame = 0; frame < 180; ++frame) {
    rig.scene.Tick(1.0f / 60.0f);
    const glm::vec3 at = rig.CameraAt();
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

  rig.follow->camTarget = rig.target;
  rig.scene.DestroyImmediate(rig.target);
  test::TickSeconds(rig.scene, 1.0f);
  EXPECT_NEAR(glm::distance(rig.CameraAt(), start), 0.0f, kEps) << "nor once the target is gone";
}

TEST(CameraFollow, ASmoothingTimeOfZeroFollowsAlmostRigidlyWithoutBlowingUp) {
  glm::vec3 velocity{0.0f};
  const glm::vec3 result =
      CameraFollow::SmoothDamp({0, 0, 0}, {10, 0, 0}, velocity, 0.0f, 1.0f / 60.0f);
  EXPECT_NEAR(result.x, 10.0f, 1e-3f);
  EXPECT_LE(result.x, 10.0f) << "never past the goal";
  EXPECT_TRUE(std::isfinite(velocity.x));
}

TEST(CarryItemPanel, TakesTheMainCamerasRotationNotALookAtItsPosition) {
  Rig rig;
  GameObject* object = rig.scene.CreateObject("Panel");
  object->transform().SetPosition({30.0f, 2.0f, -7.0f});
  auto* panel = object->AddComponent<CarryItemPanel>();
  EXPECT_EQ(panel->camera.Get(), rig.camera) << "found at creation by the tag";
  rig.scene.Tick(1.0f / 60.0f);
  EXPECT_NEAR(
      std::abs(glm::dot(object->transform().rotation(), rig.camera->transform().rotation())), 1.0f,
      1e-6f);
  rig.camera->transform().SetEulerAngles({20.0f, -35.0f, 0.0f});
  rig.scene.Tick(1.0f / 60.0f);
  EXPECT_NEAR(
      std::abs(glm::dot(object->transform().rotation(), rig.camera->transform().rotation())), 1.0f,
      1e-6f);
}

TEST(CarryItemPanel, APanelWithASceneSetCameraNeverSearchesForTheMainOne) {
  Rig rig;
  GameObject* other = rig.scene.CreateObject("Other Camera");
  other->transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
  auto* otherCamera = other->AddComponent<Camera>();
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
