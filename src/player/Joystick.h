#pragma once
// Joystick: the floating on-screen stick. A press anywhere that is not over a button places
// the base and the knob under the pointer; while the pointer is held the knob follows it
// within a radius of base width x `range`; the release hides both. The steering direction is
// published in the shared static `direction`.
//
// `direction` is a unit vector with +y meaning "up the screen", or exactly (0, 0) when the
// stick is not deflected. Readers treat a squared length below 1e-10 as the player standing
// still (purchase pads, the counter's selling area). It has no magnitude: any deflection
// means full speed. The arrow keys and WASD steer too, when the stick is not deflected.
//
// Screen positions are the input's pixels (origin top-left, y down); the base and knob are
// widgets in the same space. The joystick ticks before the player controller, so the player
// acts on this frame's direction.

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

#include <glm/glm.hpp>

namespace sweetshop {

class Joystick : public Component {
 public:
  static constexpr int kExecutionOrder = -100;
  // A knob closer than this to the base's centre (pixels) publishes (0, 0).
  static constexpr float kDeadZonePixels = 1e-5f;

  Ref<ScreenRect> center;      // the base image
  Ref<ScreenRect> knob;        // the knob image
  float range = 0.5f;          // knob radius as a fraction of the base's width
  bool fixedJoystick = false;  // the base stays where the press began either way
  static inline glm::vec2 direction{0.0f, 0.0f};
  bool openJoystick = true;  // set at every press; while clear the direction stays (0, 0)
  bool _isPress = false;     // a press is in progress

  template <typename V>
  void Describe(V& v) {
    v("center", center);
    v("knob", knob);
    v("range", range);
    v("fixedJoystick", fixedJoystick);
    v("openJoystick", openJoystick);
  }

  // True while the shared direction reads as "standing still".
  static bool IsStill() { return direction.x * direction.x + direction.y * direction.y < 1e-10f; }

  // Ends the current press; the next frame hides the stick and publishes (0, 0).
  void ExitPress() { _isPress = false; }

  void Start() override;
  void Update() override;
  // A joystick that goes away (disabled, destroyed with its scene) stops steering.
  void OnDisable() override;

 private:
  // Base width used when the scene gives no base widget (pixels).
  static constexpr float kDefaultBaseWidth = 200.0f;

  void Show(bool visible);
  float BaseWidth() const;
  static glm::vec2 KeyboardDirection();

  // Where the press began and where the knob is, in screen pixels. Kept here as well as on
  // the widgets so the stick steers even when the scene gives it no images.
  glm::vec2 basePosition_{0.0f};
  glm::vec2 knobPosition_{0.0f};
};

}  // namespace sweetshop
