#pragma once
// PilotInput: the autopilot's finger. It works the primary pointer through Input::Feed the
// way a person's finger would, one gesture step per frame:
//   steer   press on an empty spot of the screen (the floating joystick appears there), then
//           drag toward the wanted direction and keep holding; a new direction drags again;
//   stop    lift the finger (the joystick publishes (0, 0) and the character stands still);
//   tap     lift the finger if it is down, press on a screen point, lift it in the next frame
//           (a button click).
//
// Call Frame() once per frame, after the joystick has read the input of that frame (the
// pilot's Update runs after every game component's). Events fed there are seen by the game in
// the next frame, so a press and the drag that follows are always a frame apart: the joystick
// puts its base where the press landed, never where the drag went.
//
// Directions are world directions in the ground plane (x, z); the conversion to a screen drag
// undoes the player's `rotateAngle` turn (PlayerController::Rotate) and the screen's y-down
// convention (Joystick). Main thread only.

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>

namespace sweetshop {

class PilotInput {
 public:
  // Pixels between the press point and the dragged finger; any length past the joystick's
  // dead zone gives full speed, this one stays well inside a 720-pixel-high screen.
  static constexpr float kDragPixels = 60.0f;

  // What the pilot wants this frame. A direction of (near) zero length means stand still.
  void Steer(glm::vec2 worldDirection, float rotateAngleDegrees);
  void Stop();
  // Queues one tap at `pixels`; a second tap waits for the first. Returns false while a tap
  // is still queued or under way.
  bool Tap(glm::vec2 pixels);
  bool tapPending() const { return tap_.has_value() || state_ == State::TapDown; }
  // The number of taps completed (press and release fed) since construction.
  std::int64_t tapsDone() const { return tapsDone_; }
  // True while the finger holds the joystick with a drag in force (the character runs).
  bool steering() const { return state_ == State::Holding; }

  // Feeds this frame's events.
  void Frame();

  // The screen drag that makes the player run along `worldDirection` (unit length; zero for a
  // zero direction).
  static glm::vec2 DragFor(glm::vec2 worldDirection, float rotateAngleDegrees);

 private:
  enum class State : std::uint8_t { Up, Pressed, Holding, TapDown };

  // A spot for the joystick's base that a press would not give to a button.
  glm::vec2 FindPressSpot();
  static glm::vec2 SearchPressSpot();

  State state_ = State::Up;
  bool wantMove_ = false;
  glm::vec2 wantedDrag_{0.0f};
  glm::vec2 base_{0.0f};
  std::optional<glm::vec2> lastPressSpot_;
  glm::vec2 fedDrag_{0.0f};
  std::optional<glm::vec2> tap_;
  glm::vec2 tapPoint_{0.0f};
  std::int64_t tapsDone_ = 0;
};

}  // namespace sweetshop
