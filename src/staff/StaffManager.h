#pragma once
// StaffManager: keeps the pending work targets, hands a random one to the first idle staff
// worker and the dirty tables to the cleaner robot, and forgets targets when their work is
// done. One per scene, reached through `instance` (set in the creation step, no duplicate
// check; it reads empty once the manager is destroyed).
//
// Lists. `AITargets` holds pending targets other than tables, each at most once (targets are
// compared by their scene object, AITargetInfo::SameTarget). `RobotTargets` holds tables
// waiting for the cleaner, once per announcement. `staffsOnWork` maps a target object to the
// worker first sent there. Entries whose object has been destroyed are dropped when met.
//
// Announcing (AddAITarget) clears `finishSetWork` and raises EventTypes::SetWork on the event
// center synchronously: every worker hears it in registration order and the first idle one
// takes a target and sets `finishSetWork`, so at most one worker starts per announcement.
//
// Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "staff/AITargetInfo.h"

#include <unordered_map>
#include <vector>

namespace sweetshop {

class StaffController;

class StaffManager : public Component {
 public:
  static inline Ref<StaffManager> instance;

  std::vector<AITargetInfo> AITargets;
  std::vector<Ref<GameObject>> RobotTargets;
  std::unordered_map<Ref<GameObject>, Ref<StaffController>> staffsOnWork;
  bool finishSetWork = false;

  void Awake() override;

  // Files the target (tables, tagged "Table", go to RobotTargets every time; others once into
  // AITargets), then announces work. A target without a scene object is refused (logged).
  void AddAITarget(const AITargetInfo& target);
  // For a worker standing at a pick-up place (`targetInfo.type` not Nothing): a delivery place
  // of that target. Otherwise a random pending target becomes the worker's `staffTargetInfo`,
  // leaves AITargets and is returned; none when nothing is pending.
  GameObject* GetTarget(StaffController& staffController, const AITargetInfo& targetInfo);
  // A random waiting table (one occurrence leaves the list), or none.
  GameObject* GetTargetRobot();
  // Work done by someone else: forgets the target everywhere, sends the worker on it to sleep
  // (SetSleep) and tells the cleaner robot (ResetTarget), which may be heading there.
  void RemoveTarget(const AITargetInfo& target);
  // Work finished by the worker itself; does nothing unless the target is pending again.
  void RemoveTargetDontStop(const AITargetInfo& target);
  // No pending target besides tables.
  bool NoWork();

 private:
  void DropDestroyedTargets();
  static void RemoveOne(std::vector<Ref<GameObject>>& list, const Ref<GameObject>& item);
};

}  // namespace sweetshop
