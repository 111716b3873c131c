#pragma once
// Small behaviours that make the engine's sample scenes (assets/scenes/samples/) move. They
// are not used by the game; they show tweens and clicks working in a scene file alone.

#include "engine/animation/Tween.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <glm/glm.hpp>

namespace sweetshop {

class Text;

// Jumps its object between its start and `target` (local positions) for ever, and pulses its
// scale on every landing.
class TweenSample : public Component {
 public:
  glm::vec3 target{0.0f, 0.0f, 2.0f};
  float jumpPower = 1.5f;
  int numJumps = 1;
  float duration = 0.8f;
  float pulseScale = 1.2f;

  template <typename V>
  void Describe(V& v) {
    v("target", target);
    v("jumpPower", jumpPower);
    v("numJumps", numJumps);
    v("duration", duration);
    v("pulseScale", pulseScale);
  }

  void Start() override;

 private:
  void Hop();
  glm::vec3 home_{0.0f};
  bool outward_ = true;
};

// Counts the clicks of the Button on its object into `label` ("Clicks: 3").
class ClickCountSample : public Component {
 public:
  Ref<Text> label;
  int clicks = 0;

  template <typename V>
  void Describe(V& v) {
    v("label", label);
  }

  void Awake() override;
};

}  // namespace sweetshop
