/*
 * Matches announced work places with workers by moving entries between the three shared lists.
 * AddAITarget files a place and raises SetWork; the handlers run inside that call, so the lists
 * can already have changed when it returns. GetTarget and GetTargetRobot take a random entry out
 * as they hand it over, and the two Remove methods clear a place from the lists and tell the
 * cleaner robot.
 */
#include "staff/StaffManager.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "framework/EventCenter.h"
#include "staff/CleanerController.h"
#include "staff/StaffController.h"

#include <algorithm>

namespace sweetshop {
namespace {

constexpr std::string_view kTableTag = "Table";

// Gives the first entry with the same scene object, or end(), which callers must test before
// erasing.
auto FindTarget(std::vector<AITargetInfo>& list, const AITargetInfo& target) {
  return std::find_if(list.begin(), list.end(),
                      [&](const AITargetInfo& entry) { return entry.SameTarget(target); });
}

}  // namespace

void StaffManager::Awake() {
  instance = this;
}

void StaffManager::RemoveOne(std::vector<Ref<GameObject>>& list, const Ref<GameObject>& item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

void StaffManager::DropDestroyedTargets() {
  std::erase_if(AITargets, [](const AITargetInfo& entry) { return !entry.aiTarget; });
  std::erase_if(RobotTargets, [](const Ref<GameObject>& table) { return !table; });
  // Only the key is tested here. An entry whose worker is gone stays, and GetTarget puts a new
  // worker in it.
  std::erase_if(staffsOnWork, [](const auto& entry) { return !entry.first; });
}

void StaffManager::AddAITarget(const AITargetInfo& target) {
  GameObject* place = target.aiTarget.Get();
  SWEETSHOP_GUARD_NOT_NULL(place, Warning,
                           "staff: a work target without a scene object was announced; ignored");
  const bool isTable = place->CompareTag(kTableTag);
  // A place that is already pending is not filed twice, but the event below still goes out, so a
  // repeated announcement can still start an idle worker.
  if (!isTable && FindTarget(AITargets, target) == AITargets.end()) AITargets.push_back(target);
  if (isTable) RobotTargets.push_back(target.aiTarget);
  finishSetWork = false;
  EventCenter::GetInstance().EventTrigger(EventTypes::SetWork);
}

GameObject* StaffManager::GetTarget(StaffController& staffController,
                                    const AITargetInfo& targetInfo) {
  Log::Info(EnumName(targetInfo.type));
  // A worker that already has a typed target only asks that target for its next place; the lists
  // and its record stay untouched.
  if (targetInfo.type != ItemType::Nothing) return targetInfo.GetNextTarget();

  DropDestroyedTargets();
  if (AITargets.empty()) return nullptr;
  const auto index = static_cast<std::size_t>(
      Random::Global().Range(0, static_cast<std::int32_t>(AITargets.size())));
  // Taken out of the list before the worker's record is overwritten: `targetInfo` may be
  // that very record.
  AITargetInfo picked = std::move(AITargets[index]);
  AITargets.erase(AITargets.begin() + static_cast<std::ptrdiff_t>(index));
  // The lookup creates an empty entry for a new place, so the test below covers both a new place
  // and a recorded worker that has since been destroyed.
  Ref<StaffController>& first = staffsOnWork[picked.aiTarget];
  if (!first) first = &staffController;  // the first worker sent there stays on record
  // Read before the move on the next line, which may leave `picked` without its object.
  GameObject* place = picked.aiTarget.Get();
  staffController.staffTargetInfo = std::move(picked);
  return place;
}

GameObject* StaffManager::GetTargetRobot() {
  DropDestroyedTargets();
  if (RobotTargets.empty()) return nullptr;
  const auto index = static_cast<std::size_t>(
      Random::Global().Range(0, static_cast<std::int32_t>(RobotTargets.size())));
  GameObject* table = RobotTargets[index].Get();
  RobotTargets.erase(RobotTargets.begin() + static_cast<std::ptrdiff_t>(index));
  return table;
}

void StaffManager::RemoveTarget(const AITargetInfo& target) {
  // The record may belong to a station that a callee below destroys; keep what is needed.
  const Ref<GameObject> place = target.aiTarget;
  if (auto it = FindTarget(AITargets, target); it != AITargets.end()) AITargets.erase(it);
  RemoveOne(RobotTargets, place);
  if (auto it = staffsOnWork.find(place); it != staffsOnWork.end()) {
    // Out of the map before the worker acts: SetSleep may hand it another target.
    const Ref<StaffController> worker = it->second;
    staffsOnWork.erase(it);
    // A worker destroyed in the meantime gives null here and is skipped; its entry is already
    // gone.
    if (StaffController* sleeper = worker.Get()) sleeper->SetSleep();
  }
  if (CleanerController* robot = CleanerController::instance.Get()) robot->ResetTarget(place);
}

void StaffManager::RemoveTargetDontStop(const AITargetInfo& target) {
  auto it = FindTarget(AITargets, target);
  // The usual case, as GetTarget took the entry out when the worker set off. The worker's entry in
  // staffsOnWork then stays as well.
  if (it == AITargets.end()) return;
  const Ref<GameObject> place = target.aiTarget;
  AITargets.erase(it);
  staffsOnWork.erase(place);
  RemoveOne(RobotTargets, place);
  if (CleanerController* robot = CleanerController::instance.Get()) robot->ResetTarget(place);
}

bool StaffManager::NoWork() {
  DropDestroyedTargets();
  return AITargets.empty();
}

}  // namespace sweetshop
