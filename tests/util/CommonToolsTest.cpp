// Scene, camera and number helpers.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"
#include "support/TestWorld.h"
#include "util/CommonTools.h"
#include "util/Tags.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

namespace sweetshop {
namespace {

using test::Probe;
using test::TickFrames;
using Journal = std::vector<std::string>;

// Creates an object under `parent`; `local` is an offset from that parent, not a world position.
GameObject* Child(Scene& scene, GameObject& parent, const char* name,
                  glm::vec3 local = glm::vec3(0.0f)) {
  GameObject* o = scene.CreateObject(name, &parent.transform());
  o->transform().SetLocalPosition(local);
  return o;
}

// The first Canvas is nested, so it does not count. Of the two at top level, the inactive one was
// created first and must win over the active one.
TEST(CommonTools, FindSceneRootTakesTheFirstTopLevelObjectOfThatNameActiveOrNot) {
  Scene scene;
  GameObject* parent = scene.CreateObject("Parent");
  Child(scene, *parent, "Canvas");
  GameObject* hidden = scene.CreateObject("Canvas", nullptr, false);
  scene.CreateObject("Canvas");
  EXPECT_EQ(CommonTools::FindSceneRoot("Canvas"), hidden);
  EXPECT_EQ(CommonTools::FindSceneRoot("canvas"), nullptr) << "names match exactly";
  // No tick follows, so the object must drop out of the search as soon as its destruction is asked
  // for.
  scene.Destroy(hidden);
  EXPECT_NE(CommonTools::FindSceneRoot("Canvas"), hidden)
      << "an object on its way out is not found";
}

// Clearing works in two stages. At once, the children are switched off and moved under a holder
// named "_Destory"; on the next tick they and the holder are destroyed. A caller can therefore
// refill the container in the same frame without counting the old children.
TEST(CommonTools, ClearingAContainerTakesEveryChildOutAtOnceKeepingTheirPlace) {
  Journal journal;  // outlives the scene
  Scene scene;
  GameObject* shelf = scene.CreateObject("Shelf");
  shelf->transform().SetPosition({10, 0, 0});
  GameObject* a = Child(scene, *shelf, "A", {1, 0, 0});
  Ref<GameObject> b(Child(scene, *shelf, "B", {2, 0, 0}));
  a->AddComponent<Probe>(journal, "a");
  // Drops the notes from adding the probe, so what follows comes from the clearing alone.
  journal.clear();

  EXPECT_EQ(CommonTools::GetAllChildren(shelf->transform()).size(), 2u);
  CommonTools::StableClearContainerGo(shelf->transform());
  EXPECT_EQ(shelf->transform().childCount(), 0u);
  EXPECT_FALSE(a->activeInHierarchy());
  EXPECT_EQ(journal, (Journal{"a.OnDisable"}));
  // The shelf at 10 plus the offset of 1 gives 11: the move to the holder keeps the world
  // position.
  EXPECT_EQ(a->transform().position(), glm::vec3(11, 0, 0));
  EXPECT_EQ(a->transform().parent()->gameObject().name(), "_Destory");

  TickFrames(scene, 1);
  // `a` is a plain pointer and must not be used after this tick. `b` is a Ref, which can be asked
  // whether its object still lives.
  EXPECT_FALSE(b.IsAlive());
  EXPECT_EQ(CommonTools::FindSceneRoot("_Destory"), nullptr);
  EXPECT_EQ(journal.back(), "a.OnDestroy");
  CommonTools::ClearContainerGo(shelf->transform());  // nothing left: nothing happens
}

// A path that leads nowhere is passed over. The object found leaves its parent and goes inactive
// at once, but lives on until the next tick, which is why the arrow is held by a Ref.
TEST(CommonTools, QuickDestroyRemovesOneObjectFoundByPath) {
  Scene scene;
  GameObject* root = scene.CreateObject("Root");
  GameObject* level = Child(scene, *root, "Level");
  Ref<GameObject> arrow(Child(scene, *level, "Arrow"));
  GameObject* other = Child(scene, *level, "Other");

  CommonTools::QuickDestroy(root->transform(), "Level/Missing");
  CommonTools::QuickDestroy(root->transform(), "Level/Arrow");
  EXPECT_EQ(level->transform().childCount(), 1u);
  EXPECT_FALSE(arrow->activeSelf());
  TickFrames(scene, 1);
  EXPECT_FALSE(arrow.IsAlive());
  EXPECT_TRUE(other->activeInHierarchy());
}

// The grandchild is hidden through its parent, yet its own flag stays on, so switching A back on
// would show it again.
TEST(CommonTools, ChildrenUnactiveClearsOnlyTheDirectChildrensFlags) {
  Scene scene;
  GameObject* root = scene.CreateObject("Root");
  GameObject* a = Child(scene, *root, "A");
  GameObject* grandchild = Child(scene, *a, "Deep");
  CommonTools::ChildrenUnactive(root->transform());
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(grandchild->activeSelf());
  EXPECT_TRUE(root->activeSelf());
}

// The parent is turned 90 degrees about x and doubled in size. Adding 0.45 to the child's local y
// would move it 0.9 along the world's z axis; the helper must give 0.45 straight up instead.
TEST(CommonTools, MoveUpRaisesTheWorldPositionUnderATurnedParent) {
  Scene scene;
  GameObject* parent = scene.CreateObject("Parent");
  parent->transform().SetLocalEulerAngles({90, 0, 0});
  parent->transform().SetLocalScale(glm::vec3(2.0f));
  GameObject* good = Child(scene, *parent, "Good", {0, 0, 1});
  glm::vec3 before = good->transform().position();
  CommonTools::MoveUp(good->transform(), 0.45f);
  glm::vec3 after = good->transform().position();
  EXPECT_NEAR(after.y - before.y, 0.45f, 1e-5f);
  EXPECT_NEAR(after.x, before.x, 1e-5f);
  EXPECT_NEAR(after.z, before.z, 1e-5f);
}

TEST(CommonTools, CameraHelpersUseTheMainCameraAndTheGivenDepth) {
  Scene scene;
  GameObject* holder = scene.CreateObject("Camera");
  // The helpers look the camera up by this tag.
  holder->SetTag(std::string(Tags::MainCamera));
  holder->transform().SetPosition({0, 10, -10});
  holder->transform().LookAt({0, 0, 0});
  Camera* camera = holder->AddComponent<Camera>();

  const glm::vec3 world(1, 0.5f, 2);
  glm::vec3 screen = CommonTools::GetScreenPosition(world);
  EXPECT_EQ(screen, camera->WorldToScreenPoint(world));
  EXPECT_EQ(CommonTools::ScreenPosition(world), screen);
  // The z of a screen point is its depth, so handing the whole point back returns the world
  // position, within rounding.
  glm::vec3 back = CommonTools::CamWorldPosition(screen);
  EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
  // Half the depth on the same line of sight lands midway between the camera and the point.
  glm::vec3 nearer = CommonTools::CamWorldPosition(screen, screen.z / 2);
  EXPECT_NEAR(glm::distance(nearer, holder->transform().position() +
                                        (world - holder->transform().position()) / 2.0f),
              0.0f, 1e-3f);
}

// A camera exists but lacks the tag, so it must not be picked up as a substitute. Points come back
// as zero and the ray as an empty list, so callers need no null check but cannot tell a missing
// camera from a real zero.
TEST(CommonTools, CameraHelpersWithoutAMainCameraAnswerZeroAndWarn) {
  Scene scene;
  scene.CreateObject("Untagged")->AddComponent<Camera>();
  CaptureSink log;
  EXPECT_EQ(CommonTools::GetScreenPosition({1, 2, 3}), glm::vec3(0.0f));
  EXPECT_EQ(CommonTools::CamWorldPosition({1, 2, 3}, 4), glm::vec3(0.0f));
  EXPECT_TRUE(CommonTools::MainCamRayHit().empty());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "util: no main camera"));
}

