#include "staff/StaffController.h"

#include "framework/EventCenter.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "staff/StaffManager.h"
#include "state/GameManager.h"
#include "state/Money.h"

#include <cmath>

namespace sweetshop {
namespace {

constexpr float kSpeedPerPlayerLevel = 0.1f;
constexpr std::int32_t kSleepDraws =
    8;  // one draw in eight puts a worker whose target went to sleep

}  // namespace

void StaffController::Awake() {
  EventCenter::GetInstance().AddEventListener(EventTypes::SetWork, this, &StaffController::SetWork);
  carryItemCtrl = GetComponent<CarryItemCtrl>();
  if (!carryItemCtrl) Log::Warning("staff: worker '{}' has no CarryItemCtrl", gameObject().Path());
  if (!meshAgent)
    Log::Warning("staff: worker '{}' has no meshAgent; it cannot walk", gameObject().Path());
  // The current target is the start target from the first moment, so that a worker taking
  // work before its start step keeps the target it took.
  staffTargetInfo = startTargetInfo;
  if (StageNode* node = stageNode.Get()) {
    node->Set(this);
  } else {
    Log::Warning("staff: worker '{}' has no stageNode", gameObject().Path());
  }
  Create();
}

void StaffController::Start() {
  if (!isBusy) staffTargetInfo = startTargetInfo;
}

void StaffController::OnDestroy() {
  EventCenter::GetInstance().RemoveEventListener(EventTypes::SetWork, this,
                                                 &StaffController::SetWork);
}

void StaffController::Update() {
  // Arrival test, active from 0.5 s after each SetNav.
  if (!isRun) return;
  const NavMeshAgent* agent = meshAgent.Get();
  const bool arrived = agent == nullptr || !agent->hasPath() ||
                       agent->remainingDistance() <= agent->stoppingDistance + kArrivalSlack;
  if (!arrived) return;
  isRun = false;
  SetMove(false);
  canCarry = true;
}

void StaffController::SetMove(bool moving) {
  if (Animator* a = animator.Get()) a->SetBool("Move", moving);
}

void StaffController::SetWork() {
  StaffManager* manager = StaffManager::instance.Get();
  if (manager == nullptr || isBusy || manager->finishSetWork) return;
  if (staffTargetInfo.type == ItemType::Nothing && manager->NoWork()) return;
  isBusy = true;
  if (GameObject* effect = sleepEffect.Get()) effect->SetActive(false);
  manager->finishSetWork = true;
  SetNav(manager->GetTarget(*this, staffTargetInfo));
}

void StaffController::SetNav(GameObject* target) {
  if (target == nullptr) return;
  canCarry = false;
  if (NavMeshAgent* agent = meshAgent.Get()) agent->SetDestination(target->transform().position());
  SetMove(true);
  // A new trip restarts the 0.5 s before arrival counts, also when one was still pending.
  isRun = false;
  CancelInvoke("StartRun");
  Invoke("StartRun", kStartRunDelay, [this] { StartRun(); });
}

void StaffController::SetNav(GameObject* target, float stopDistance) {
  if (target == nullptr) return;
  if (NavMeshAgent* agent = meshAgent.Get()) {
    agent->isStopped = false;
    agent->SetDestination(target->transform().position());
    agent->stoppingDistance = stopDistance;
  }
  SetMove(true);
}

void StaffController::StartRun() {
  isRun = true;
}

void StaffController::SetNextPos() {
  if (StaffManager* manager = StaffManager::instance.Get())
    SetNav(manager->GetTarget(*this, staffTargetInfo));
}

void StaffController::SetFinalPos() {
  isBusy = false;
  staffTargetInfo = startTargetInfo;
}

void StaffController::SetSleep() {
  // The removed target is forgotten: going on means a fresh pending target, and a sleeper
  // woken later must not walk to the old target's delivery place with nothing to deliver.
  staffTargetInfo = startTargetInfo;
  StaffManager* manager = StaffManager::instance.Get();
  const std::int32_t draw = Random::Global().Range(0, kSleepDraws);
  if (draw != 0 && manager != nullptr && !manager->NoWork()) {
    SetNav(manager->GetTarget(*this, staffTargetInfo));
    return;
  }
  isBusy = false;
  if (GameObject* effect = sleepEffect.Get()) effect->SetActive(true);
}

void StaffController::LevelUp(int /*level*/) {}

void StaffController::CapticalLevelUp(int level) {
  const std::int64_t base = carryItemCtrl ? carryItemCtrl->MaxCount : 0;
  levelCapacity = SaturateToInt32(base + static_cast<std::int64_t>(level) * carryIncreas);
}

void StaffController::SpeedLevelUp(int level) {
  levelSpeed = speed * std::pow(speedIncreas, static_cast<float>(level));
}

void StaffController::Create() {
  carryItemCtrl = GetComponent<CarryItemCtrl>();
  UpdateLevel();
}

void StaffController::UpdateLevel() {
  UpdatePlayerSpeed();
  if (CarryItemCtrl* carrier = carryItemCtrl.Get()) carrier->UpdateMax();
}

void StaffController::UpdatePlayerSpeed() {
  std::int32_t level = 0;
  if (const GameManager* game = GameManager::instance.Get()) level = game->playerMoveSpeedLevel;
  if (NavMeshAgent* agent = meshAgent.Get())
    agent->speed = speed * (static_cast<float>(level) * kSpeedPerPlayerLevel + 1.0f);
}

void StaffController::UpdatePlayerCapacity() {
  if (CarryItemCtrl* carrier = carryItemCtrl.Get()) carrier->UpdateMax();
}

}  // namespace sweetshop
