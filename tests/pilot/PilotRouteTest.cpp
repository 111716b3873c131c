// The autopilot's way into a volume: around a wall on the navigation mesh, into a volume that
// wraps a solid station, out of a volume the player stands in, and giving up on one that
// cannot be reached, all by steering the joystick.

#include "pilot/PilotRoute.h"

#include "PilotTestWorld.h"
#include "pilot/PilotInput.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

// Walks the player with a route, through the finger, as the pilot does.
class RouteWalker : public Component {
 public:
  static constexpr int kExecutionOrder = 10000;
  PilotRoute route;
  PilotInput input;
  float rotateAngle = -45.0f;

  void Update() override {
    const glm::vec3 here = PlayerController::instance->transform().position();
    if (std::optional<glm::vec2> way = route.Steer(scene(), here, scene().clock().time)) {
      input.Steer(*way, rotateAngle);
    } else {
      input.Stop();
    }
    input.Frame();
  }
};

class PilotRoute_InAShop : public test::PilotWorld {
 protected:
  void SetUp() override {
    PilotWorld::SetUp();
    AddFloor();
    AddJoystick();
    player = AddPlayer({0.0f, 0.0f, -8.0f});
    walker = scene.CreateObject("Walker")->AddComponent<RouteWalker>();
  }
  StandArea VolumeArea(GameObject* object) {
    return StandArea::FromBounds(object->GetComponent<Collider>()->WorldBounds());
  }
  glm::vec2 PlayerGround() const {
    const glm::vec3 p = player->transform().position();
    return {p.x, p.z};
  }
  // Ticks until the route ends (arrived or failed) or `seconds` pass; returns the seconds used.
  double WalkFor(double seconds) {
    const double start = scene.clock().time;
    while (scene.clock().time - start < seconds && !walker->route.arrived() &&
           !walker->route.failed()) {
      Tick();
    }
    return scene.clock().time - start;
  }

  PlayerController* player = nullptr;
  RouteWalker* walker = nullptr;
};

TEST_F(PilotRoute_InAShop, WalksAroundAWallIntoTheVolumeBehindIt) {
  AddBox("Wall", {0.0f, 1.0f, 0.0f}, {12.0f, 2.0f, 0.6f}, NavigationRole::Obstacle);
  GameObject* goal =
      AddBox("Goal", {0.0f, 0.4f, 6.0f}, {2.0f, 0.8f, 2.0f}, NavigationRole::None, true);
  BuildNavigation();
  walker->route.Plan(scene, player->transform().position(), VolumeArea(goal));
  const double used = WalkFor(20.0);
  ASSERT_TRUE(walker->route.arrived())
      << "after " << used << " s at " << PlayerGround().x << "," << PlayerGround().y;
  EXPECT_TRUE(VolumeArea(goal).Contains(PlayerGround()));
  // 14 m straight would be blocked; around the wall's end is about 8 + 8 m at 6 m/s.
  EXPECT_LT(used, 5.0);
  Tick(2);
  EXPECT_TRUE(Joystick::IsStill()) << "arrived, the finger is lifted";
}

TEST_F(PilotRoute_InAShop, EndsInsideAVolumeWrappedAroundASolidStation) {
  // A machine's body with its volume reaching a metre beyond it on every side.
  AddBox("MachineBody", {4.0f, 0.75f, 4.0f}, {2.0f, 1.5f, 2.0f}, NavigationRole::Obstacle);
  GameObject* volume =
      AddBox("MachineVolume", {4.0f, 0.75f, 4.0f}, {4.0f, 1.5f, 4.0f}, NavigationRole::None, true);
  BuildNavigation();
  walker->route.Plan(scene, player->transform().position(), VolumeArea(volume));
  WalkFor(20.0);
  ASSERT_TRUE(walker->route.arrived());
  const glm::vec2 p = PlayerGround();
  EXPECT_TRUE(VolumeArea(volume).Contains(p));
  EXPECT_FALSE(glm::all(glm::lessThan(glm::abs(p - glm::vec2(4.0f)), glm::vec2(1.0f))))
      << "not inside the solid body";
}

TEST_F(PilotRoute_InAShop, WalksOutOfTheVolumeItStandsIn) {
  GameObject* pad =
      AddBox("Pad", {0.0f, 0.4f, -8.0f}, {2.0f, 0.8f, 2.0f}, NavigationRole::None, true);
  BuildNavigation();
  ASSERT_TRUE(VolumeArea(pad).Contains(PlayerGround()));
  walker->route.PlanExit(scene, player->transform().position(), VolumeArea(pad));
  WalkFor(10.0);
  ASSERT_TRUE(walker->route.arrived());
  const StandArea area = VolumeArea(pad);
  const StandArea clear{area.min - glm::vec2(0.4f), area.max + glm::vec2(0.4f), area.y};
  EXPECT_FALSE(clear.Contains(PlayerGround())) << "the player's collider is off the pad";
}

TEST_F(PilotRoute_InAShop, GivesUpOnAVolumeThatCannotBeReached) {
  // A goal boxed in by four walls.
  AddBox("North", {6.0f, 1.0f, 8.0f}, {4.0f, 2.0f, 0.6f}, NavigationRole::Obstacle);
  AddBox("South", {6.0f, 1.0f, 4.0f}, {4.0f, 2.0f, 0.6f}, NavigationRole::Obstacle);
  AddBox("East", {8.0f, 1.0f, 6.0f}, {0.6f, 2.0f, 4.0f}, NavigationRole::Obstacle);
  AddBox("West", {4.0f, 1.0f, 6.0f}, {0.6f, 2.0f, 4.0f}, NavigationRole::Obstacle);
  GameObject* goal =
      AddBox("Locked", {6.0f, 0.4f, 6.0f}, {1.0f, 0.8f, 1.0f}, NavigationRole::None, true);
  BuildNavigation();
  walker->route.Plan(scene, player->transform().position(), VolumeArea(goal));
  WalkFor(30.0);
  EXPECT_TRUE(walker->route.failed());
  EXPECT_FALSE(walker->route.arrived());
  Tick(2);
  EXPECT_TRUE(Joystick::IsStill());
}

}  // namespace
}  // namespace sweetshop
