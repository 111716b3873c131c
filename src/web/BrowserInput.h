#pragma once
// Feeds the platform Input from the browser's events: the left mouse button or the first
// finger on the canvas is the primary pointer (canvas pixels, origin top-left), keys go
// through by their KeyboardEvent.code ("ArrowLeft", "KeyA", "Digit1", ...). A second finger, or
// the mouse while a finger holds, is ignored, so one pointer is never fed twice.

#include "engine/ui/Input.h"

#include <glm/glm.hpp>

#include <array>
#include <string_view>

namespace sweetshop::web {

// Key::Unknown for codes the game has no key for.
Key KeyFromCode(std::string_view code);

class BrowserInput {
 public:
  void TouchStart(long finger, glm::vec2 pixels);
  void TouchMove(long finger, glm::vec2 pixels);
  // A finger lifted or cancelled (the browser took the gesture over).
  void TouchEnd(long finger, glm::vec2 pixels);
  void MouseDown(int button, glm::vec2 pixels);
  void MouseMove(glm::vec2 pixels);
  void MouseUp(int button, glm::vec2 pixels);
  // True when the game knows the key (the page may then keep the browser from acting on it).
  bool KeyDown(std::string_view code);
  bool KeyUp(std::string_view code);
  // Lets go of the pointer and every held key, as when the page is hidden: nothing stays
  // pressed while the player is away.
  void ReleaseAll();

  bool pointerHeld() const { return mouseHeld_ || fingerHeld_; }

 private:
  bool mouseHeld_ = false;
  bool fingerHeld_ = false;
  long finger_ = 0;
  glm::vec2 position_{0.0f};
  std::array<bool, static_cast<std::size_t>(Key::Count)> held_{};
};

}  // namespace sweetshop::web
