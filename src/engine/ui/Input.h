#pragma once
// Input: the primary pointer (mouse button 0 or the first finger) and the keyboard, as game
// code reads them, and the feeding side used by the desktop front end, the autopilot and tests.
//
// Screen coordinates are pixels with the origin at the top-left corner of the window and y
// growing downwards (the window system's convention). Code that wants a mathematical "up" (the
// joystick's direction) negates y. Widgets (Widgets.h) and the camera (Camera.h) use the same
// coordinates.
//
// Edges ("went down / went up this frame") last exactly one frame of the current scene:
//   - an event fed between two Ticks is seen during the whole next Tick;
//   - an event fed during a Tick (an autopilot component's Update) is seen during the next
//     Tick, never by half of the current one, so every reader of a frame agrees;
//   - a press and a release fed for the same frame are both seen in that frame: Down and Up are
//     true and the button reads as not held. The held state follows the same frame rule;
//   - between Ticks, reads answer for the frame just ticked.
// Feeding ensures the current scene has an InputSystem; when that scene is destroyed the input
// state is reset. Main thread only.

#include "engine/core/Scene.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>

namespace sweetshop {

// One line per group of keys reads better than one line per key.
// clang-format off
enum class Key : std::uint8_t {
  Unknown = 0,
  Left, Right, Up, Down,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Return, Escape, Tab, Backspace, LeftShift, RightShift, LeftControl, RightControl,
  Plus, Minus,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};
// clang-format on

// "Escape", "F11", "A", ... ; "Unknown" for anything else.
std::string_view KeyName(Key key);

namespace Input {

// Where the primary pointer is (pixels, see above). Updated at once by every feed.
glm::vec2 mousePosition();
// Only button 0 (the primary pointer) exists; other buttons read false.
bool GetMouseButtonDown(int button);
bool GetMouseButton(int button);
bool GetMouseButtonUp(int button);

bool GetKeyDown(Key key);
bool GetKey(Key key);
bool GetKeyUp(Key key);

// The window's size in pixels; 1280x720 until the front end says otherwise. Values below 1
// are refused (logged) and the old size stays.
void SetScreenSize(int width, int height);

// Forgets every press, position and edge (tests; the scene's InputSystem does it on teardown).
void Reset();

// The feeding side. A press while already held and a release while not held are ignored.
namespace Feed {
void PointerDown(glm::vec2 position);
void PointerMove(glm::vec2 position);
void PointerUp(glm::vec2 position);
void KeyDown(Key key);
void KeyUp(Key key);
}  // namespace Feed

}  // namespace Input

namespace Screen {
int width();
int height();
}  // namespace Screen

// Created by the first feed on the current scene. Edges are stamped with the frame that sees
// them, so nothing needs clearing at the end of a frame; the system resets Input when its
// scene is destroyed, so no press leaks into another scene.
class InputSystem final : public SceneSystem {
 public:
  explicit InputSystem(Scene& scene);
  ~InputSystem() override;
  void EndFrame() override;

 private:
  Scene& scene_;
};

}  // namespace sweetshop
