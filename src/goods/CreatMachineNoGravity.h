#pragma once
// CreatMachineNoGravity: a production machine that places each new good at the next of a
// fixed list of output positions (good k at creatPos[k]), with no physics. Otherwise as
// CreatMachine: interval and capacity from its station node's levels, one hand-over per
// 0.05 s shared cool-down to the player and staff workers in its trigger volume, "SetWork"
// every 3 s, and a worker whose hands became full is sent on (every time).
//
// The pile can never hold more goods than there are output positions: when the positions run
// out the machine stops adding goods (whatever the capacity says) until a carrier takes one.
// Main thread only.

#include "framework/GameTypes.h"
#include "goods/CarryItemCtrl.h"
#include "goods/MachineHandOver.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "staff/AITargetInfo.h"
#include "stations/INodeBase.h"
#include "stations/StageNode.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class Collider;

class CreatMachineNoGravity : public Component, public INodeBase {
 public:
  static constexpr float kHandOverCoolDown = kMachineHandOverCoolDown;
  static constexpr float kSetWorkPeriod = 3.0f;
  static constexpr float kMinInterval = 0.05f;

  ItemType itemType = ItemType::Nothing;  // scene-set
  std::vector<Ref<GameObject>> creatPos;  // scene-set: output positions, in pile order
  GoodsStack itemStack;                   // the output pile; top = newest
  Ref<GameObject> produceItem;            // scene-set template (ItemTypes)
  std::int32_t currentNum = 0;            // goods on the pile = index of the next position
  std::int32_t maxNum = 0;                // scene-set
  std::int32_t currentMaxNum = 0;         // capacity in force
  std::int32_t maxNumUp = 0;              // scene-set
  float speed = 3.0f;                     // scene-set
  float currentSpeed = 0.0f;              // interval in force, seconds
  float speedUp = 0.0f;                   // scene-set
  Ref<StageNode> stageNode;               // scene-set
  float coolDown = 0.0f;
  Ref<GameObject> aiTargetTransform;  // scene-set
  AITargetInfo aiTargetInfo;          // read at start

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

  void Awake() override;
  void Start() override;
  void OnTriggerStay(Collider& other) override;

  void LevelUp(int level) override;
  void CapticalLevelUp(int level) override;
  void SpeedLevelUp(int level) override;

  void Produce();
  // Makes one good under creatPos[currentNum]; none when that position does not exist.
  GameObject* CreatItem();
  void SetWork();
  RoutineHandle CoolDown();

 private:
  bool HandOver(CarryItemCtrl& carrier);
};

}  // namespace sweetshop
