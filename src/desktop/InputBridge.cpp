/*
 * Turns SDL mouse, touch and key events into one pointer and a set of held keys for the engine's
 * input feed. The held flags decide what passes: a press is fed when nothing holds that slot, and
 * a release only when its press was fed, so downs and ups stay paired. Pointer positions are
 * converted to drawable pixels first, and the last one is kept for a forced release.
 */
#include "desktop/InputBridge.h"

namespace sweetshop::desktop {

// Ranges are mapped by offset, so Key must list A to Z, Num1 to Num9 and F1 to F12 in unbroken
// order. SDL_SCANCODE_C, for instance, is two past A and gives Key::A plus 2.
Key KeyFromScancode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
  // SDL orders the digit row 1..9, then 0.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
  switch (s) {
    case SDL_SCANCODE_0:
      return Key::Num0;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Return;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
      return Key::LeftControl;
    case SDL_SCANCODE_RCTRL:
      return Key::RightControl;
    case SDL_SCANCODE_EQUALS:
    case SDL_SCANCODE_KP_PLUS:
      return Key::Plus;
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_KP_MINUS:
      return Key::Minus;
    default:
      return Key::Unknown;
  }
}

void InputBridge::Handle(const SDL_Event& event, glm::vec2 pointsToPixels, glm::ivec2 drawable) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
      // Mouse and finger share one pointer. A press ignored here leaves mouseHeld_ false, so its
      // release is dropped too.
      if (mouseHeld_ || fingerHeld_) return;
      position_ =
          glm::vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)) *
          pointsToPixels;
      mouseHeld_ = true;
      Input::Feed::PointerDown(position_);
      return;
    case SDL_MOUSEMOTION:
      // No button is needed here, so hovering also moves the pointer, except while a finger steers
      // it.
      if (event.motion.which == SDL_TOUCH_MOUSEID || fingerHeld_) return;
      position_ =
          glm::vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)) *
          pointsToPixels;
      Input::Feed::PointerMove(position_);
      return;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
      if (!mouseHeld_) return;
      position_ =
          glm::vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y)) *
          pointsToPixels;
      mouseHeld_ = false;
      Input::Feed::PointerUp(position_);
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // A touch at (0.5, 0.25) on an 800x600 drawable lands at (400, 150).
      const glm::vec2 at(event.tfinger.x * static_cast<float>(drawable.x),
                         event.tfinger.y * static_cast<float>(drawable.y));
      if (event.type == SDL_FINGERDOWN) {
        if (fingerHeld_ || mouseHeld_) return;  // only the first finger steers
        fingerHeld_ = true;
        finger_ = event.tfinger.fingerId;
        position_ = at;
        Input::Feed::PointerDown(at);
        return;
      }
      // Other fingers are ignored until the one that began the touch lifts.
      if (!fingerHeld_ || event.tfinger.fingerId != finger_) return;
      position_ = at;
      if (event.type == SDL_FINGERMOTION) {
        Input::Feed::PointerMove(at);
      } else {
        fingerHeld_ = false;
        Input::Feed::PointerUp(at);
      }
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Key repeats are dropped, so a long press feeds a single KeyDown.
      if (event.key.repeat != 0) return;
      const Key key = KeyFromScancode(event.key.keysym.scancode);
      if (key == Key::Unknown) return;
      bool& held = held_[static_cast<std::size_t>(key)];
      if (event.type == SDL_KEYDOWN && !held) {
        held = true;
        Input::Feed::KeyDown(key);
      } else if (event.type == SDL_KEYUP && held) {
        held = false;
        Input::Feed::KeyUp(key);
      }
      return;
    }
    default:
      return;
  }
}

void InputBridge::ReleaseAll() {
  // The pointer goes up at its last known position, since there is no event to take one from. With
  // the flags cleared, a real release that arrives later is ignored and nothing is fed twice.
  if (mouseHeld_ || fingerHeld_) Input::Feed::PointerUp(position_);
  mouseHeld_ = fingerHeld_ = false;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (!held_[i]) continue;
    held_[i] = false;
    Input::Feed::KeyUp(static_cast<Key>(i));
  }
}

}  // namespace sweetshop::desktop
