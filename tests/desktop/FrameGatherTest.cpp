/*
 * Checks how a scene becomes the data for one frame: Gather reads the mesh renderers and the view
 * camera and fills FrameData with one list of instances per MeshShape. The fixture builds a scene
 * with a tagged camera, and each test adds objects, gathers, and inspects the lists. Several tests
 * index a list directly, so they rely on instances coming out in the order the objects were
 * created.
 */
#include "desktop/FrameGather.h"

#include "engine/animation/Animator.h"
#include "engine/animation/MeshRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "support/TestWorld.h"

namespace sweetshop::desktop {
namespace {

class FrameGather_InAScene : public ::testing::Test {
 protected:
  FrameGather_InAScene() {
    // Input is static state shared by the whole test program, so it is reset and given a known
    // screen size before each test.
    Input::Reset();
    Input::SetScreenSize(1280, 720);
    GameObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetPosition({0.0f, 10.0f, -10.0f});
    cameraObject->transform().LookAt({0.0f, 0.0f, 0.0f});
    cameraObject->AddComponent<Camera>();
  }
  MeshRenderer* Mesh(const char* name, PrimitiveType shape, glm::vec3 at = glm::vec3(0.0f),
                     Transform* parent = nullptr) {
    GameObject* object = scene.CreateObject(name, parent);
    // The position is local, so with a parent `at` is an offset from that parent.
    object->transform().SetLocalPosition(at);
    auto* mesh = object->AddComponent<MeshRenderer>();
    mesh->primitive = shape;
    return mesh;
  }
  // The lists are indexed by MeshShape, not by the PrimitiveType set on the renderer. The two
  // differ for a capsule, which fills the cylinder and sphere lists.
  std::size_t Count(MeshShape shape) const {
    return frame.meshes[static_cast<std::size_t>(shape)].size();
  }

