#pragma once
// What the windowed front end does with each SDL event, apart from the window itself:
// closing asks to quit; minimising or hiding pauses (the scene hears
// SendApplicationPause(true) and every held key and the pointer are let go, so nothing stays
// pressed while the player is away), and so does losing focus while the power saver is on;
// without it an unfocused window plays on (a shop to watch beside other work), with its input
// let go. Restoring, showing or regaining focus resumes; F11 asks
// for fullscreen; everything else (M and Esc included: the game's settings panel reads them)
// goes to the InputBridge while not paused.

#include "desktop/InputBridge.h"

#include <SDL.h>

namespace sweetshop {
class Scene;
}

namespace sweetshop::desktop {

class EventRouter {
 public:
  EventRouter(Scene& scene, InputBridge& input) : scene_(scene), input_(input) {}

  // `pointsToPixels` and `drawable` as in InputBridge::Handle.
  void Handle(const SDL_Event& event, glm::vec2 pointsToPixels, glm::ivec2 drawable);

  // The power saver's rule: an unfocused window pauses and draws nothing.
  void SetPauseWhenUnfocused(bool on);

  bool quitRequested() const { return quit_; }
  bool paused() const { return paused_; }
  // True once per F11 press.
  bool TakeFullscreenToggle();

 private:
  void Pause(bool on);
  void Update();  // pauses exactly while a reason to holds

  Scene& scene_;
  InputBridge& input_;
  bool quit_ = false;
  bool paused_ = false;
  bool hidden_ = false;     // minimised or hidden
  bool unfocused_ = false;  // another window has the keyboard
  bool pauseWhenUnfocused_ = false;
  bool toggleFullscreen_ = false;
};

}  // namespace sweetshop::desktop
