#pragma once
// CreatMachine: a production machine that bakes one kind of good every `speed` (+ speedUp x
// speed level) seconds and drops it at `creatPos` with gravity and a push, so the goods tumble
// into a heap. It piles up to `maxNum` (+ maxNumUp x capacity level) goods and hands them, one
// per 0.05 s cool-down shared by every carrier, to the player and to staff workers standing
// in its trigger volume. It announces its work target to the staff manager every 3 s and sends
// a worker whose hands became full on, once until a worker leaves the volume.
//
// Levels come from its station node (INodeBase): capacity and interval are computed from the
// scene-set base values at every change, never accumulated. A speed change restarts the
// production clock ("Produce"); a capacity change takes effect at the next attempt, and goods
// beyond a lowered capacity stay. The interval must be positive; a scene value that makes it
// 0 or less is logged and held at kMinInterval.
//
// Creation step: attaches to `stageNode` (which starts production at its levels). Start:
// "SetWork" every 3 s from 3 s on; reads the work target from `aiTargetTransform`.
// Main thread only.

#include "framework/GameTypes.h"
#include "goods/CarryItemCtrl.h"
#include "goods/MachineHandOver.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "staff/AITargetInfo.h"
#include "stations/INodeBase.h"
#include "stations/StageNode.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace sweetshop {

class Collider;

class CreatMachine : public Component, public INodeBase {
 public:
  static constexpr float kHandOverCoolDown = kMachineHandOverCoolDown;  // seconds between two hand-overs
  static constexpr float kSetWorkPeriod = 3.0f;      // seconds between announcements
  static constexpr float kMinInterval = 0.05f;       // seconds; floor for bad scene values

  ItemType itemType = ItemType::Nothing;  // scene-set
  Ref<GameObject> creatPos;               // scene-set: every new good is made its child
  GoodsStack itemStack;                   // the output pile; top = newest
  Ref<GameObject> produceItem;            // scene-set template (ItemTypes, Rigidbody)
  std::int32_t currentNum = 0;            // == itemStack.size()
  std::int32_t maxNum = 0;                // scene-set: capacity at capacity level 0
  std::int32_t maxNumUp = 0;              // scene-set: capacity per capacity level
  float speed = 3.0f;                     // scene-set: seconds per good at speed level 0
  float speedUp = 0.0f;                   // scene-set: seconds per speed level (negative: faster)
  Ref<StageNode> stageNode;               // scene-set
  float coolDown = 0.0f;                  // seconds left before the next hand-over
  glm::vec3 powerForce{0.0f};             // scene-set: newtons, once, in the machine's frame
  Ref<GameObject> aiTargetTransform;      // scene-set: carries the AITargetTransform
  AITargetInfo aiTargetInfo;              // read at start
  bool staffIsLeave = false;              // a full worker was sent on; no worker left since
  // In force, from the base values and the node's levels.
  std::int32_t currentMaxNum = 0;
  float currentSpeed = 0.0f;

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
    v("powerForce", powerForce);
    v("aiTargetTransform", aiTargetTransform);
  }

  void Awake() override;
  void Start() override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void LevelUp(int level) override;
  void CapticalLevelUp(int level) override;
  void SpeedLevelUp(int level) override;

  // One production attempt: a new good on the pile if there is room.
  void Produce();
  // Makes one good under `creatPos` and pushes it (gravity on, not kinematic, powerForce
  // turned with the machine).
  GameObject* CreatItem();
  // Announces the work target to the staff manager.
  void SetWork();
  // The hand-over cool-down: 0.05 s, counted down per frame of game time, then exactly 0.
  RoutineHandle CoolDown();

 private:
  // Hands the top good to `carrier`; true when it took one.
  bool HandOver(CarryItemCtrl& carrier);
};

}  // namespace sweetshop
