#include "pilot/PilotInput.h"

#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "player/PlayerController.h"

#include <array>
#include <cmath>

namespace sweetshop {

glm::vec2 PilotInput::DragFor(glm::vec2 worldDirection, float rotateAngleDegrees) {
  const float length = glm::length(worldDirection);
  if (!(length > 1e-4f)) return glm::vec2(0.0f);
  // The player runs along Rotate((d.x, 0, d.y), rotateAngle); turning back gives d.
  const glm::vec3 stick = PlayerController::Rotate(
      glm::vec3(worldDirection.x / length, 0.0f, worldDirection.y / length), -rotateAngleDegrees);
  // The joystick's +y is up the screen; screen pixels grow downwards.
  return glm::vec2(stick.x, -stick.z) * kDragPixels;
}

void PilotInput::Steer(glm::vec2 worldDirection, float rotateAngleDegrees) {
  wantedDrag_ = DragFor(worldDirection, rotateAngleDegrees);
  wantMove_ = wantedDrag_ != glm::vec2(0.0f);
}

void PilotInput::Stop() {
  wantMove_ = false;
}

bool PilotInput::Tap(glm::vec2 pixels) {
  if (tapPending()) return false;
  tap_ = pixels;
  return true;
}

glm::vec2 PilotInput::FindPressSpot() {
  // The last free spot nearly always still is: the thumb goes back to where it was.
  const glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  if (lastPressSpot_ && lastPressSpot_->x < screen.x && lastPressSpot_->y < screen.y &&
      Widgets::ButtonAt(*lastPressSpot_) == nullptr)
    return *lastPressSpot_;
  lastPressSpot_ = SearchPressSpot();
  return *lastPressSpot_;
}

glm::vec2 PilotInput::SearchPressSpot() {
  const auto width = static_cast<float>(Screen::width());
  const auto height = static_cast<float>(Screen::height());
  // Lower middle of the screen first, where a thumb rests; then a coarse search.
  constexpr std::array<glm::vec2, 6> kFractions{
      {{0.5f, 0.78f}, {0.35f, 0.78f}, {0.65f, 0.78f}, {0.5f, 0.6f}, {0.25f, 0.6f}, {0.75f, 0.6f}}};
  for (const glm::vec2& f : kFractions) {
    const glm::vec2 spot(f.x * width, f.y * height);
    if (Widgets::ButtonAt(spot) == nullptr) return spot;
  }
  constexpr int kCells = 10;
  for (int row = kCells - 1; row > 0; --row) {
    for (int column = 0; column < kCells; ++column) {
      const glm::vec2 spot((static_cast<float>(column) + 0.5f) / kCells * width,
                           (static_cast<float>(row) + 0.5f) / kCells * height);
      if (Widgets::ButtonAt(spot) == nullptr) return spot;
    }
  }
  return {0.5f * width, 0.78f * height};
}

void PilotInput::Frame() {
  switch (state_) {
    case State::Up:
      if (tap_) {
        tapPoint_ = *tap_;
        tap_.reset();
        Input::Feed::PointerDown(tapPoint_);
        state_ = State::TapDown;
      } else if (wantMove_) {
        base_ = FindPressSpot();
        Input::Feed::PointerDown(base_);
        state_ = State::Pressed;
      }
      break;
    case State::Pressed:
      // The joystick has put its base under the press; now the drag.
      if (!wantMove_ || tap_) {
        Input::Feed::PointerUp(base_);
        state_ = State::Up;
      } else {
        fedDrag_ = wantedDrag_;
        Input::Feed::PointerMove(base_ + fedDrag_);
        state_ = State::Holding;
      }
      break;
    case State::Holding:
      if (!wantMove_ || tap_) {
        Input::Feed::PointerUp(base_ + fedDrag_);
        state_ = State::Up;
      } else if (wantedDrag_ != fedDrag_) {
        fedDrag_ = wantedDrag_;
        Input::Feed::PointerMove(base_ + fedDrag_);
      }
      break;
    case State::TapDown:
      Input::Feed::PointerUp(tapPoint_);
      ++tapsDone_;
      state_ = State::Up;
      break;
  }
}

}  // namespace sweetshop
