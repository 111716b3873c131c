#pragma once
// RawsInfo: one input pile of a mixing machine, for one kind of raw good. Good k of the pile
// stands k x Settings::GetItemDistance(type) above `creatPos`.

#include "engine/core/GameObject.h"
#include "framework/GameTypes.h"
#include "goods/CarryItemCtrl.h"

namespace sweetshop {

struct RawsInfo {
  ItemType type = ItemType::Nothing;  // scene-set: the kind this input takes
  Ref<GameObject> creatPos;           // scene-set: the base of the pile
  GoodsStack itemStack;               // the goods in this input; top = back

  template <typename V>
  void Describe(V& v) {
    v("type", type);
    v("creatPos", creatPos);
  }
};

}  // namespace sweetshop
