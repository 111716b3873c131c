// The floating joystick as a person uses it: press, drag, release, buttons and keys.

#include "player/Joystick.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace sweetshop {
namespace {

// Feeds pointer and key events to the global Input, ticks the scene once so that the joystick
// reads them, then checks the direction it publishes and where its two images stand. The order is
// always feed, Frame, check, since nothing reacts to an event until the tick. Joystick::direction
// is static and Input is global, so both outlive a test's scene and the fixture clears them before
// and after.
constexpr float kEps = 1e-4f;
constexpr float kBaseWidth = 200.0f;
constexpr float kRange = 0.5f;  // a knob radius of 100 pixels

// Compares by component within kEps, since normalised directions are seldom exact in floating
// point. With an empty description gMock builds the failure text from the matcher's name and its
// two arguments.
MATCHER_P2(IsDirection, x, y, "") {
  return std::abs(arg.x - x) < kEps && std::abs(arg.y - y) < kEps;
}

class Joystick_InAScene : public ::testing::Test {
 protected:
  // The images and range are assigned before the first Frame because Start runs in that tick and
  // needs the images in place to hide them. Clearing the static direction first keeps a previous
  // test's steering out of this one.
  Joystick_InAScene() {
    Input::Reset();
    Joystick::direction = glm::vec2(0.0f);
    base = MakeImage("Base", kBaseWidth);
    knob = MakeImage("Knob", 80.0f);
    stick = scene.CreateObject("Joystick")->AddComponent<Joystick>();
    stick->center = base;
    stick->knob = knob;
    stick->range = kRange;
    Frame();  // Start hides the stick
  }
  ~Joystick_InAScene() override {
    Input::Reset();
    Joystick::direction = glm::vec2(0.0f);
  }

  ScreenRect* MakeImage(const char* name, float width) {
    GameObject* object = scene.CreateObject(name);
    auto* rect = object->AddComponent<ScreenRect>();
    rect->width = width;
    rect->height = width;
    object->AddComponent<Image>();
    return rect;
  }
  void Frame() { scene.Tick(1.0f / 60.0f); }
  bool Shown() const { return base->gameObject().activeSelf() && knob->gameObject().activeSelf(); }
  glm::vec2 Direction() const { return Joystick::direction; }

