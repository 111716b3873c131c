// Ray casts (the camera ray that clicks on trigger volumes) and the physics sample scene.

#include "engine/EngineComponents.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

// Builds colliders on the coordinate axes, casts rays at them and compares each hit with a
// distance worked out by hand. The fixture owns the scene and a factory for one-collider objects,
// which the plain tests and most parameterized ones use. The cases first pin down what a query
// returns, then how soon a change to a transform or shape reaches it: through a step,
// SyncTransforms or ShapeChanged. The last two tests use their own scenes, one empty and one
// loaded from a file and simulated.
class Physics_Rays : public ::testing::Test {
 protected:
  // The object is created inactive and switched on last, so the collider already has its place,
  // shape and trigger flag when it becomes active. The size stays at its default, which puts a
  // face or surface 0.5 from the centre.
  Collider* Make(const std::string& name, ColliderShape shape, const glm::vec3& at,
                 bool trigger = false) {
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->transform().SetPosition(at);
    auto* c = object->AddComponent<Collider>();
    c->shape = shape;
    c->isTrigger = trigger;
    object->SetActive(true);
    return c;
  }
  // Keeps the order of the hits, so comparing the result with a list checks sorting as well as
  // membership. A hit whose collider handle is empty becomes "<gone>" instead of being
  // dereferenced.
  static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const RaycastHit& h : hits)
      out.push_back(h.collider ? h.collider->gameObject().name() : "<gone>");
    return out;
  }

  Scene scene;
};

TEST_F(Physics_Rays, RaycastAllReturnsEveryColliderAlongTheRayNearestFirst) {
  // Made far to near, so the order cannot come from creation.
  Make("Far", ColliderShape::Sphere, {9, 0, 0});
  Make("Pad", ColliderShape::Box, {6, 0, 0}, true);
  Make("Near", ColliderShape::Box, {3, 0, 0});
  // Spans y from 4.5 to 5.5, so a ray along y = 0 misses it although it shares its x with Near.
  Make("Aside", ColliderShape::Box, {3, 5, 0});
  // The direction has length 2 on purpose: distances must still come out in world units, 3 - 0.5 =
  // 2.5 for Near rather than half that.
  const std::vector<RaycastHit> hits = Physics::RaycastAll({0, 0, 0}, {2, 0, 0});
  ASSERT_EQ(Names(hits), (std::vector<std::string>{"Near", "Pad", "Far"}));
  const float distances[] = {2.5f, 5.5f, 8.5f};
  // The name comparison above is an ASSERT, so there are exactly three hits here and the index
  // stays inside `distances`.
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_NEAR(hits[i].distance, distances[i], 1e-3f) << Names(hits)[i];
    EXPECT_NEAR(hits[i].point.x, distances[i], 1e-3f);
    EXPECT_NEAR(hits[i].normal.x, -1.0f, 1e-3f) << "the surface faces the ray";
  }
}

TEST_F(Physics_Rays, TriggersCanBeLeftOutAndDistanceLimitsTheRay) {
  Make("Near", ColliderShape::Box, {3, 0, 0});
  Make("Pad", ColliderShape::Box, {6, 0, 0}, true);
  Make("Far", ColliderShape::Sphere, {9, 0, 0});
  EXPECT_EQ(
      Names(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, Physics::kUnlimited, QueryTriggers::Ignore)),
      (std::vector<std::string>{"Near", "Far"}));
  // The limit applies to where the ray meets the surface: Pad's near face at 5.5 is within 6,
  // Far's at 8.5 is not.
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 6.0f)),
            (std::vector<std::string>{"Near", "Pad"}));
  RaycastHit hit;
  // Cast back from x = 20, the ray meets Far first, at x = 9.5, which gives 20 - 9.5 = 10.5.
  ASSERT_TRUE(Physics::Raycast({20, 0, 0}, {-1, 0, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Far");
  EXPECT_NEAR(hit.distance, 10.5f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 1, 0}, hit));
  EXPECT_TRUE(Physics::RaycastAll({0, 0, 0}, {0, 0, 0}).empty())
      << "a zero direction finds nothing";
  EXPECT_TRUE(Physics::RaycastAll({3, 0, 0}, {0, 0, 1}).empty())
      << "a ray leaving a shape does not hit it";
}

