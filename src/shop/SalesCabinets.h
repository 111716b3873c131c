#pragma once
// SalesCabinets: a display cabinet for one kind of good (`type`), with a fixed set of slots
// (`foodPos`, each holding at most one good) and the stand positions where customers wait in
// front of it (`customerList`). Everything happens in its trigger volume, once per physics
// step for each collider that stays in it, tried in this order by the other side's tag:
//   "Player"    one good of `type` from the carrier's stack onto the first free slot, while
//               currentNum < maxNum;
//   "Worker"    the same, while the worker has arrived (canCarry); every worker that has
//               handed over its last good here is released (StaffController::HandedOver);
//   "Customer"  one good per cool-down (0.05 s, shared by every customer) from the first
//               taken slot onto the customer's stack while it has arrived at one of this
//               cabinet's stand positions and still wants goods (a customer passing by, on its
//               way to a chair or the queue, takes nothing); a customer whose wish is met is
//               finished (CarryOver) on its next try.
// A slot is free exactly when its marker has no child; a placed good is the slot's child, at
// its world placement, collider off. `currentNum` counts the goods on the slots: it never
// passes `maxNum`, and a good that a full customer's stack refused stays counted.
//
// Capacity: the cabinet attaches to its station node (`stageNode`) at creation and holds
// maxNum = (maxNum as the scene sets it) + numIncrease x the node's capacity level, following
// every capacity step. Stocking also stops when every slot is taken, so a capacity level
// that raises maxNum past the slots adds nothing (logged). Speed and station levels change
// nothing here.
//
// Start: 0.1 s later the stand positions are registered with the customer manager (nothing
// if the cabinet is gone by then); the work target is read from `targetInfo`; the event
// CustomerCapticalLevelUp is raised. Goods are not saved: every cabinet starts empty.
// Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/GameTypes.h"
#include "shop/CustomerManager.h"
#include "staff/AITargetInfo.h"
#include "stations/INodeBase.h"
#include "stations/StageNode.h"

#include <cstdint>

namespace sweetshop {

class Collider;
class CarryItemCtrl;

class SalesCabinets : public Component, public INodeBase {
 public:
  // Seconds between two hand-outs to customers.
  static constexpr float kCoolDown = 0.05f;
  // Seconds after start before the stand positions are registered.
  static constexpr float kRegisterDelay = 0.1f;

  std::int32_t maxNum = 9;            // scene-set for level 0; the most goods it holds now
  std::int32_t numIncrease = 0;       // scene-set: goods added per capacity level
  std::int32_t currentNum = 0;        // goods now on the slots
  ItemType type = ItemType::Nothing;  // scene-set: the one kind accepted and handed out
  MarkerList foodPos;                 // scene-set: the slots, in hand-out and filling order
  Shelfs shelfs = Shelfs::None;       // scene-set: the cabinet's kind
  MarkerList customerList;            // scene-set: stand positions; shared with the manager
  Ref<StageNode> stageNode;           // scene-set: its capacity level sets maxNum
  Ref<GameObject> targetInfo;         // scene-set, optional: carries an AITargetTransform
  bool staffIsLeave = false;          // a worker emptied its stack here; none has left since
  AITargetInfo aITargetInfo;          // read from targetInfo at start
  float coolDown = 0.0f;              // seconds before the next hand-out; 0 = ready

  template <typename V>
  void Describe(V& v) {
    v("maxNum", maxNum);
    v("numIncrease", numIncrease);
    v("type", type);
    v("foodPos", foodPos);
    v("shelfs", shelfs);
    v("customerList", customerList);
    v("stageNode", stageNode);
    v("targetInfo", targetInfo);
  }

  void Awake() override;
  void Start() override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  std::int32_t GetCurrntNum() const { return currentNum; }
  // Sets coolDown to 0.05 and counts it down by each frame's delta time (the first time at
  // once), then sets it to exactly 0.
  RoutineHandle CoolDown();

  // INodeBase: only the capacity level acts on a cabinet.
  void LevelUp(int /*i*/) override {}
  void CapticalLevelUp(int i) override;
  void SpeedLevelUp(int /*i*/) override {}

 private:
  Routine CoolDownSteps();
  // Moves one good of `type` from `carrier` onto the first free slot; true when one moved.
  bool Stock(CarryItemCtrl& carrier);
  void StockByWorker(GameObject& worker);
  void HandOut(GameObject& customer);
  bool IsOwnStand(const GameObject* marker) const;

  // Every stand position of the cabinet, claimed or not (customerList loses the claimed ones).
  MarkerList standPositions_;

  // Keeps the scene's maxNum as the base and attaches to the station node.
  void AttachToStation();

  std::int32_t baseMaxNum_ = 9;  // maxNum as the scene sets it: the capacity at level 0
};

}  // namespace sweetshop
