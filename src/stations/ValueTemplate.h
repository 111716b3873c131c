#pragma once
// ValueTemplate: a holder of tuning values for designers, reachable as the single instance of
// its scene. No game logic reads it; it exists so scenes that carry one still load.

#include "engine/core/Component.h"

namespace sweetshop {

class ValueTemplate : public Component {
 public:
  static inline Ref<ValueTemplate> instance;

  void Awake() override { instance = this; }
};

}  // namespace sweetshop
