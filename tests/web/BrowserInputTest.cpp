/*
 * Sends browser key codes, touches and mouse events into a BrowserInput and checks what the game's
 * static Input reports. Pointer positions can be read at once, while presses and releases are
 * checked after a frame tick of the current scene. One contact at a time owns the pointer, and
 * events from others are dropped until it lets go. Input is shared by the whole process, so the
 * fixture resets it before and after each scene test.
 */
#include "web/BrowserInput.h"

#include "engine/core/Scene.h"
#include "engine/ui/Input.h"

#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace sweetshop::web {
namespace {

TEST(KeyFromCode, MapsTheBrowsersKeyCodesAndRefusesLookAlikes) {
  // A code must match as a whole: a check of the prefix alone would let "KeyAB" or "F1x" through.
  // Different codes may share a key, as "Enter" and "NumpadEnter" do.
  const struct {
    const char* code;
    Key key;
  } cases[] = {
      {"KeyA", Key::A},
      {"KeyZ", Key::Z},
      {"Digit0", Key::Num0},
      {"Digit9", Key::Num9},
      {"F1", Key::F1},
      {"F11", Key::F11},
      {"F12", Key::F12},
      {"ArrowLeft", Key::Left},
      {"ArrowDown", Key::Down},
      {"Space", Key::Space},
      {"Enter", Key::Return},
      {"NumpadEnter", Key::Return},
      {"Escape", Key::Escape},
      {"ShiftRight", Key::RightShift},
      {"Equal", Key::Plus},
      {"NumpadSubtract", Key::Minus},
      // Not keys of the game, or not quite a code the browser sends.
      {"F0", Key::Unknown},
      {"F13", Key::Unknown},
      {"F1x", Key::Unknown},
      {"Keya", Key::Unknown},
      {"Key", Key::Unknown},
      {"KeyAB", Key::Unknown},
      {"Digit", Key::Unknown},
      {"Numpad5", Key::Unknown},
      {"", Key::Unknown},
  };
  // The quotes keep the empty code visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(KeyFromCode(c.code), c.key) << "'" << c.code << "'";
}

class BrowserInput_InAScene : public ::testing::Test {
 protected:
  BrowserInput_InAScene() {
    Input::Reset();
    scene.MakeCurrent();
  }
  // A destructor's body runs before the members are destroyed, so Input is cleared while the scene
  // and the input object still exist.
  ~BrowserInput_InAScene() override { Input::Reset(); }

  Scene scene;
  BrowserInput input;
};

TEST_F(BrowserInput_InAScene, OnlyTheFirstFingerSteersAndTheMouseWaitsWhileItHolds) {
  // Finger 7 takes the pointer and keeps it until its own TouchEnd; the four events that follow
  // must not move it from (300, 400).
  input.TouchStart(7, {300.0f, 400.0f});
  input.MouseDown(0, {10.0f, 10.0f});   // the browser's compatibility mouse event
  input.TouchStart(8, {20.0f, 20.0f});  // a second finger
  input.TouchMove(8, {30.0f, 30.0f});
  input.MouseMove({40.0f, 40.0f});
  EXPECT_EQ(Input::mousePosition(), glm::vec2(300.0f, 400.0f));
  input.TouchMove(7, {350.0f, 420.0f});
  EXPECT_EQ(Input::mousePosition(), glm::vec2(350.0f, 420.0f));
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetMouseButton(0));
  // Releases count only from the contact that owns the pointer, so the button stays down after
  // both of these.
  input.TouchEnd(8, {30.0f, 30.0f});
  input.MouseUp(0, {40.0f, 40.0f});
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetMouseButton(0)) << "neither the second finger nor the mouse is the pointer";
  // The end event carries a position of its own, which becomes the last pointer position.
  input.TouchEnd(7, {360.0f, 430.0f});
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), glm::vec2(360.0f, 430.0f));
}

TEST_F(BrowserInput_InAScene, OnlyTheLeftMouseButtonIsThePointer) {
  // Browsers number the right button 2 and the left button 0.
  input.MouseDown(2, {5.0f, 5.0f});
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));
  input.MouseDown(0, {50.0f, 60.0f});
  input.MouseMove({70.0f, 80.0f});
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), glm::vec2(70.0f, 80.0f));
  // Letting go of the right button must not end a press held by the left one.
  input.MouseUp(2, {70.0f, 80.0f});
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetMouseButton(0));
  input.MouseUp(0, {70.0f, 80.0f});
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(BrowserInput_InAScene, AHeldKeysRepeatsAreOnePressAndUnknownKeysAreLeftToTheBrowser) {
  // The result says whether the game took the key; false, as for "MetaLeft" below, leaves it to
  // the browser.
  EXPECT_TRUE(input.KeyDown("ArrowUp"));
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetKeyDown(Key::Up));
  EXPECT_TRUE(input.KeyDown("ArrowUp"));  // the browser repeats keydown while the key is held
  test::TickFrames(scene, 1);
  // GetKeyDown holds for the frame of the press only, and the repeat must not renew it, while
  // GetKey stays true until the release.
  EXPECT_FALSE(Input::GetKeyDown(Key::Up));
  EXPECT_TRUE(Input::GetKey(Key::Up));
  EXPECT_TRUE(input.KeyUp("ArrowUp"));
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetKeyUp(Key::Up));
  EXPECT_FALSE(input.KeyDown("MetaLeft"));
}

TEST_F(BrowserInput_InAScene, ReleasingEverythingLetsGoOfTheFingerAndTheKeys) {
  input.TouchStart(3, {100.0f, 100.0f});
  input.KeyDown("KeyW");
  input.KeyDown("Space");
  test::TickFrames(scene, 1);
  input.ReleaseAll();
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));
  // The release shows up as an ordinary button-up in the next frame, not just as a button that is
  // no longer down.
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetKey(Key::W));
  EXPECT_FALSE(Input::GetKey(Key::Space));
  EXPECT_FALSE(input.pointerHeld());
  // The old finger's events after the release do not press again; a new touch does.
  input.TouchMove(3, {120.0f, 100.0f});
  // Finger 3 lost the pointer in ReleaseAll, so its late events count for nothing, and finger 4 is
  // free to take it.
  input.TouchEnd(3, {120.0f, 100.0f});
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));
  input.TouchStart(4, {10.0f, 10.0f});
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetMouseButton(0));
}

}  // namespace
}  // namespace sweetshop::web
