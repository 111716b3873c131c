#pragma once
// SpeedUp: a switch that runs the whole game ten times faster; MadeInHeaven is meant for a
// button in the scene.

#include "engine/core/Component.h"

namespace sweetshop {

class SpeedUp : public Component {
 public:
  bool isSpeedUp = false;

  template <typename V>
  void Describe(V& v) {
    v("isSpeedUp", isSpeedUp);
  }

  // The first call sets the global time scale to 10, the next back to 1, and so on:
  // time scale = isSpeedUp ? 1 : 10, then isSpeedUp flips.
  void MadeInHeaven();
};

}  // namespace sweetshop
