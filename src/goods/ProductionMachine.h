#pragma once
// ProductionMachine: what the two production machines, CreatMachine and
// CreatMachineNoGravity, do alike; each adds where a new good appears (CreatItem) and keeps
// its own scene fields. A machine bakes one kind of good every `speed` (+ speedUp x speed
// level) seconds and piles up to `maxNum` (+ maxNumUp x capacity level) goods. It hands the
// top good, one per 0.05 s cool-down shared by every carrier, to the player and to staff
// workers sent for its work target standing in its trigger volume, announces that target to
// the staff manager every 3 s and sends on a worker whose hands became full (SendOn).
//
// Levels come from its station node (INodeBase): capacity and interval are computed from the
// scene-set base values at every change, never accumulated. A speed change restarts the
// production clock ("Produce"); a capacity change takes effect at the next attempt, and goods
// beyond a lowered capacity stay. The interval must be positive; a scene value that makes it
// less than kMinInterval is logged and held there.
//
// Creation step: attaches to `stageNode` (which starts production at its levels); without
// one the machine warns and produces at level 0. Start: "SetWork" every 3 s from 3 s on;
// reads the work target from `aiTargetTransform`. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/GameTypes.h"
#include "goods/CarryItemCtrl.h"
#include "goods/MachineHandOver.h"
#include "staff/AITargetInfo.h"
#include "stations/INodeBase.h"
#include "stations/StageNode.h"

#include <cstdint>

namespace sweetshop {

class Collider;
class StaffController;

class ProductionMachine : public Component, public INodeBase {
 public:
  // Seconds: between two hand-overs, between two announcements, and the floor of the
  // production interval for bad scene values.
  static constexpr float kHandOverCoolDown = kMachineHandOverCoolDown;
  static constexpr float kSetWorkPeriod = 3.0f;
  static constexpr float kMinInterval = 0.05f;

  // Each variant's Describe lists the scene-set fields below together with its own.
  ItemType itemType = ItemType::Nothing;  // scene-set
  GoodsStack itemStack;                   // the output pile; top = newest
  Ref<GameObject> produceItem;            // scene-set template (carries ItemTypes)
  std::int32_t currentNum = 0;            // == itemStack.size()
  std::int32_t maxNum = 0;                // scene-set: capacity at capacity level 0
  std::int32_t maxNumUp = 0;              // scene-set: capacity per capacity level
  float speed = 3.0f;                     // scene-set: seconds per good at speed level 0
  float speedUp = 0.0f;                   // scene-set: seconds per speed level (negative: faster)
  Ref<StageNode> stageNode;               // scene-set
  float coolDown = 0.0f;                  // seconds left before the next hand-over
  Ref<GameObject> aiTargetTransform;      // scene-set: carries the AITargetTransform
  AITargetInfo aiTargetInfo;              // read at start
  // In force, from the base values and the node's levels.
  std::int32_t currentMaxNum = 0;
  float currentSpeed = 0.0f;

  void Awake() override;
  void Start() override;
  void OnTriggerStay(Collider& other) override;

  void LevelUp(int level) override;
  void CapticalLevelUp(int level) override;
  void SpeedLevelUp(int level) override;

  // One production attempt: a new good on the pile if there is room. Goods destroyed on the
  // pile are dropped from it first, so `currentNum` is the index of the next place.
  void Produce();
  // Makes one good in its place on the pile; nullptr when there is none to make.
  virtual GameObject* CreatItem() = 0;
  // Announces the work target to the staff manager.
  void SetWork();
  // The hand-over cool-down: 0.05 s, counted down per frame of game time, then exactly 0.
  RoutineHandle CoolDown();

 protected:
  // `dropsGoods`: the goods are physics bodies; carriers take them with useGravity.
  explicit ProductionMachine(bool dropsGoods) : dropsGoods_(dropsGoods) {}

  // A worker whose hands became full at this machine: sent on to its next target.
  virtual void SendOn(StaffController& worker);

 private:
  // Hands the top good to `carrier`; true when it took one.
  bool HandOver(CarryItemCtrl& carrier);

  bool dropsGoods_;
};

}  // namespace sweetshop
