#include "goods/CreatMachine.h"

#include "goods/MachineHandOver.h"
#include "goods/MachineLevels.h"
#include "engine/physics/Collider.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Scene.h"
#include "staff/AITargetTransform.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"
#include "state/GameStats.h"

namespace sweetshop {

void CreatMachine::Awake() {
  if (StageNode* node = stageNode.Get()) {
    node->Set(this);
    return;
  }
  Log::Warning("goods: machine '{}' has no stageNode; producing at level 0", gameObject().Path());
  CapticalLevelUp(0);
  SpeedLevelUp(0);
}

void CreatMachine::Start() {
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

void CreatMachine::LevelUp(int /*level*/) {}

void CreatMachine::CapticalLevelUp(int level) {
  currentMaxNum = MachineCapacityAt(maxNum, maxNumUp, level);
}

void CreatMachine::SpeedLevelUp(int level) {
  CancelInvoke("Produce");
  currentSpeed = MachineIntervalAt(speed, speedUp, level, kMinInterval, gameObject().Path());
  InvokeRepeating("Produce", currentSpeed, currentSpeed, [this] { Produce(); });
}

void CreatMachine::Produce() {
  std::erase_if(itemStack, [](const Ref<GameObject>& good) { return !good; });
  if (static_cast<std::int64_t>(itemStack.size()) < currentMaxNum) {
    if (GameObject* good = CreatItem()) {
      itemStack.emplace_back(good);
      ++GameStats::Current().goodsMade;
    }
  }
  currentNum = static_cast<std::int32_t>(itemStack.size());
}

GameObject* CreatMachine::CreatItem() {
  GameObject* original = produceItem.Get();
  GameObject* spawn = creatPos.Get();
  SWEETSHOP_GUARD_V(original != nullptr && spawn != nullptr, nullptr, Warning,
                    "goods: machine '{}' lacks produceItem or creatPos", gameObject().Path());
  GameObject* good = scene().Instantiate(*original, &spawn->transform());
  if (good == nullptr) return nullptr;
  if (Rigidbody* body = good->GetComponent<Rigidbody>()) {
    body->useGravity = true;
    body->isKinematic = false;
    // The push is set in the machine's own frame, so it keeps aiming into the tray however
    // the machine stands in the shop.
    body->AddForce(gameObject().transform().TransformDirection(powerForce));
  }
  return good;
}

void CreatMachine::SetWork() {
  if (!aiTargetInfo.aiTarget) return;  // warned at start
  if (StaffManager* manager = StaffManager::instance.Get()) manager->AddAITarget(aiTargetInfo);
}

RoutineHandle CreatMachine::CoolDown() {
  return StartRoutine("CoolDown", CountDownHandOver(coolDown));
}

bool CreatMachine::HandOver(CarryItemCtrl& carrier) {
  if (!carrier.Carry(itemType, itemStack, true)) return false;
  CoolDown();
  currentNum = static_cast<std::int32_t>(itemStack.size());
  return true;
}

void CreatMachine::OnTriggerStay(Collider& other) {
  if (coolDown != 0.0f || currentNum < 1) return;
  const HandOverTarget target = FindHandOverTarget(other, aiTargetInfo);
  if (target.carrier == nullptr) return;
  HandOver(*target.carrier);
  // Every worker filled here is sent on (SetNextPos ends its loading: canCarry clears).
  if (target.worker != nullptr && target.carrier->isMax()) {
    staffIsLeave = true;
    target.worker->SetNextPos();
  }
}

void CreatMachine::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Worker")) staffIsLeave = false;
}

}  // namespace sweetshop