// The camera looks from (0, 10, -10) through the origin, so the ray falls one unit for each unit
// forward. It meets the pad at the origin, then the floor's top at (0, -1.5, 1.5), and stays at x
// = 0, clear of the object at x = 8. The pad is a trigger and must count as a hit too.
TEST(CommonTools, TheRayThroughThePointerHitsEveryColliderAlongItAndNamesItsObject) {
  Scene scene;
  GameObject* holder = scene.CreateObject("Camera");
  holder->SetTag(std::string(Tags::MainCamera));
  holder->transform().SetPosition({0, 10, -10});
  holder->transform().LookAt({0, 0, 0});
  Camera* camera = holder->AddComponent<Camera>();
  GameObject* pad = scene.CreateObject("Pad");
  pad->AddComponent<Collider>()->isTrigger = true;
  GameObject* floor = scene.CreateObject("Floor");
  floor->transform().SetPosition({0, -2, 2});
  floor->AddComponent<Collider>()->size = glm::vec3(20, 1, 20);
  GameObject* aside = scene.CreateObject("Aside");
  aside->transform().SetPosition({8, 0, 0});
  aside->AddComponent<Collider>();
  TickFrames(scene, 2);  // physics sees the colliders from its next step on

  glm::vec3 onPad = camera->WorldToScreenPoint({0, 0, 0});
  // The ray starts from the pointer's place on screen, so the pointer is put where the pad's
  // centre appears.
  Input::Feed::PointerMove({onPad.x, onPad.y});
  std::vector<RaycastHit> hits = CommonTools::MainCamRayHit();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(&hits[0].collider->gameObject(), pad) << "nearest first";
  EXPECT_EQ(&hits[1].collider->gameObject(), floor);
  EXPECT_TRUE(CommonTools::MainCamHitTar(*pad));
  EXPECT_TRUE(CommonTools::MainCamHitTar(*floor));
  EXPECT_FALSE(CommonTools::MainCamHitTar(*aside));
  // The pointer position is static and would carry over into later tests.
  Input::Reset();
}

