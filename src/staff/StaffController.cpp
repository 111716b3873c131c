#include "staff/StaffController.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "framework/EventCenter.h"
#include "staff/StaffManager.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "state/Money.h"

#include <algorithm>
#include <cmath>
#include <string>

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
    GameStats::StaffHired(node->stageType);
  } else {
    Log::Warning("staff: worker '{}' has no stageNode", gameObject().Path());
  }
  Create();
}

void StaffController::Start() {
  if (!isBusy) staffTargetInfo = startTargetInfo;
  homePosition_ = transform().position();
}

void StaffController::OnDestroy() {
  EventCenter::GetInstance().RemoveEventListener(EventTypes::SetWork, this,
                                                 &StaffController::SetWork);
}

void StaffController::Update() {
  if (isRun) {
    // Arrival test, active from 0.5 s after each SetNav.
    const NavMeshAgent* agent = meshAgent.Get();
    const bool arrived = agent == nullptr || !agent->hasPath() ||
                         agent->remainingDistance() <= agent->stoppingDistance + kArrivalSlack;
    if (!arrived) return;
    isRun = false;
    Arrive();
    if (agent != nullptr) {
      glm::vec3 offset = agent->destination() - transform().position();
      offset.y = 0.0f;
      blockedShort_ = glm::length(offset) > agent->stoppingDistance + kArrivalSlack + kBlockedSlack;
    }
    return;
  }
  if (!isBusy || !canCarry) return;
  // At the destination: watch that goods keep moving.
  const std::int32_t count = StackCount();
  if (count != lastCount_) {
    lastCount_ = count;
    waited_ = 0.0f;
    blockedShort_ = false;  // it reaches the station from where it stands
    return;
  }
  waited_ += Time::deltaTime();
  if (blockedShort_ && waited_ >= kBlockedRetryDelay && blockedRetries_ < kMaxBlockedRetries) {
    // Others stood on its spot and nothing reaches it here: try the spot again.
    const std::int32_t retries = blockedRetries_ + 1;
    SetNav(navTarget_.Get());
    blockedRetries_ = retries;
    return;
  }
  if (waited_ >= kPatience) MoveOn();
}

void StaffController::Arrive() {
  SetMove(false);
  canCarry = true;
  waited_ = 0.0f;
  lastCount_ = StackCount();
}

std::int32_t StaffController::StackCount() const {
  const CarryItemCtrl* carrier = carryItemCtrl.Get();
  return carrier != nullptr ? static_cast<std::int32_t>(carrier->carryList.size()) : 0;
}

void StaffController::MoveOn() {
  waited_ = 0.0f;
  const bool atPickUp = navTarget_ && navTarget_ == staffTargetInfo.aiTarget;
  // Nothing in hand, or a delivery place after place that took nothing: give up. Otherwise
  // deliver what it holds (from a pick-up place, or at another delivery place).
  const bool deliveredNothing =
      !atPickUp && StackCount() > 0 && ++deliveryTries_ >= kMaxDeliveryTries;
  if (StackCount() == 0 || deliveredNothing) {
    GiveUp();
    return;
  }
  SetNextPos();
}

void StaffController::GiveUp() {
  Log::Info("staff: worker '{}' gives up its work at '{}'", gameObject().Path(),
            navTarget_ ? navTarget_->Path() : std::string("(nowhere)"));
  deliveryTries_ = 0;
  isBusy = false;
  // Goods in hand keep their target: the next announcement sends the worker to deliver them.
  if (StackCount() == 0) staffTargetInfo = startTargetInfo;
  GameObject* start = startTargetInfo.aiTarget.Get();
  const glm::vec3 home = start != nullptr ? start->transform().position() : homePosition_;
  glm::vec3 offset = home - transform().position();
  offset.y = 0.0f;
  if (glm::length(offset) < kHomeRadius) return;
  navTarget_ = start;
  WalkTo(home);
}

void StaffController::HandedOver() {
  if (const StageNode* node = stageNode.Get()) GameStats::StaffDelivered(node->stageType);
  deliveryTries_ = 0;
  if (StackCount() != 0) return;
  // The last good: this work is done.
  if (StaffManager* manager = StaffManager::instance.Get())
    manager->RemoveTargetDontStop(staffTargetInfo);
  SetFinalPos();
}

void StaffController::SetMove(bool moving) {
  if (Animator* a = animator.Get()) a->SetBool("Move", moving);
}

void StaffController::SetWork() {
  StaffManager* manager = StaffManager::instance.Get();
  if (manager == nullptr || isBusy || manager->finishSetWork) return;
  if (staffTargetInfo.type == ItemType::Nothing && manager->NoWork()) return;
  isBusy = true;
  deliveryTries_ = 0;
  if (GameObject* effect = sleepEffect.Get()) effect->SetActive(false);
  manager->finishSetWork = true;
  SetNav(manager->GetTarget(*this, staffTargetInfo));
}

void StaffController::SetNav(GameObject* target) {
  if (target == nullptr) return;
  navTarget_ = target;
  WalkTo(target->transform().position());
}

void StaffController::WalkTo(const glm::vec3& point) {
  blockedRetries_ = 0;
  blockedShort_ = false;
  canCarry = false;
  if (NavMeshAgent* agent = meshAgent.Get()) agent->SetDestination(point);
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
  StaffManager* manager = StaffManager::instance.Get();
  GameObject* place = manager != nullptr ? manager->GetTarget(*this, staffTargetInfo) : nullptr;
  // Nowhere open to deliver: the worker stays and its wait counts as a failed try.
  if (place == nullptr) {
    waited_ = 0.0f;
    if (canCarry && ++deliveryTries_ >= kMaxDeliveryTries) GiveUp();
    return;
  }
  SetNav(place);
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
  capacityLevel_ = std::max(level, 0);
  UpdatePlayerCapacity();
}

void StaffController::SpeedLevelUp(int level) {
  speedLevel_ = std::max(level, 0);
  UpdatePlayerSpeed();
}

void StaffController::Create() {
  carryItemCtrl = GetComponent<CarryItemCtrl>();
  UpdateLevel();
}

void StaffController::UpdateLevel() {
  UpdatePlayerSpeed();
  UpdatePlayerCapacity();
}

void StaffController::UpdatePlayerSpeed() {
  std::int32_t level = 0;
  if (const GameManager* game = GameManager::instance.Get()) level = game->playerMoveSpeedLevel;
  levelSpeed = speed * (static_cast<float>(level) * kSpeedPerPlayerLevel + 1.0f) *
               (1.0f + speedIncreas * static_cast<float>(speedLevel_));
  if (NavMeshAgent* agent = meshAgent.Get()) agent->speed = levelSpeed;
}

void StaffController::UpdatePlayerCapacity() {
  CarryItemCtrl* carrier = carryItemCtrl.Get();
  if (carrier == nullptr) return;
  carrier->UpdateMax();
  levelCapacity =
      SaturateToInt32(std::int64_t{carrier->max} + std::int64_t{capacityLevel_} * carryIncreas);
  carrier->MaxCount = levelCapacity;
}

}  // namespace sweetshop
