#pragma once
// Sample classes of the single-instance bases; nothing else refers to them.

#include "framework/SingleMono.h"

namespace sweetshop {

// Registers itself in its creation step (the base step); at start logs "单例模式".
class PlayerMono : public SingleMono<PlayerMono> {
 public:
  void Start() override;
};

}  // namespace sweetshop