  Scene scene;
  ScreenRect* base = nullptr;
  ScreenRect* knob = nullptr;
  Joystick* stick = nullptr;
};

TEST_F(Joystick_InAScene, IsHiddenUntilAPressPlacesItUnderTheFinger) {
  EXPECT_FALSE(Shown());
  Input::Feed::PointerDown({300.0f, 400.0f});
  Frame();
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(stick->_isPress);
  EXPECT_NEAR(glm::distance(base->position(), glm::vec2(300.0f, 400.0f)), 0.0f, kEps);
  EXPECT_NEAR(glm::distance(knob->position(), glm::vec2(300.0f, 400.0f)), 0.0f, kEps);
  EXPECT_THAT(Direction(), IsDirection(0.0f, 0.0f)) << "a finger that has not moved steers nowhere";
  EXPECT_TRUE(Joystick::IsStill());
}

// The drags share one press, and each is measured from where that press began, not from the
// previous position. Screen y grows downwards, so moving from 400 to 380 is up and gives +1. The
// drag to (1000, 1100) is an offset of (700, 700), which becomes (0.707, -0.707) once normalised
// and flipped, while the knob is held 100 pixels out, at about (370.7, 470.7).
TEST_F(Joystick_InAScene, DraggingPublishesTheUnitDirectionWithUpTheScreenAsPlusY) {
  struct Drag {
    glm::vec2 to;
    glm::vec2 direction;
    glm::vec2 knobAt;
  };
  const glm::vec2 press{300.0f, 400.0f};
  Input::Feed::PointerDown(press);
  Frame();
  const float r = kBaseWidth * kRange;
  const float diagonal = std::sqrt(0.5f);
  for (const Drag& drag : {
           Drag{{300.0f, 380.0f}, {0.0f, 1.0f}, {300.0f, 380.0f}},      // inside the radius
           Drag{{300.0f, 100.0f}, {0.0f, 1.0f}, {300.0f, 400.0f - r}},  // far up: clamped
           Drag{{400.0f, 400.0f}, {1.0f, 0.0f}, {400.0f, 400.0f}},      // exactly at the rim
           Drag{{1000.0f, 1100.0f},
                {diagonal, -diagonal},
                press + glm::vec2(diagonal, diagonal) * r},
           Drag{{301.0f, 400.0f}, {1.0f, 0.0f}, {301.0f, 400.0f}},  // any deflection is full
       }) {
    Input::Feed::PointerMove(drag.to);
    Frame();
    EXPECT_THAT(Direction(), IsDirection(drag.direction.x, drag.direction.y))
        << drag.to.x << "," << drag.to.y;
    EXPECT_NEAR(glm::distance(knob->position(), drag.knobAt), 0.0f, 1e-3f)
        << drag.to.x << "," << drag.to.y;
    EXPECT_NEAR(glm::distance(base->position(), press), 0.0f, kEps)
        << "the base stays where the press began";
  }
  // A zero offset has no direction and normalising it would give NaN, so the exact centre has to
  // come out as zero.
  Input::Feed::PointerMove(press);
  Frame();
  EXPECT_THAT(Direction(), IsDirection(0.0f, 0.0f)) << "back on the centre";
}

TEST_F(Joystick_InAScene, ReleasingHidesTheStickAndStopsSteering) {
  Input::Feed::PointerDown({300.0f, 400.0f});
  Frame();
  Input::Feed::PointerMove({500.0f, 400.0f});
  Frame();
  ASSERT_THAT(Direction(), IsDirection(1.0f, 0.0f));
  Input::Feed::PointerUp({500.0f, 400.0f});
  Frame();
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(stick->_isPress);
  EXPECT_THAT(Direction(), IsDirection(0.0f, 0.0f));
  // Moves the pointer after the release, because a stick that followed the pointer's position
  // without asking whether it is held would start steering again here.
  Input::Feed::PointerMove({300.0f, 100.0f});
  Frame();
  EXPECT_THAT(Direction(), IsDirection(0.0f, 0.0f)) << "a pointer that is not held does not steer";
}

// Both events reach the stick in the same tick. If it handled the press and missed the release, it
// would stay pressed and the move in the next frame would steer right.
TEST_F(Joystick_InAScene, APressAndReleaseWithinOneFrameLeavesNoPressBehind) {
  Input::Feed::PointerDown({300.0f, 400.0f});
  Input::Feed::PointerUp({300.0f, 400.0f});
  Frame();
  Input::Feed::PointerMove({600.0f, 400.0f});
  Frame();
  EXPECT_FALSE(stick->_isPress);
  EXPECT_FALSE(Shown());
  EXPECT_THAT(Direction(), IsDirection(0.0f, 0.0f));
}

TEST_F(Joystick_InAScene, APressOnAButtonBelongsToTheButton) {
  GameObject* object = scene.CreateObject("UpgradeButton");
  auto* rect = object->AddComponent<ScreenRect>();
  rect->SetPosition({100.0f, 100.0f});
  object->AddComponent<Button>();
  Input::Feed::PointerDown({100.0f, 100.0f});
  Frame();
  // Dragging off the button shows that the press stays with it: the finger is now on empty screen,
  // 200 pixels to the right, and must still not steer.
  Input::Feed::PointerMove({300.0f, 100.0f});
  Frame();
  EXPECT_FALSE(stick->_isPress);
  EXPECT_FALSE(Shown());
  EXPECT_THAT(Direction(), IsDirection(0.0f, 0.0f));
}

TEST_F(Joystick_InAScene, ExitPressEndsThePressEvenWhileTheFingerStaysDown) {
  Input::Feed::PointerDown({300.0f, 400.0f});
  Frame();
  Input::Feed::PointerMove({300.0f, 200.0f});
  Frame();
  // Called between frames with no release fed, so Input still reports the finger as down. The
  // stick has to go by its own press state, or the next move would pick the steering up again.
  stick->ExitPress();
  Input::Feed::PointerMove({300.0f, 100.0f});
  Frame();
  EXPECT_FALSE(Shown());
  EXPECT_THAT(Direction(), IsDirection(0.0f, 0.0f));
}

TEST_F(Joystick_InAScene, ArrowKeysAndWasdSteerWhenTheStickIsNotDeflected) {
  const float diagonal = std::sqrt(0.5f);
  struct KeyCase {
    std::vector<Key> keys;
    glm::vec2 direction;
  };
  // Held keys add up before normalising: W and D give (1, 1), shortened to (0.707, 0.707) so that
  // diagonals are no faster, and Left with Right cancel to zero. The keys are let go after each
  // case, or they would add to the next one.
  for (const KeyCase& c : {KeyCase{{Key::W}, {0.0f, 1.0f}}, KeyCase{{Key::Down}, {0.0f, -1.0f}},
                           KeyCase{{Key::A}, {-1.0f, 0.0f}}, KeyCase{{Key::Right}, {1.0f, 0.0f}},
                           KeyCase{{Key::W, Key::D}, {diagonal, diagonal}},
                           KeyCase{{Key::Left, Key::Right}, {0.0f, 0.0f}}}) {
    for (Key key : c.keys) Input::Feed::KeyDown(key);
    Frame();
    EXPECT_THAT(Direction(), IsDirection(c.direction.x, c.direction.y)) << KeyName(c.keys.front());
    for (Key key : c.keys) Input::Feed::KeyUp(key);
    Frame();
    EXPECT_THAT(Direction(), IsDirection(0.0f, 0.0f));
  }

  // W stays down through both steps, so the change from up to right comes from the drag alone. The
  // press by itself has no deflection and must not blank the keys.
  Input::Feed::KeyDown(Key::W);
  Input::Feed::PointerDown({300.0f, 400.0f});
  Frame();
  EXPECT_THAT(Direction(), IsDirection(0.0f, 1.0f)) << "a press that has not moved leaves the keys";
  Input::Feed::PointerMove({400.0f, 400.0f});
  Frame();
  EXPECT_THAT(Direction(), IsDirection(1.0f, 0.0f)) << "a deflected stick wins over the keys";
}

TEST_F(Joystick_InAScene, WhileClosedThePublishedDirectionStaysStill) {
  stick->openJoystick = false;
  Input::Feed::KeyDown(Key::W);
  Frame();
  EXPECT_THAT(Direction(), IsDirection(0.0f, 0.0f));
  Input::Feed::PointerDown({300.0f, 400.0f});
  Frame();
  EXPECT_TRUE(stick->openJoystick) << "every press opens it again";
}

TEST_F(Joystick_InAScene, AJoystickThatGoesAwayStopsSteering) {
  Input::Feed::PointerDown({300.0f, 400.0f});
  Frame();
  Input::Feed::PointerMove({300.0f, 200.0f});
  Frame();
  ASSERT_FALSE(Joystick::IsStill());
  stick->gameObject().SetActive(false);
  // Checked without another Frame: the direction must be cleared by the deactivation itself. An
  // inactive stick gets no more updates, and the static value would otherwise keep the player
  // running.
  EXPECT_TRUE(Joystick::IsStill());
}

}  // namespace
}  // namespace sweetshop
