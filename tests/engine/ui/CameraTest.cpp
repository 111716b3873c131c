// Camera: screen points in y-down pixels, their inverse, rays, and the GL matrices the
// renderer uses agreeing with all of them.

#include "engine/animation/MeshRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"

#include <gtest/gtest.h>

#include <string>

namespace sweetshop {
namespace {

// Each axis is checked on its own, so the tolerance bounds every component and not the distance,
// and a failure shows which axis is off.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// The shop's view: above and behind the floor's origin, looking down at it.
class Camera_InAScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size is shared static state that other tests change, so each test starts by setting it.
    // The expected centre, 640,360, is half of it.
    Input::SetScreenSize(1280, 720);
    GameObject* object = scene.CreateObject("Main Camera");
    object->SetTag("MainCamera");
    // The position comes before LookAt because the direction to the target depends on where the
    // camera stands.
    object->transform().SetPosition({0.0f, 10.0f, -10.0f});
    object->transform().LookAt({0.0f, 0.0f, 0.0f});
    camera = object->AddComponent<Camera>();
  }
  Scene scene;
  Camera* camera = nullptr;
};

TEST_F(Camera_InAScene, ThePointLookedAtIsTheScreenCentreAtItsViewDepth) {
  glm::vec3 screen = camera->WorldToScreenPoint({0.0f, 0.0f, 0.0f});
  // The origin lies straight ahead of (0, 10, -10), so its depth equals its distance: sqrt(0 + 100
  // + 100), about 14.14 world units. The z of a screen point is that depth, not a 0 to 1 value.
  ExpectNear(screen, {640.0f, 360.0f, std::sqrt(200.0f)}, 1e-3f);
}

TEST_F(Camera_InAScene, WorldDirectionsLandOnTheExpectedSidesOfTheScreen) {
  struct Case {
    const char* what;
    glm::vec3 world;
    int xSide;  // -1 left of centre, 0 centre, +1 right
    int ySide;  // -1 above centre (smaller y), +1 below
  };
  // Each row moves two units along one axis from the point looked at, so the other screen axis
  // must stay at the centre. The camera looks down at 45 degrees, which is why +Z and +Y both move
  // up the screen.
  const Case cases[] = {
      {"+X is right", {2, 0, 0}, +1, 0},
      {"-X is left", {-2, 0, 0}, -1, 0},
      {"+Z (away from the camera) is up the screen", {0, 0, 2}, 0, -1},
      {"-Z (toward the camera) is down the screen", {0, 0, -2}, 0, +1},
      {"+Y rises up the screen", {0, 2, 0}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glm::vec3 s = camera->WorldToScreenPoint(c.world);
    auto side = [](float v, float centre) {
      // Rounding rarely gives exactly 640 or 360, so anything within a hundredth of a pixel counts
      // as the centre.
      return std::abs(v - centre) < 1e-2f ? 0 : (v > centre ? 1 : -1);
    };
    EXPECT_EQ(side(s.x, 640.0f), c.xSide);
    EXPECT_EQ(side(s.y, 360.0f), c.ySide);
    EXPECT_GT(s.z, 0.0f);
  }
}

TEST_F(Camera_InAScene, ScreenToWorldAndTheRayInvertWorldToScreen) {
  const glm::vec3 points[] = {{0, 0, 0}, {3, 0, 2}, {-4, 1.5f, -3}, {6, 0, 8}, {0.5f, 4, 1}};
  for (const glm::vec3& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z));
    glm::vec3 screen = camera->WorldToScreenPoint(p);
    // The depth kept in screen.z makes the inverse unique; a pixel alone fixes only a line of
    // points.
    ExpectNear(camera->ScreenToWorldPoint(screen), p, 1e-3f);
    Ray ray = camera->ScreenPointToRay(glm::vec2(screen));
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    glm::vec3 toPoint = p - ray.origin;
    // The dot product is the distance along the ray only because the direction has unit length,
    // which is checked first. Positive means the point is in front of the origin.
    float along = glm::dot(toPoint, ray.direction);
    EXPECT_GT(along, 0.0f);
    // Taking away the part along the ray leaves the perpendicular offset, whose length is the
    // point's distance from the ray.
    EXPECT_NEAR(glm::length(toPoint - ray.direction * along), 0.0f, 1e-3f)
        << "the ray passes through the point";
  }
  Ray centre = camera->ScreenPointToRay({640.0f, 360.0f});
  ExpectNear(centre.direction, camera->transform().forward(), 1e-5f);
  // Rays start on the near plane, not at the camera's own position.
  ExpectNear(centre.origin,
             camera->transform().position() + camera->transform().forward() * camera->nearClipPlane,
             1e-4f);
}

