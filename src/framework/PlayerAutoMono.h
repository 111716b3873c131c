#pragma once
// Sample class of SingleAutoMono; nothing else refers to it.

#include "framework/SingleAutoMono.h"

namespace sweetshop {

// Made on demand by GetInstance(); at start logs "单例创建新物体".
class PlayerAutoMono : public SingleAutoMono<PlayerAutoMono> {
 public:
  void Start() override;
};

}  // namespace sweetshop
