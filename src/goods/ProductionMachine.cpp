/*
 * Works one pile from two sides: the Produce timer adds goods while there is room, and
 * OnTriggerStay hands them to carriers, with a cool-down after each. Both sides bring currentNum
 * back in line with the pile, and the trigger relies on that count. A second timer keeps
 * announcing the work target.
 */
#include "goods/ProductionMachine.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "framework/GameSounds.h"
#include "goods/MachineLevels.h"
#include "staff/AITargetTransform.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"
#include "state/GameStats.h"

namespace sweetshop {

void ProductionMachine::Awake() {
  if (StageNode* node = stageNode.Get()) {
    node->Set(this);
    // The fallback below must not run as well, or it would put level 0 over the node's levels.
    return;
  }
  Log::Warning("goods: machine '{}' has no stageNode; producing at level 0", gameObject().Path());
  CapticalLevelUp(0);
  SpeedLevelUp(0);
}

void ProductionMachine::Start() {
  InvokeRepeating("SetWork", kSetWorkPeriod, kSetWorkPeriod, [this] { SetWork(); });
  GameObject* holder = aiTargetTransform.Get();
  AITargetTransform* source = holder ? holder->GetComponent<AITargetTransform>() : nullptr;
  if (source != nullptr) {
    aiTargetInfo = source->Info();
  } else {
    Log::Warning("goods: machine '{}' has no AITargetTransform; staff will not come",
                 gameObject().Path());
  }
}

void ProductionMachine::LevelUp(int /*level*/) {}

void ProductionMachine::CapticalLevelUp(int level) {
  currentMaxNum = MachineCapacityAt(maxNum, maxNumUp, level);
}

void ProductionMachine::SpeedLevelUp(int level) {
  CancelInvoke("Produce");
  currentSpeed = MachineIntervalAt(speed, speedUp, level, kMinInterval, gameObject().Path());
  InvokeRepeating("Produce", currentSpeed, currentSpeed, [this] { Produce(); });
}

void ProductionMachine::Produce() {
  std::erase_if(itemStack, [](const Ref<GameObject>& good) { return !good; });
  // Must be up to date before CreatItem, which places the good by it: 4 goods with one destroyed
  // give 3, so the new good takes index 3.
  currentNum = static_cast<std::int32_t>(itemStack.size());
  // After a capacity cut from 8 to 6, a pile of 8 makes nothing until it is down to 5.
  if (static_cast<std::int64_t>(itemStack.size()) >= currentMaxNum) return;
  if (GameObject* good = CreatItem()) {
    itemStack.emplace_back(good);
    ++GameStats::Current().goodsMade;
    currentNum = static_cast<std::int32_t>(itemStack.size());
    if (currentNum == currentMaxNum) GameSounds::Play(GameSounds::kFull);
  }
}

void ProductionMachine::SetWork() {
  if (!aiTargetInfo.aiTarget) return;  // warned at start
  if (StaffManager* manager = StaffManager::instance.Get()) manager->AddAITarget(aiTargetInfo);
}

RoutineHandle ProductionMachine::CoolDown() {
  return StartRoutine("CoolDown", CountDownHandOver(coolDown));
}

bool ProductionMachine::HandOver(CarryItemCtrl& carrier) {
  // A refused good starts no cool-down, so another carrier can still be served in the same physics
  // step.
  if (!carrier.Carry(itemType, itemStack, dropsGoods_)) return false;
  CoolDown();
  currentNum = static_cast<std::int32_t>(itemStack.size());
  return true;
}

void ProductionMachine::SendOn(StaffController& worker) {
  worker.SetNextPos();
}

void ProductionMachine::OnTriggerStay(Collider& other) {
  if (coolDown != 0.0f || currentNum < 1) return;
  const HandOverTarget target = FindHandOverTarget(other, aiTargetInfo);
  if (target.carrier == nullptr) return;
  // The result is not needed: a worker who arrives with full hands takes nothing but still passes
  // the isMax test below.
  HandOver(*target.carrier);
  // A worker is sent on only in a step in which the machine had a good to offer.
  if (target.worker != nullptr && target.carrier->isMax()) SendOn(*target.worker);
}

}  // namespace sweetshop