  Scene scene;
  FrameGather gather;
  FrameData frame;
};

TEST_F(FrameGather_InAScene, DrawsOnlyEnabledRenderersOnActiveObjects) {
  Mesh("shown", PrimitiveType::Box);
  Mesh("disabled", PrimitiveType::Box)->SetEnabled(false);
  Mesh("hidden", PrimitiveType::Box)->gameObject().SetActive(false);
  GameObject* parent = scene.CreateObject("inactive parent");
  Mesh("child of inactive", PrimitiveType::Box, {}, &parent->transform());
  // The child stays active itself and must be left out because of its parent alone.
  parent->SetActive(false);
  // Two enabled renderers that would show nothing are dropped as well: one with zero alpha, one
  // with zero height. That leaves one box out of six.
  Mesh("clear", PrimitiveType::Box)->color.a = 0.0f;
  Mesh("flat", PrimitiveType::Box)->size = glm::vec3(1.0f, 0.0f, 1.0f);
  gather.Gather(scene, frame);
  EXPECT_EQ(Count(MeshShape::Box), 1u);
  EXPECT_TRUE(frame.camera.valid);
}

TEST_F(FrameGather_InAScene, ACapsuleIsACylinderWithTwoRoundEnds) {
  MeshRenderer* capsule = Mesh("capsule", PrimitiveType::Capsule, {2.0f, 0.0f, 0.0f});
  capsule->size = {0.6f, 2.0f, 0.6f};
  // Raises the shape by 1 above its object, so a height of 2 runs from y = 0 to y = 2.
  capsule->center = {0.0f, 1.0f, 0.0f};
  gather.Gather(scene, frame);
  ASSERT_EQ(Count(MeshShape::Cylinder), 1u);
  ASSERT_EQ(Count(MeshShape::Sphere), 2u);
  const glm::mat4& body =
      frame.meshes[static_cast<std::size_t>(MeshShape::Cylinder)][0].instance.model;
  // The length of a model matrix column is the scale along that axis. The radius is 0.6 / 2 = 0.3,
  // so the cylinder is 2.0 - 0.6 = 1.4 tall.
  EXPECT_NEAR(glm::length(glm::vec3(body[1])), 1.4f, 1e-4f);  // 2.0 tall minus two radii
  EXPECT_NEAR(glm::length(glm::vec3(body[0])), 0.6f, 1e-4f);
  float lowest = 1e9f;
  float highest = -1e9f;
  for (const GatheredMesh& end : frame.meshes[static_cast<std::size_t>(MeshShape::Sphere)]) {
    EXPECT_NEAR(end.instance.model[3].x, 2.0f, 1e-5f);
    // The sphere centres belong at y = 0.3 and y = 1.7; taking the radius off one and adding it to
    // the other gives the ends, 0 and 2.
    lowest = std::min(lowest, end.instance.model[3].y - 0.3f);
    highest = std::max(highest, end.instance.model[3].y + 0.3f);
  }
  EXPECT_NEAR(lowest, 0.0f, 1e-5f);  // the capsule spans 0..2 around its centre at 1
  EXPECT_NEAR(highest, 2.0f, 1e-5f);
  // Counts renderers, not the three pieces this one was split into.
  EXPECT_EQ(frame.meshRendererCount, 1u);
}

// Whether the gathered shapes cover a floor point (x, z): inside a box's or an upright
// cylinder's footprint.
bool Covers(const FrameData& frame, glm::vec2 p) {
  for (const MeshShape shape : {MeshShape::Box, MeshShape::Cylinder}) {
    for (const GatheredMesh& m : frame.meshes[static_cast<std::size_t>(shape)]) {
      // The inverse model matrix takes the point into the unit shape's own space, where a box
      // reaches 0.5 each way and a cylinder has radius 0.5, so 0.25 squared. Size, position and
      // rotation are then already accounted for.
      const glm::vec3 local(glm::inverse(m.instance.model) * glm::vec4(p.x, 0.0f, p.y, 1.0f));
      const bool in = shape == MeshShape::Box
                          ? std::abs(local.x) <= 0.5f && std::abs(local.z) <= 0.5f
                          : local.x * local.x + local.z * local.z <= 0.25f;
      if (in) return true;
    }
  }
  return false;
}

TEST_F(FrameGather_InAScene, ARoundedBoxCoversItsRoundedOutlineAndNothingBeyond) {
  // A 4 x 2 mark with corners of radius 0.5, turned a quarter round at (3, 0, 1).
  MeshRenderer* mark = Mesh("mark", PrimitiveType::Box, {3.0f, 0.0f, 1.0f});
  mark->size = {4.0f, 0.02f, 2.0f};
  mark->cornerRadius = 0.5f;
  mark->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  gather.Gather(scene, frame);
  EXPECT_EQ(frame.meshRendererCount, 1u);
  // In the mark's own frame: x along its 4-unit side.
  auto world = [&](float x, float z) {
    // The mark's size lives on the renderer, not the transform, so x and z here are in world units
    // along the mark's sides: x runs from -2 to 2 and z from -1 to 1.
    const glm::vec3 w = mark->transform().TransformPoint({x, 0.0f, z});
    return glm::vec2(w.x, w.z);
  };
  // About 0.146. The corner's arc is centred at (1.5, 0.5), and its 45 degree point is at (2 - d,
  // 1 - d), or about (1.854, 0.854). Moving 0.05 outward on both axes gives a distance of 0.57
  // from that centre, past the radius of 0.5; moving 0.05 inward gives 0.43.
  const float d = 0.5f - 0.5f / std::sqrt(2.0f);  // how far a corner's round is cut in
  struct Case {
    glm::vec2 local;
    bool covered;
  } cases[] = {
      {{0.0f, 0.0f}, true},
      {{1.95f, 0.0f}, true},
      {{2.05f, 0.0f}, false},
      {{0.0f, 0.95f}, true},
      {{0.0f, -1.05f}, false},
      {{1.5f, 0.95f}, true},
      {{2.0f - d + 0.05f, 1.0f - d + 0.05f}, false},  // just past the round of a corner
      {{2.0f - d - 0.05f, -1.0f + d + 0.05f}, true},  // just inside it
      {{1.98f, 0.98f}, false},
      {{-1.98f, -0.98f}, false},  // where a square corner was
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Covers(frame, world(c.local.x, c.local.y)), c.covered)
        << "at (" << c.local.x << ", " << c.local.y << ") of the mark";
  }
}

TEST_F(FrameGather_InAScene, SeeThroughRenderersCastNoShadowAndShadowlessOnesNeither) {
  Mesh("glass", PrimitiveType::Box)->color = {1, 1, 1, 0.4f};
  Mesh("pad", PrimitiveType::Box)->castShadows = false;
  Mesh("crate", PrimitiveType::Box);
  gather.Gather(scene, frame);
  const auto& boxes = frame.meshes[static_cast<std::size_t>(MeshShape::Box)];
  // Fatal on a wrong count, because the checks below index the list: glass is 0, pad is 1 and
  // crate is 2.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_TRUE(boxes[0].transparent);
  EXPECT_FALSE(boxes[0].castsShadow);
  EXPECT_FALSE(boxes[1].castsShadow);
  EXPECT_TRUE(boxes[2].castsShadow);
}

// The normal matrix must undo a non-uniform scale, or lit faces of flat boxes turn dark.
TEST_F(FrameGather_InAScene, NormalsStayPerpendicularUnderNonUniformSize) {
  MeshRenderer* slab = Mesh("slab", PrimitiveType::Box);
  slab->size = {4.0f, 0.1f, 1.0f};
  slab->gameObject().transform().SetLocalEulerAngles({0.0f, 0.0f, 30.0f});
  gather.Gather(scene, frame);
  const MeshInstance& i = frame.meshes[static_cast<std::size_t>(MeshShape::Box)][0].instance;
  // The instance carries the normal matrix as three separate columns, put back together here.
  const glm::mat3 normal(i.normal0, i.normal1, i.normal2);
  const glm::vec3 top = glm::normalize(normal * glm::vec3(0, 1, 0));
  // With w = 0 the translation drops out, leaving the direction of the slab's long side. The top
  // normal must be at a right angle to it, so their dot product is zero.
  const glm::vec3 along = glm::vec3(i.model * glm::vec4(1, 0, 0, 0));
  EXPECT_NEAR(glm::dot(top, glm::normalize(along)), 0.0f, 1e-5f);
}

TEST_F(FrameGather_InAScene, AWalkingCharacterBobsAndARestingOneStaysPut) {
  GameObject* walker = scene.CreateObject("walker");
  auto* animator = walker->AddComponent<Animator>();
  // The only difference in setup between the two animators, so the larger movement must come from
  // this flag.
  animator->SetBool("Move", true);
  Mesh("body", PrimitiveType::Box, {0.0f, 1.0f, 0.0f}, &walker->transform());
  GameObject* sitter = scene.CreateObject("still");
  sitter->transform().SetPosition({3.0f, 0.0f, 0.0f});
  sitter->AddComponent<Animator>();
  Mesh("body", PrimitiveType::Box, {0.0f, 1.0f, 0.0f}, &sitter->transform());

  // Track the lowest and highest centre of each body. The test looks at the range over many frames
  // because a single frame could catch the walker at any point of its bob.
  float walkerLow = 1e9f, walkerHigh = -1e9f, stillLow = 1e9f, stillHigh = -1e9f;
  for (int i = 0; i < 40; ++i) {
    // The scene advances before each gather, so every pass sees a new moment of the animation. The
    // same gatherer and frame are reused, and the count of 2 below shows that old instances do not
    // pile up.
    test::TickFrames(scene, 1);
    gather.Gather(scene, frame);
    const auto& boxes = frame.meshes[static_cast<std::size_t>(MeshShape::Box)];
    ASSERT_EQ(boxes.size(), 2u);
    walkerLow = std::min(walkerLow, boxes[0].center.y);
    walkerHigh = std::max(walkerHigh, boxes[0].center.y);
    stillLow = std::min(stillLow, boxes[1].center.y);
    stillHigh = std::max(stillHigh, boxes[1].center.y);
  }
  EXPECT_GT(walkerHigh - walkerLow, 0.04f);
  EXPECT_LT(stillHigh - stillLow, 0.03f);  // breathing only
  // Both bodies sit 1 above their object, so the resting one must stay near that height as well as
  // move little.
  EXPECT_NEAR(stillLow, 1.0f, 0.03f);
}

TEST_F(FrameGather_InAScene, TheViewCameraIsTheTaggedOneEvenWhenAnotherCameraCameFirst) {
  Scene other;
  GameObject* plain = other.CreateObject("Side Camera");
  // The two fields of view differ so that the value alone tells which camera was found.
  plain->AddComponent<Camera>()->fieldOfView = 30.0f;
  GameObject* main = other.CreateObject("Main Camera");
  main->SetTag("MainCamera");
  main->AddComponent<Camera>()->fieldOfView = 70.0f;
  EXPECT_EQ(FindViewCamera(other)->fieldOfView, 70.0f);
  // With the tagged camera inactive, the search falls back to the untagged one; once that is
  // disabled too, the result is null, which callers must handle.
  main->SetActive(false);
  EXPECT_EQ(FindViewCamera(other)->fieldOfView, 30.0f);
  plain->GetComponent<Camera>()->SetEnabled(false);
  EXPECT_EQ(FindViewCamera(other), nullptr);
  // Makes the fixture's scene the current one again before `other` is destroyed at the end of the
  // test.
  scene.MakeCurrent();
}

}  // namespace
}  // namespace sweetshop::desktop
