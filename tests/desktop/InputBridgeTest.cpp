/*
 * Feeds hand-made SDL events to the input bridge, either directly or through an event router, and
 * checks what the game then reads from Input and from its pause callbacks. Button and key state is
 * read after a scene tick, while a pointer move is also read straight after its event. Input is
 * static and shared by the whole process, so the fixture resets it around each test. Tests that
 * build a router hand it the fixture's own scene and bridge, so both routes end in the same Input
 * state.
 */
#include "desktop/EventRouter.h"
#include "desktop/InputBridge.h"
#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"

#include <gtest/gtest.h>

#include "support/TestWorld.h"

namespace sweetshop::desktop {
namespace {

// Passing SDL_TOUCH_MOUSEID as `which` marks the event as one SDL made up from a touch; the
// default 0 stands for an ordinary mouse.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels, so these need
// the drawable size rather than the pixel scale.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Only the scancode is filled in and the keycode stays 0, so a lookup by keycode would fail these
// tests. `repeat` also stays 0, which makes a key-down a fresh press.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode code) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  return e;
}

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// Keeps every pause callback in order, so a test notices a doubled or missing notification and not
// just a wrong final state.
class PauseProbe : public Component {
 public:
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
  std::vector<bool> pauses;
};

class InputBridge_InAScene : public ::testing::Test {
 protected:
  InputBridge_InAScene() {
    Input::Reset();
    scene.MakeCurrent();
  }
  ~InputBridge_InAScene() override { Input::Reset(); }
  // The scale of 2 and the 1280x720 drawable size are chosen to differ in effect: mouse positions
  // are multiplied by the first, finger fractions by the second.
  void Feed(const SDL_Event& e) { bridge.Handle(e, {2.0f, 2.0f}, {1280, 720}); }

  Scene scene;
  InputBridge bridge;
};

TEST_F(InputBridge_InAScene, MouseIsThePrimaryPointerInDrawablePixels) {
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 50));
  test::TickFrames(scene, 1);
  EXPECT_EQ(Input::mousePosition(), glm::vec2(200.0f, 100.0f));
  EXPECT_TRUE(Input::GetMouseButton(0));
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 120;
  move.motion.y = 60;
  Feed(move);
  // No tick since the move: the position must follow the event at once. 120 * 2 = 240 and 60 * 2 =
  // 120.
  EXPECT_EQ(Input::mousePosition(), glm::vec2(240.0f, 120.0f));
  Feed(MouseButton(SDL_MOUSEBUTTONUP, 120, 60));
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputBridge_InAScene, OnlyTheFirstFingerSteersAndTouchMadeMouseEventsAreDropped) {
  Feed(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));  // SDL's copy of the touch
  Feed(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));                        // a second finger
  // Half of 1280x720. Had the mouse copy got through, this would read (20, 20); had the second
  // finger, (128, 72).
  EXPECT_EQ(Input::mousePosition(), glm::vec2(640.0f, 360.0f));
  Feed(Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f));
  EXPECT_EQ(Input::mousePosition(), glm::vec2(640.0f, 360.0f));
  Feed(Finger(SDL_FINGERMOTION, 7, 0.25f, 0.75f));
  // 0.25 * 1280 = 320 and 0.75 * 720 = 540, with the scale of 2 playing no part.
  EXPECT_EQ(Input::mousePosition(), glm::vec2(320.0f, 540.0f));
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetMouseButton(0));
  Feed(Finger(SDL_FINGERUP, 8, 0.2f, 0.2f));
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetMouseButton(0)) << "the second finger's release is not the pointer's";
  Feed(Finger(SDL_FINGERUP, 7, 0.25f, 0.75f));
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputBridge_InAScene, KeysGoThroughByScancodeIgnoringRepeats) {
  struct Case {
    SDL_Scancode code;
    Key key;
  };
  const Case cases[] = {{SDL_SCANCODE_W, Key::W},       {SDL_SCANCODE_A, Key::A},
                        {SDL_SCANCODE_LEFT, Key::Left}, {SDL_SCANCODE_DOWN, Key::Down},
                        {SDL_SCANCODE_0, Key::Num0},    {SDL_SCANCODE_9, Key::Num9},
                        {SDL_SCANCODE_F11, Key::F11},   {SDL_SCANCODE_ESCAPE, Key::Escape}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(KeyName(c.key)));
    EXPECT_EQ(KeyFromScancode(c.code), c.key);
    Feed(KeyEvent(SDL_KEYDOWN, c.code));
    SDL_Event repeat = KeyEvent(SDL_KEYDOWN, c.code);
    repeat.key.repeat = 1;
    Feed(repeat);
    test::TickFrames(scene, 1);
    EXPECT_TRUE(Input::GetKey(c.key));
    Feed(KeyEvent(SDL_KEYUP, c.code));
    test::TickFrames(scene, 1);
    EXPECT_FALSE(Input::GetKey(c.key));
  }
}

