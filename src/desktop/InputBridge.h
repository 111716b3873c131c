#pragma once
// Feeds the platform Input from SDL events: the left mouse button or the first finger is the
// primary pointer (in drawable pixels, origin top-left), keys go through by scancode (arrow
// keys, letters, digits, function keys, ...). Mouse events SDL makes up from touches are
// dropped so a finger is not fed twice.

#include "engine/ui/Input.h"

#include <SDL.h>

#include <array>

namespace sweetshop::desktop {

Key KeyFromScancode(SDL_Scancode scancode);

class InputBridge {
 public:
  // `pointsToPixels`: drawable pixels per window point (mouse events come in points);
  // `drawable`: the drawable size (touch events come in 0..1).
  void Handle(const SDL_Event& event, glm::vec2 pointsToPixels, glm::ivec2 drawable);
  // Lets go of the pointer and every held key, as when the window loses focus: nothing stays
  // pressed while the player is away.
  void ReleaseAll();

 private:
  bool mouseHeld_ = false;
  bool fingerHeld_ = false;
  SDL_FingerID finger_ = 0;
  glm::vec2 position_{0.0f};
  std::array<bool, static_cast<std::size_t>(Key::Count)> held_{};
};

}  // namespace sweetshop::desktop
