// The sync of colliders with their Transforms: a static collider that game code moves is placed
// where it went and wakes what it leaves, however often it moved before, and shoves aside what
// sleeps in its way; one left alone is never re-placed, so what rests against it sleeps on.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

constexpr float kStep = Clock::kFixedDeltaTime;

struct MoveCase {
  std::string name;
  std::vector<glm::vec3> before;  // places the platform visits before the good lands on it
  friend void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }
};

class PhysicsWorld_MovedStatic : public ::testing::TestWithParam<MoveCase> {
 protected:
  PhysicsWorld_MovedStatic() { scene.MakeCurrent(); }
  GameObject* Platform(const glm::vec3& at) {
    GameObject* object = scene.CreateObject("Platform", nullptr, false);
    object->transform().SetPosition(at);
    object->AddComponent<Collider>()->size = glm::vec3(2.0f, 0.2f, 2.0f);
    object->SetActive(true);
    return object;
  }
  Rigidbody* Good(const glm::vec3& at) {
    GameObject* object = scene.CreateObject("Bread", nullptr, false);
    object->transform().SetPosition(at);
    object->AddComponent<Collider>()->size = glm::vec3(0.4f, 0.3f, 0.4f);
    auto* body = object->AddComponent<Rigidbody>();
    object->SetActive(true);
    return body;
  }
  static bool HitsPlatformBelow(const glm::vec3& at) {
    RaycastHit hit;
    return Physics::Raycast(at + glm::vec3(0.0f, 5.0f, 0.0f), {0.0f, -1.0f, 0.0f}, hit, 10.0f) &&
           hit.collider.Get() != nullptr && hit.collider.Get()->gameObject().name() == "Platform";
  }

  Scene scene;
};

TEST_P(PhysicsWorld_MovedStatic, IsFoundWhereItWentAndWakesTheGoodItLeaves) {
  const MoveCase& c = GetParam();
  GameObject* platform = Platform({0.0f, 0.0f, 0.0f});
  glm::vec3 place(0.0f);
  for (const glm::vec3& next : c.before) {
    platform->transform().SetPosition(next);
    test::TickFrames(scene, 3, kStep);
    EXPECT_TRUE(HitsPlatformBelow(next)) << "moved to " << next.x;
    EXPECT_FALSE(HitsPlatformBelow(place)) << "still found at " << place.x;
    place = next;
  }
  Rigidbody* good = Good(place + glm::vec3(0.0f, 1.0f, 0.0f));
  test::TickSeconds(scene, 3.0f);
  ASSERT_TRUE(good->IsSleeping()) << "resting on the platform";
  const glm::vec3 resting = good->transform().position();
  test::TickSeconds(scene, 1.0f);
  EXPECT_TRUE(good->IsSleeping()) << "a platform left alone does not disturb it";
  EXPECT_EQ(good->transform().position(), resting);

  platform->transform().SetPosition(place + glm::vec3(0.0f, 0.0f, 10.0f));
  test::TickSeconds(scene, 0.5f);
  EXPECT_FALSE(HitsPlatformBelow(place));
  EXPECT_LT(good->transform().position().y, -0.5f) << "woken where the platform was, it falls";
}

INSTANTIATE_TEST_SUITE_P(
    Moves, PhysicsWorld_MovedStatic,
    ::testing::Values(MoveCase{"NeverMovedBefore", {}}, MoveCase{"MovedOnce", {{6.0f, 0.0f, 0.0f}}},
                      MoveCase{"MovedTwice", {{6.0f, 0.0f, 0.0f}, {12.0f, 0.0f, 0.0f}}},
                      MoveCase{"MovedInConsecutiveSteps",
                               {{3.0f, 0.0f, 0.0f}, {6.0f, 0.0f, 0.0f}, {9.0f, 0.0f, 0.0f}}}),
    [](const ::testing::TestParamInfo<MoveCase>& param) { return param.param.name; });

// A customer's capsule is a static collider that its agent moves every frame: walking into a
// good asleep on the floor, it wakes it and shoves it aside rather than passing through it.
TEST(PhysicsWorld_WalkingStatic, ShovesASleepingGoodOutOfItsWay) {
  Scene scene;
  scene.MakeCurrent();
  GameObject* floor = scene.CreateObject("Floor", nullptr, false);
  floor->transform().SetPosition({0.0f, -0.5f, 0.0f});
  floor->AddComponent<Collider>()->size = glm::vec3(20.0f, 1.0f, 20.0f);
  floor->SetActive(true);
  GameObject* goodObject = scene.CreateObject("Bread", nullptr, false);
  goodObject->transform().SetPosition({0.05f, 0.15f, 0.0f});
  goodObject->AddComponent<Collider>()->size = glm::vec3(0.4f, 0.3f, 0.4f);
  auto* good = goodObject->AddComponent<Rigidbody>();
  goodObject->SetActive(true);
  GameObject* walker = scene.CreateObject("Customer", nullptr, false);
  walker->transform().SetPosition({0.0f, 0.9f, -3.0f});
  auto* capsule = walker->AddComponent<Collider>();
  capsule->shape = ColliderShape::Capsule;
  capsule->radius = 0.35f;
  capsule->height = 1.8f;
  walker->SetActive(true);
  test::TickSeconds(scene, 2.0f);
  ASSERT_TRUE(good->IsSleeping());

  const float speed = 1.5f;  // metres a second, a customer's walk
  float closest = 1e9f;
  for (int frame = 0; frame < 240; ++frame) {  // 4 s at 60 Hz: from z = -3 to z = 3
    walker->transform().SetPosition(
        {0.0f, 0.9f, -3.0f + speed * static_cast<float>(frame + 1) / 60.0f});
    scene.Tick(1.0f / 60.0f);
    const glm::vec3 p = good->transform().position();
    const glm::vec3 w = walker->transform().position();
    closest = std::min(closest, glm::length(glm::vec2(p.x - w.x, p.z - w.z)));
  }
  const glm::vec3 p = good->transform().position();
  EXPECT_GT(glm::length(glm::vec2(p.x - 0.05f, p.z)), 0.3f) << "pushed from where it slept";
  EXPECT_GT(closest, 0.35f) << "the capsule passed through the good";
  EXPECT_GT(p.y, 0.1f) << "still on the floor";
}

}  // namespace
}  // namespace sweetshop
