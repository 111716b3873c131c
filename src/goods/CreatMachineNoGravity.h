#pragma once
// CreatMachineNoGravity: a production machine (ProductionMachine) that places each new good
// at the next of a fixed list of output positions (good k at creatPos[k]), with no physics;
// carriers take them without gravity. Every worker whose hands became full here is sent on.
//
// The pile can never hold more goods than there are output positions: when the positions run
// out the machine stops adding goods (whatever the capacity says) until a carrier takes one;
// a capacity above the number of positions is logged at every capacity change.
// Main thread only.

#include "engine/core/GameObject.h"
#include "goods/ProductionMachine.h"

#include <vector>

namespace sweetshop {

class CreatMachineNoGravity : public ProductionMachine {
 public:
  std::vector<Ref<GameObject>> creatPos;  // scene-set: output positions, in pile order

  CreatMachineNoGravity() : ProductionMachine(/*dropsGoods=*/false) {}

  template <typename V>
  void Describe(V& v) {
    v("itemType", itemType);
    v("creatPos", creatPos);
    v("produceItem", produceItem);
    v("maxNum", maxNum);
    v("maxNumUp", maxNumUp);
    v("speed", speed);
    v("speedUp", speedUp);
    v("stageNode", stageNode);
    v("aiTargetTransform", aiTargetTransform);
  }

  void CapticalLevelUp(int level) override;

  // Makes one good under creatPos[currentNum]; none when that position does not exist.
  GameObject* CreatItem() override;
};

}  // namespace sweetshop