TEST_F(Camera_InAScene, TheRendererMatricesProjectLikeWorldToScreen) {
  // Size and field of view change after the camera was set up, so the matrices and
  // WorldToScreenPoint must both pick up the current values.
  Input::SetScreenSize(1920, 1080);
  camera->fieldOfView = 40.0f;
  glm::mat4 viewProjection = camera->ViewProjectionMatrix();
  for (const glm::vec3& p : {glm::vec3(0, 0, 0), glm::vec3(3, 0, 2), glm::vec3(-4, 1.5f, -3)}) {
    glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
    // Stops before the division below if the point is not in front of the camera.
    ASSERT_GT(clip.w, 0.0f);
    glm::vec3 ndc = glm::vec3(clip) / clip.w;
    glm::vec3 screen = camera->WorldToScreenPoint(p);
    EXPECT_NEAR((ndc.x * 0.5f + 0.5f) * 1920.0f, screen.x, 1e-2f);
    // GL's y points up and screen y down, hence the flip: ndc.y = 1 gives 0, the top row, and -1
    // gives 1080.
    EXPECT_NEAR((0.5f - ndc.y * 0.5f) * 1080.0f, screen.y, 1e-2f);
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);
    EXPECT_NEAR(clip.w, screen.z, 1e-3f) << "GL's w is the view depth";
  }
  glm::vec4 nearPoint =
      viewProjection *
      glm::vec4(camera->ScreenToWorldPoint({960, 540, camera->nearClipPlane}), 1.0f);
  // The screen's middle at near-plane depth must land on GL's near limit, -1.
  EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-3f);
  Input::SetScreenSize(1280, 720);
}

TEST_F(Camera_InAScene, TheMainCameraIsTheEnabledOneOnAnActiveTaggedObject) {
  EXPECT_EQ(Camera::main(), camera);
  // The tag and the active object are not enough: a disabled camera component is passed over.
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  GameObject* spare = scene.CreateObject("Spare");
  spare->SetTag("MainCamera");
  Camera* second = spare->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), second);
  // The second camera is still enabled here; its inactive object alone rules it out.
  spare->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(Camera_InAScene, ABrokenFieldOfViewOrClipRangeStillGivesFiniteMatrices) {
  // A NaN would spread through every product it enters, and a zero near plane with a far plane
  // behind it breaks the usual projection divisions.
  camera->fieldOfView = std::numeric_limits<float>::quiet_NaN();
  camera->nearClipPlane = 0.0f;
  camera->farClipPlane = -5.0f;
  glm::mat4 m = camera->ViewProjectionMatrix();
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(m[c][r]));
  EXPECT_TRUE(std::isfinite(camera->WorldToScreenPoint({1, 2, 3}).x));
  // The camera's own position has zero view depth, so a plain perspective divide would give
  // infinity or NaN.
  EXPECT_TRUE(std::isfinite(camera->WorldToScreenPoint(camera->transform().position()).x))
      << "a point on the camera itself";
}

TEST(MeshRenderer, TheShapeMatrixPlacesTheUnitShapeByTransformCentreAndSize) {
  Scene scene;
  GameObject* object = scene.CreateObject("Counter");
  object->transform().SetPosition({2, 0, 1});
  object->transform().SetLocalScale({2, 2, 2});
  auto* mesh = object->AddComponent<MeshRenderer>();
  mesh->center = {0, 0.5f, 0};
  mesh->size = {3, 1, 1};
  // (0.5, 0.5, 0.5) is a corner of a unit cube centred on its origin. For x: (0.5 * 3 + 0) * 2 + 2
  // = 5; for y: (0.5 * 1 + 0.5) * 2 + 0 = 2.
  glm::vec3 corner = glm::vec3(mesh->ShapeMatrix() * glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
  ExpectNear(corner, {2 + 3, 0 + 2, 1 + 1}, 1e-5f);  // (0.5 * size + center) * scale + position
}

}  // namespace
}  // namespace sweetshop
