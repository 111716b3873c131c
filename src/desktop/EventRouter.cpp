/*
 * Window events only record reasons to pause, and Update folds those reasons into one paused state
 * that Pause passes on to the input and the scene, while quit and fullscreen requests wait as
 * flags for the caller to read.
 */
#include "desktop/EventRouter.h"

#include "engine/core/Scene.h"

namespace sweetshop::desktop {

void EventRouter::Pause(bool on) {
  // Overlapping reasons, such as minimising a window that has already lost focus, must not send
  // the scene a second pause.
  if (on == paused_) return;
  paused_ = on;
  if (on) input_.ReleaseAll();
  scene_.SendApplicationPause(on);
}

void EventRouter::Update() {
  Pause(hidden_ || (unfocused_ && pauseWhenUnfocused_));
}

void EventRouter::SetPauseWhenUnfocused(bool on) {
  if (on == pauseWhenUnfocused_) return;
  pauseWhenUnfocused_ = on;
  Update();
}

bool EventRouter::TakeFullscreenToggle() {
  const bool take = toggleFullscreen_;
  toggleFullscreen_ = false;
  return take;
}

void EventRouter::Handle(const SDL_Event& event, glm::vec2 pointsToPixels, glm::ivec2 drawable) {
  if (event.type == SDL_QUIT) {
    quit_ = true;
    return;
  }
  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        unfocused_ = true;
        input_.ReleaseAll();  // keys released elsewhere never reach this window
        Update();
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        unfocused_ = false;
        Update();
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        hidden_ = true;
        Update();
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN:
        hidden_ = false;
        Update();
        break;
      default:
        break;
    }
    return;
  }
  if (event.type == SDL_KEYDOWN && event.key.repeat == 0 &&
      event.key.keysym.scancode == SDL_SCANCODE_F11)
    toggleFullscreen_ = true;
  // While paused, key and pointer events are dropped here, but the F11 test above has already run,
  // so fullscreen still toggles.
  if (!paused_) input_.Handle(event, pointsToPixels, drawable);
}

}  // namespace sweetshop::desktop