// The order of the tests matters only when the bounds are reversed. With min 10 and max 0, the
// value 5 is above max and gives 0 without min being looked at; -5 is not above max but is below
// min, so it gives 10.
TEST(CommonTools, ClampTestsTheUpperBoundFirst) {
  struct Case {
    int val, min, max, expected;
  };
  const Case cases[] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10},
                        {5, 10, 0, 0}, {20, 10, 0, 0}, {-5, 10, 0, 10}};
  for (const Case& c : cases)
    EXPECT_EQ(CommonTools::Clamp(c.val, c.min, c.max), c.expected)
        << c.val << " in " << c.min << ".." << c.max;
}

TEST(CommonTools, RemapIsClampedAndLinearRemapServesEitherOrderOfEnds) {
  struct Case {
    bool linear;
    float in, a, b, c, d, expected;
  };
  const Case cases[] = {
      {false, 5, 0, 10, 0, 100, 50},   {false, -1, 0, 10, 0, 100, 0},
      {false, 11, 0, 10, 0, 100, 100}, {false, 3, 3, 3, 0, 100, 0},
      {false, 4, 3, 3, 0, 100, 100},   {true, 5, 0, 10, 0, 100, 50},
      {true, 2, 0, 10, 100, 0, 80},    {true, 2, 10, 0, 0, 100, 80},
      {true, 2, 10, 0, 100, 0, 20},    {true, -5, 10, 0, 0, 100, 100},
      {true, 15, 10, 0, 100, 0, 100},  {true, 12, 0, 10, 100, 0, 0},
      {true, 3, 3, 3, 7, 9, 7},        {true, 4, 3, 3, 7, 9, 9},
      {true, 3, 3, 3, 9, 7, 9},        {true, 4, 3, 3, 9, 7, 7},
  };
  for (const Case& c : cases) {
    float got = c.linear ? CommonTools::LinearRemap(c.in, c.a, c.b, c.c, c.d)
                         : CommonTools::Remap(c.in, c.a, c.b, c.c, c.d);
    EXPECT_FLOAT_EQ(got, c.expected) << (c.linear ? "LinearRemap(" : "Remap(") << c.in << ", "
                                     << c.a << ", " << c.b << ", " << c.c << ", " << c.d << ")";
  }
}

// The three colour values differ, so the swap of 0.2 and 0.3 is visible; with equal green and blue
// it would go unnoticed.
TEST(CommonTools, AlphaColorKeepsRedSwapsGreenAndBlueAndSetsAlpha) {
  EXPECT_EQ(CommonTools::AlphaColor({0.1f, 0.2f, 0.3f, 1.0f}, 0.5f),
            glm::vec4(0.1f, 0.3f, 0.2f, 0.5f));
}

}  // namespace
}  // namespace sweetshop