TEST_F(Physics_Rays, RaysSeeMovedCollidersAfterTheStepOrASyncAndNeverDisabledOnes) {
  Collider* box = Make("Box", ColliderShape::Box, {3, 0, 0});
  box->transform().SetPosition({0, 0, 3});
  // The query still works with the old placement at x = 3, which a ray along +Z misses.
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1})).size(), 0u) << "not synced yet";
  scene.System<PhysicsWorld>().SyncTransforms();
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1})), (std::vector<std::string>{"Box"}));
  // Disabling takes effect without a sync or a step, unlike the move above.
  box->SetEnabled(false);
  EXPECT_TRUE(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).empty());
}

struct PlacedShape {
  const char* name;
  ColliderShape shape;
  glm::vec3 scale;
  glm::vec3 eulerDegrees;
  float distance;  // from a ray along +X from the origin to a shape centred at x = 5
};

// Physics_Rays already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Physics_ShapePlacement : public Physics_Rays,
                               public ::testing::WithParamInterface<PlacedShape> {};

TEST_P(Physics_ShapePlacement, ScaleAndRotationOfTheObjectShapeTheCollider) {
  const PlacedShape& c = GetParam();
  GameObject* object = scene.CreateObject("Shape", nullptr, false);
  object->transform().SetPosition({5, 0, 0});
  object->transform().SetLocalScale(c.scale);
  object->transform().SetLocalEulerAngles(c.eulerDegrees);
  object->AddComponent<Collider>()->shape = c.shape;
  object->SetActive(true);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit)) << c.name;
  EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.name;
}

// Each distance is 5 minus the shape's reach along X. The turned box shows an edge, half its
// diagonal away: 0.5 * 1.41421 = 0.70711. The sphere stays round and takes its largest scale, so
// its radius is 1.5 and the hit is at 3.5. The capsule's radius doubles to 1 with the X scale, and
// lying down it reaches 1, half its length.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Physics_ShapePlacement,
    ::testing::Values(
        PlacedShape{"box", ColliderShape::Box, {1, 1, 1}, {0, 0, 0}, 4.5f},
        PlacedShape{"scaledBox", ColliderShape::Box, {2, 0.5f, 1}, {0, 0, 0}, 4.0f},
        PlacedShape{"turnedBox", ColliderShape::Box, {1, 1, 1}, {0, 45, 0}, 5.0f - 0.70711f},
        PlacedShape{"scaledSphere", ColliderShape::Sphere, {1, 3, 1}, {0, 0, 0}, 3.5f},
        PlacedShape{"capsuleWidthFromXZ", ColliderShape::Capsule, {2, 1, 1}, {0, 0, 0}, 4.0f},
        PlacedShape{"lyingCapsule", ColliderShape::Capsule, {1, 1, 1}, {0, 0, 90}, 4.0f}),
    [](const ::testing::TestParamInfo<PlacedShape>& param) {
      return std::string(param.param.name);
    });

// Edits game code makes between steps without telling anyone, to a collider that has stood
// still for a while: the next step finds each one.
struct QuietEdit {
  const char* name;
  std::function<void(Scene& scene, Collider& box)> edit;
  float distance;  // along +X from the origin to the box's near face afterwards
};

class Physics_QuietEdits : public Physics_Rays, public ::testing::WithParamInterface<QuietEdit> {};

TEST_P(Physics_QuietEdits, AreSeenAtTheNextStep) {
  const QuietEdit& c = GetParam();
  Collider* box = Make("Box", ColliderShape::Box, {5, 0, 0});
  GameObject* holder = scene.CreateObject("Holder");
  // Passing true keeps the box's world position at x = 5, so its local position under the holder
  // is 5 as well.
  box->transform().SetParent(&holder->transform(), true);
  // Several steps pass first so that the box counts as standing still; the edit that follows is
  // not announced through ShapeChanged.
  scene.Tick(Clock::kFixedDeltaTime * 3.0f);
  c.edit(scene, *box);
  scene.Tick(Clock::kFixedDeltaTime);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit)) << c.name;
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.name;
}

