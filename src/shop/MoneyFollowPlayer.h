#pragma once
// MoneyFollowPlayer: a note flying from a collected money pile to the player, purely visual
// (it carries no value). It rises for `waitTime` seconds, then chases `target` and is
// destroyed 0.25 s after the chase began; the first chasing frame sets that time.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace sweetshop {

class MoneyFollowPlayer : public Component {
 public:
  Ref<GameObject> target;  // the player to fly to
  float speed = 10.0f;     // interpolation rate per second
  float waitTime = 0.15f;  // seconds of rising before the chase
  float height = 3.0f;     // rise target above the note's current position, world units
  float timer = 0.0f;      // seconds since the note was made

  template <typename V>
  void Describe(V& v) {
    v("target", target);
    v("speed", speed);
    v("waitTime", waitTime);
    v("height", height);
    v("timer", timer);
  }

  // Seconds from the first chasing frame to the note's destruction.
  static constexpr float kChaseSeconds = 0.25f;

  void Update() override;

 private:
  bool destroyScheduled_ = false;
};

}  // namespace sweetshop