// Without the power saver an unfocused window plays on, but nothing stays pressed.
TEST_F(InputBridge_InAScene, LosingFocusLetsGoOfEverythingHeldAndPlaysOnWithoutThePowerSaver) {
  auto* probe = scene.CreateObject("probe")->AddComponent<PauseProbe>();
  EventRouter router(scene, bridge);
  auto route = [&](const SDL_Event& e) { router.Handle(e, {1.0f, 1.0f}, {1280, 720}); };
  route(MouseButton(SDL_MOUSEBUTTONDOWN, 300, 300));
  route(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_D));
  test::TickFrames(scene, 1);
  // Stops here if the key never registered, since the check for its release below would then pass
  // without proving anything.
  ASSERT_TRUE(Input::GetKey(Key::D));
  route(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(router.paused());
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetKey(Key::D));
  // Turning the power saver on while away pauses at once; off again, the game plays on.
  router.SetPauseWhenUnfocused(true);
  EXPECT_TRUE(router.paused());
  router.SetPauseWhenUnfocused(false);
  EXPECT_FALSE(router.paused());
  // A minimised window pauses whatever the power saver says.
  route(Window(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_TRUE(router.paused());
  // Focus and minimising are separate reasons to pause: regaining the first must not cancel the
  // second.
  route(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(router.paused()) << "still minimised";
  route(Window(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(router.paused());
  // The first pair comes from switching the power saver on and off, the second from minimising and
  // restoring. The focus loss at the start adds nothing, as the saver was off then.
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false, true, false}));
}

TEST_F(InputBridge_InAScene, WithThePowerSaverLosingFocusPausesAndLetsGoOfEverythingHeld) {
  auto* probe = scene.CreateObject("probe")->AddComponent<PauseProbe>();
  EventRouter router(scene, bridge);
  router.SetPauseWhenUnfocused(true);
  auto route = [&](const SDL_Event& e) { router.Handle(e, {1.0f, 1.0f}, {1280, 720}); };
  route(MouseButton(SDL_MOUSEBUTTONDOWN, 300, 300));
  route(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_D));
  test::TickFrames(scene, 1);
  ASSERT_TRUE(Input::GetMouseButton(0));
  ASSERT_TRUE(Input::GetKey(Key::D));

  route(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  route(Window(SDL_WINDOWEVENT_MINIMIZED));  // a second reason to pause is no second pause
  EXPECT_TRUE(router.paused());
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetKey(Key::D));
  route(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));  // clicks on a paused window do nothing
  test::TickFrames(scene, 1);
  EXPECT_FALSE(Input::GetMouseButton(0));

  // Events undo the two reasons one at a time, and the game may resume only once both are gone.
  route(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  route(Window(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(router.paused());
  // Two overlapping reasons give one pause and one resume; a callback per reason would record four
  // entries.
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Quitting is reported through a flag that the caller reads from the router.
  route(quit);
  EXPECT_TRUE(router.quitRequested());
}

// M and Esc belong to the game's settings panel: the router passes them on untouched.
// A hidden window (another workspace, a locked screen) draws nothing and must not play on.
TEST_F(InputBridge_InAScene, HidingTheWindowPausesAndShowingItResumes) {
  auto* probe = scene.CreateObject("probe")->AddComponent<PauseProbe>();
  EventRouter router(scene, bridge);
  // The power saver is left at its default here, so hiding has to pause without it.
  router.Handle(Window(SDL_WINDOWEVENT_HIDDEN), {1.0f, 1.0f}, {1280, 720});
  EXPECT_TRUE(router.paused());
  router.Handle(Window(SDL_WINDOWEVENT_SHOWN), {1.0f, 1.0f}, {1280, 720});
  EXPECT_FALSE(router.paused());
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
}

TEST_F(InputBridge_InAScene, F11AsksForFullscreenWhileMAndEscapeReachTheGame) {
  EventRouter router(scene, bridge);
  // The mute state is static and may have been set before this test, so it is compared with its
  // earlier value instead of with false.
  const bool wasMuted = Audio::muted();
  router.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11), {1, 1}, {1280, 720});
  EXPECT_TRUE(router.TakeFullscreenToggle());
  // Taking the request also clears it, so one key press yields one switch.
  EXPECT_FALSE(router.TakeFullscreenToggle());
  router.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_M), {1, 1}, {1280, 720});
  router.Handle(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), {1, 1}, {1280, 720});
  EXPECT_EQ(Audio::muted(), wasMuted) << "the router itself must not mute";
  // Both presses are handled before this single tick, and both must show as held after it.
  test::TickFrames(scene, 1);
  EXPECT_TRUE(Input::GetKey(Key::M));
  EXPECT_TRUE(Input::GetKey(Key::Escape));
}

}  // namespace
}  // namespace sweetshop::desktop