// Scaling the parent by 2 moves the box as well as growing it: its centre goes from 5 to 10 and
// its half size to 1, hence 9.
INSTANTIATE_TEST_SUITE_P(
    Edits, Physics_QuietEdits,
    ::testing::Values(
        QuietEdit{"its size", [](Scene&, Collider& box) { box.size = glm::vec3(4.0f); }, 3.0f},
        QuietEdit{"its own scale",
                  [](Scene&, Collider& box) { box.transform().SetLocalScale(glm::vec3(3.0f)); },
                  3.5f},
        QuietEdit{
            "its parent's scale",
            [](Scene&, Collider& box) { box.transform().parent()->SetLocalScale(glm::vec3(2.0f)); },
            9.0f},
        QuietEdit{"its parent moved",
                  [](Scene&, Collider& box) {
                    box.transform().parent()->SetLocalPosition({-2.0f, 0.0f, 0.0f});
                  },
                  2.5f},
        QuietEdit{"moved and resized at once",
                  [](Scene&, Collider& box) {
                    // Both edits must be picked up to reach 6 - 2 = 4: the move alone would give
                    // 5.5, the resize alone 3.
                    box.transform().SetPosition({6.0f, 0.0f, 0.0f});
                    box.size = glm::vec3(4.0f);
                  },
                  4.0f}),
    [](const ::testing::TestParamInfo<QuietEdit>& param) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "its parent's
      // scale" becomes "its_parent_s_scale".
      std::string name = param.param.name;
      for (char& ch : name)
        if (ch == ' ' || ch == '\'') ch = '_';
      return name;
    });

TEST_F(Physics_Rays, AShapeChangedAtRunTimeIsSeenAtOnceWithShapeChangedAndOtherwiseAtTheNextStep) {
  Collider* box = Make("Box", ColliderShape::Box, {5, 0, 0});
  box->size = glm::vec3(4.0f);
  box->ShapeChanged();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
  // No ShapeChanged this time. If the step missed the edit, the ray would still report 3 instead
  // of 5 - 1 = 4.
  box->size = glm::vec3(2.0f);
  scene.Tick(Clock::kFixedDeltaTime);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
}

TEST(Physics_Queries, ASceneWithoutCollidersFindsNothing) {
  Scene scene;
  EXPECT_TRUE(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}).empty());
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
}

TEST(Physics_Sample, TheSampleSceneLoadsAndItsBoxFallsOntoTheFloorThroughThePad) {
  RegisterEngineComponents();
  Scene scene;
  auto file = Resources::Resolve("scenes/samples/physics.json");
  ASSERT_TRUE(file);
  SceneLoadResult loaded = SceneFile::Load(scene, *file);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  GameObject* box = scene.Find("Falling Box");
  GameObject* pad = scene.Find("Trigger Pad");
  // Fatal, because both pointers are dereferenced below.
  ASSERT_TRUE(box && pad);
  ASSERT_NE(box->GetComponent<Rigidbody>(), nullptr);
  struct Watch : Component {
    std::vector<std::string> entered;
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name()); }
  };
  // Attached before the first tick, so it is there for the first entry.
  auto* watch = pad->AddComponent<Watch>();
  const float startY = box->transform().position().y;
  test::TickSeconds(scene, 3.0f);
  EXPECT_LT(box->transform().position().y, startY - 1.0f);
  EXPECT_NEAR(box->transform().position().y, 0.25f, 0.05f) << "resting on the floor";
  // The exact list also fails if the box enters twice or if another object is reported.
  EXPECT_EQ(watch->entered, (std::vector<std::string>{"Falling Box"}));
}

}  // namespace
}  // namespace sweetshop
