/*
 * Drives the robot through a loop of asking the staff manager for a table, travelling and
 * reporting arrival. SetWork either sends it to a table through Go or puts it to rest, where a
 * repeating call asks again. Trips go through SetNav, which withdraws `canCarry` and arms a
 * delayed StartRun; Update then watches for arrival and sets `canCarry` again. Tables feed back
 * into the loop through FinishWork or SetWork with their record, and through ResetTarget.
 */
#include "staff/CleanerController.h"

#include "engine/animation/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "staff/StaffManager.h"
#include "state/GameStats.h"
#include "state/Money.h"

#include <algorithm>

namespace sweetshop {

void CleanerController::Awake() {
  instance = this;
  anim = GetComponent<Animator>();
  if (!meshAgent)
    Log::Warning("staff: cleaner '{}' has no meshAgent; it cannot drive", gameObject().Path());
  if (StageNode* node = stageNode.Get()) {
    node->Set(this);
    GameStats::StaffHired(node->stageType);
  }
}

void CleanerController::LevelUp(int /*level*/) {}

void CleanerController::SpeedLevelUp(int level) {
  NavMeshAgent* agent = meshAgent.Get();
  if (agent == nullptr) return;
  // Levels are applied to the first speed seen, so they do not compound. With a base of 4 and a
  // step of 0.25, level 2 gives 6 and level 3 then gives 7.
  if (baseSpeed_ < 0.0f) baseSpeed_ = agent->speed;
  agent->speed = baseSpeed_ * (1.0f + speedIncreas * static_cast<float>(std::max(level, 0)));
}

void CleanerController::CapticalLevelUp(int level) {
  CarryItemCtrl* carrier = carryItemCtrl.Get();
  if (carrier == nullptr) return;
  // Starts from `max`, not the previous MaxCount, so repeated calls do not add up: max 4, level 3
  // and 2 items per level give 10. The 64-bit sum keeps the product from overflowing before it is
  // saturated.
  carrier->MaxCount =
      SaturateToInt32(std::int64_t{carrier->max} + std::int64_t{std::max(level, 0)} * carryIncreas);
}

void CleanerController::Start() {
  SetWork();
}

void CleanerController::Update() {
  // Arrival test, active from 0.5 s after each SetNav.
  if (!isRun) return;
  if (Animator* a = anim.Get()) a->SetBool("Move", true);
  const NavMeshAgent* agent = meshAgent.Get();
  // A missing agent or path counts as arrival, so `canCarry` is still set and the robot does not
  // wait forever on a trip it cannot make.
  const bool arrived = agent == nullptr || !agent->hasPath() ||
                       agent->remainingDistance() <= agent->stoppingDistance + kArrivalSlack;
  if (!arrived) return;
  // Cleared so that arrival is handled once per trip; the next StartRun turns the test on again.
  isRun = false;
  if (Animator* a = anim.Get()) a->SetBool("Move", false);
  canCarry = true;
  isToThrow = false;
}

void CleanerController::Go(GameObject& table) {
  target = &table;
  SetNav(&table);
  isSleep = false;
  // Ends the polling begun by SetSleep, which would otherwise keep picking new tables during the
  // trip.
  CancelInvoke("SetWork");
}

void CleanerController::SetWork() {
  StaffManager* manager = StaffManager::instance.Get();
  GameObject* table = manager ? manager->GetTargetRobot() : nullptr;
  if (table == nullptr) {
    SetSleep();
    return;
  }
  Go(*table);
}

void CleanerController::SetWork(const AITargetInfo& targetInfo) {
  // A table calls this when the robot has taken its last trash: a table cleared.
  GameStats::StaffDelivered(GetWorkerType());
  // The table's removal may already have sent the robot on to another waiting table (that
  // table has left the list then); it keeps going there instead of abandoning it.
  if (!isSleep && target && target != targetInfo.aiTarget) return;
  StaffManager* manager = StaffManager::instance.Get();
  if (GameObject* table = manager ? manager->GetTargetRobot() : nullptr) {
    Go(*table);
    return;
  }
  const CarryItemCtrl* carrier = carryItemCtrl.Get();
  if (carrier != nullptr && carrier->GetListCount() >= 1) {
    isToThrow = true;
    SetNav(targetInfo.GetNextTarget());
  }
  SetSleep();
}

void CleanerController::ResetTarget(const Ref<GameObject>& t) {
  // The index check keeps an empty target from matching an empty `t`.
  if (target.id().index != 0 && target == t) SetWork();
}

void CleanerController::SetSleep() {
  // Polls that find no table end up here every 0.5 s. Without this return each would restart the
  // trip, clear `canCarry` and put off the arrival test.
  if (isSleep) return;
  isSleep = true;
  SetNav(chargePos.Get());
  InvokeRepeating("SetWork", kPollPeriod, kPollPeriod, [this] { SetWork(); });
}

void CleanerController::SetNav(GameObject* destination) {
  // With no destination the current trip, its timer and `canCarry` stay as they are.
  if (destination == nullptr) return;
  canCarry = false;
  if (NavMeshAgent* agent = meshAgent.Get())
    agent->SetDestination(destination->transform().position());
  // A new trip restarts the 0.5 s before arrival counts, also when one was still pending.
  isRun = false;
  CancelInvoke("StartRun");
  Invoke("StartRun", kStartRunDelay, [this] { StartRun(); });
}

void CleanerController::StartRun() {
  isRun = true;
}

void CleanerController::Unlock() {
  SetWork();
}

void CleanerController::FinishWork(const AITargetInfo& targetInfo) {
  SetWork(targetInfo);
}

void CleanerController::GoToThrow(GameObject* nextTarget) {
  isToThrow = true;
  SetNav(nextTarget);
}

// Entries at the top whose objects are gone are dropped first. The item leaves the stack before
// its routine starts, so a second call takes the next one.
void CleanerController::Clean(GoodsStack& items) {
  while (!items.empty() && !items.back()) items.pop_back();
  if (items.empty()) return;
  Ref<GameObject> item = items.back();
  items.pop_back();
  StartRoutine(CleanSteps(item));
}

Routine CleanerController::CleanSteps(Ref<GameObject> item) {
  if (GameObject* holder = trashPos.Get()) {
    // Parenting comes before the jump, so that local zero, where the jump ends, is the holder's
    // own position.
    item->transform().SetParent(&holder->transform(), true);
    Tweens::DOLocalJump(item->transform(), glm::vec3(0.0f), kCleanJumpPower, 1, kCleanDuration);
  }
  co_await Seconds(kCleanDuration);
  // The item is looked up again because it may have been destroyed during the wait.
  if (GameObject* done = item.Get()) done->scene().Destroy(done);
}

void CleanerController::SetAwake() {
  isSleep = false;
}

StageType CleanerController::GetWorkerType() const {
  const StageNode* node = stageNode.Get();
  return node ? node->stageType : StageType::Cleaner;
}

}  // namespace sweetshop
