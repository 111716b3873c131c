#include "goods/CreatMachineNoGravity.h"

#include "goods/MachineHandOver.h"
#include "goods/MachineLevels.h"
#include "engine/physics/Collider.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "staff/AITargetTransform.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"
#include "state/GameStats.h"

namespace sweetshop {

void CreatMachineNoGravity::Awake() {
  if (StageNode* node = stageNode.Get()) {
    node->Set(this);
    return;
  }
  Log::Warning("goods: machine '{}' has no stageNode; producing at level 0", gameObject().Path());
  CapticalLevelUp(0);
  SpeedLevelUp(0);
}

void CreatMachineNoGravity::Start() {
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

void CreatMachineNoGravity::LevelUp(int /*level*/) {}

void CreatMachineNoGravity::CapticalLevelUp(int level) {
  currentMaxNum = MachineCapacityAt(maxNum, maxNumUp, level);
  if (static_cast<std::int64_t>(creatPos.size()) < currentMaxNum) {
    Log::Warning("goods: machine '{}' has {} output positions for a capacity of {}; it stops at {}",
                 gameObject().Path(), creatPos.size(), currentMaxNum, creatPos.size());
  }
}

void CreatMachineNoGravity::SpeedLevelUp(int level) {
  CancelInvoke("Produce");
  currentSpeed = MachineIntervalAt(speed, speedUp, level, kMinInterval, gameObject().Path());
  InvokeRepeating("Produce", currentSpeed, currentSpeed, [this] { Produce(); });
}

void CreatMachineNoGravity::Produce() {
  // A good destroyed on its position frees it: the pile is compacted so that good k stays at
  // position k.
  std::erase_if(itemStack, [](const Ref<GameObject>& good) { return !good; });
  currentNum = static_cast<std::int32_t>(itemStack.size());
  if (currentNum >= currentMaxNum) return;
  if (GameObject* good = CreatItem()) {
    itemStack.emplace_back(good);
    ++GameStats::Current().goodsMade;
    currentNum = static_cast<std::int32_t>(itemStack.size());
  }
}

GameObject* CreatMachineNoGravity::CreatItem() {
  // No position left: the pile is as big as the scene lets it be.
  if (currentNum < 0 || static_cast<std::size_t>(currentNum) >= creatPos.size()) return nullptr;
  GameObject* original = produceItem.Get();
  GameObject* spot = creatPos[static_cast<std::size_t>(currentNum)].Get();
  SWEETSHOP_GUARD_V(original != nullptr && spot != nullptr, nullptr, Warning,
                    "goods: machine '{}' lacks produceItem or output position {}",
                    gameObject().Path(), currentNum);
  return scene().Instantiate(*original, &spot->transform());
}

void CreatMachineNoGravity::SetWork() {
  if (!aiTargetInfo.aiTarget) return;  // warned at start
  if (StaffManager* manager = StaffManager::instance.Get()) manager->AddAITarget(aiTargetInfo);
}

RoutineHandle CreatMachineNoGravity::CoolDown() {
  return StartRoutine("CoolDown", CountDownHandOver(coolDown));
}

bool CreatMachineNoGravity::HandOver(CarryItemCtrl& carrier) {
  if (!carrier.Carry(itemType, itemStack, false)) return false;
  CoolDown();
  currentNum = static_cast<std::int32_t>(itemStack.size());
  return true;
}

void CreatMachineNoGravity::OnTriggerStay(Collider& other) {
  if (coolDown != 0.0f || currentNum < 1) return;
  const HandOverTarget target = FindHandOverTarget(other, aiTargetInfo);
  if (target.carrier == nullptr) return;
  HandOver(*target.carrier);
  if (target.worker != nullptr && target.carrier->isMax()) target.worker->SetNextPos();
}
}  // namespace sweetshop
