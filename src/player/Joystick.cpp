#include "player/Joystick.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"

#include <glm/geometric.hpp>

namespace sweetshop {

void Joystick::Start() {
  Show(false);
  _isPress = false;
}

void Joystick::OnDisable() {
  _isPress = false;
  direction = glm::vec2(0.0f);
}

void Joystick::Show(bool visible) {
  if (ScreenRect* base = center.Get()) base->gameObject().SetActive(visible);
  if (ScreenRect* top = knob.Get()) top->gameObject().SetActive(visible);
}

glm::vec2 Joystick::KeyboardDirection() {
  glm::vec2 keys(0.0f);
  if (Input::GetKey(Key::Right) || Input::GetKey(Key::D)) keys.x += 1.0f;
  if (Input::GetKey(Key::Left) || Input::GetKey(Key::A)) keys.x -= 1.0f;
  if (Input::GetKey(Key::Up) || Input::GetKey(Key::W)) keys.y += 1.0f;
  if (Input::GetKey(Key::Down) || Input::GetKey(Key::S)) keys.y -= 1.0f;
  const float length = glm::length(keys);
  return length > 0.0f ? keys / length : glm::vec2(0.0f);
}

void Joystick::Update() {
  const glm::vec2 pointer = Input::mousePosition();
  const bool down = Input::GetMouseButtonDown(0);
  const bool held = Input::GetMouseButton(0);
  const bool up = Input::GetMouseButtonUp(0);

  // Press: a press that lands on a button belongs to the button, not to the stick.
  if (down && Widgets::ButtonAt(pointer) == nullptr) {
    Show(true);
    openJoystick = true;
    basePosition_ = pointer;
    knobPosition_ = pointer;
    if (ScreenRect* base = center.Get()) base->SetPosition(pointer);
    if (ScreenRect* top = knob.Get()) top->SetPosition(pointer);
    _isPress = true;
  }
  // Release. Also ends a press whose release this component never saw (a press and release
  // in one frame, or a release while it was disabled), so the character cannot run on alone.
  if (!held && (_isPress || up)) {
    Show(false);
    _isPress = false;
  }

  glm::vec2 stick(0.0f);
  if (!_isPress) {
    Show(false);
  } else {
    // Knob: follows the pointer within the radius around the base.
    const float radius = BaseWidth() * range;
    glm::vec2 offset = pointer - basePosition_;
    const float length = glm::length(offset);
    if (length > radius) offset = length > 0.0f ? offset * (radius / length) : glm::vec2(0.0f);
    knobPosition_ = basePosition_ + offset;
    if (ScreenRect* top = knob.Get()) top->SetPosition(knobPosition_);

    // Direction: screen y grows downwards, the published direction's +y is "up".
    const glm::vec2 d = knobPosition_ - basePosition_;
    const float dl = glm::length(d);
    if (dl > kDeadZonePixels) stick = glm::vec2(d.x, -d.y) / dl;
  }

  direction = stick.x != 0.0f || stick.y != 0.0f ? stick : KeyboardDirection();
  if (!openJoystick) direction = glm::vec2(0.0f);
}

float Joystick::BaseWidth() const {
  if (const ScreenRect* base = center.Get()) return base->WorldRect().size.x;
  return kDefaultBaseWidth;
}

}  // namespace sweetshop
