// The autopilot's finger: the floating joystick steers the player the way the pilot asks, a
// press never lands on a button, lifting the finger stops the player and a tap clicks once.

#include "pilot/PilotInput.h"

#include "PilotTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sweetshop {
namespace {

class PilotInput_InAShop : public test::PilotWorld {
 protected:
  void SetUp() override {
    PilotWorld::SetUp();
    stick = AddJoystick();
    Tick();  // Start hides the stick
  }
  // One frame as the pilot runs it: the game reads last frame's input, then the finger moves.
  void Frame() {
    Tick();
    input.Frame();
  }
  // The world direction the player runs along for the joystick's current direction.
  static glm::vec2 WorldRun(float angle) {
    const glm::vec3 run = PlayerController::Rotate(
        glm::vec3(Joystick::direction.x, 0.0f, Joystick::direction.y), angle);
    return {run.x, run.z};
  }

  Joystick* stick = nullptr;
  PilotInput input;
};

TEST_F(PilotInput_InAShop, SteersThePlayerAlongTheWorldDirectionItWasGiven) {
  struct Case {
    glm::vec2 world;
    float angle;
  };
  const Case cases[] = {{{1.0f, 0.0f}, -45.0f},  {{0.0f, 1.0f}, -45.0f}, {{-0.6f, 0.8f}, 120.0f},
                        {{0.0f, -1.0f}, 120.0f}, {{3.0f, 4.0f}, 0.0f},   {{-1.0f, -1.0f}, 90.0f}};
  for (const Case& c : cases) {
    input.Steer(c.world, c.angle);
    for (int i = 0; i < 3; ++i) Frame();
    const glm::vec2 wanted = glm::normalize(c.world);
    const glm::vec2 run = WorldRun(c.angle);
    EXPECT_NEAR(run.x, wanted.x, 1e-3f) << c.world.x << "," << c.world.y << " at " << c.angle;
    EXPECT_NEAR(run.y, wanted.y, 1e-3f) << c.world.x << "," << c.world.y << " at " << c.angle;
    EXPECT_TRUE(input.steering());
  }
}

TEST_F(PilotInput_InAShop, PutsTheJoystickWhereThePressLandsAndDragsAFrameLater) {
  input.Steer({1.0f, 0.0f}, 0.0f);
  input.Frame();  // the press
  Tick();         // the joystick appears under it, not yet deflected
  EXPECT_TRUE(stick->_isPress);
  EXPECT_TRUE(Joystick::IsStill());
  const glm::vec2 pressedAt = stick->center->position();
  input.Frame();  // the drag
  Tick();
  EXPECT_FALSE(Joystick::IsStill());
  EXPECT_NEAR(glm::distance(stick->center->position(), pressedAt), 0.0f, 1e-4f)
      << "the base stays where the finger went down";
}

TEST_F(PilotInput_InAShop, NeverPressesOnAButtonToSteer) {
  // A button over the spot a thumb would use first.
  int clicks = 0;
  const glm::vec2 thumb(0.5f * static_cast<float>(Screen::width()),
                        0.78f * static_cast<float>(Screen::height()));
  Button* button = AddButton("Big", Rect{thumb - glm::vec2(150.0f), glm::vec2(300.0f)}, &clicks);
  input.Steer({0.0f, 1.0f}, 0.0f);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_TRUE(stick->_isPress);
  EXPECT_FALSE(Joystick::IsStill());
  EXPECT_FALSE(button->WorldRect().Contains(stick->center->position()));
  input.Stop();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(clicks, 0);
}

TEST_F(PilotInput_InAShop, LiftingTheFingerStopsThePlayer) {
  input.Steer({0.0f, 1.0f}, 0.0f);
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_FALSE(Joystick::IsStill());
  input.Stop();
  Frame();  // the release is fed
  Tick();   // and read
  EXPECT_TRUE(Joystick::IsStill());
  EXPECT_FALSE(stick->_isPress);
}

TEST_F(PilotInput_InAShop, TapClicksOnceAndLetsGoOfTheJoystickFirst) {
  int clicks = 0;
  Button* button = AddButton("Upgrade", Rect{{1000.0f, 20.0f}, {150.0f, 50.0f}}, &clicks);
  input.Steer({1.0f, 0.0f}, 0.0f);
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_TRUE(input.steering());
  EXPECT_TRUE(input.Tap(button->WorldRect().center()));
  EXPECT_FALSE(input.Tap(button->WorldRect().center())) << "one tap at a time";
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(input.tapsDone(), 1);
  EXPECT_FALSE(input.tapPending());
  // Still wanting to move, the finger goes back to the joystick after the tap.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(input.steering());
  EXPECT_FALSE(Joystick::IsStill());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace sweetshop
