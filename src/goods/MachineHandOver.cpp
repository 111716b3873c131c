/*
 * Times the pause between hand-overs and picks the carrier that may be loaded.
 */
#include "goods/MachineHandOver.h"

#include "engine/core/Clock.h"
#include "engine/physics/Collider.h"
#include "goods/CarryItemCtrl.h"
#include "staff/StaffController.h"

namespace sweetshop {

Routine CountDownHandOver(float& coolDown) {
  coolDown = kMachineHandOverCoolDown;
  while (coolDown > 0.0f) {
    coolDown -= Time::deltaTime();
    co_await NextFrame();
  }
  // The last step can overshoot: frames of 0.02 s give 0.03, 0.01, -0.01.
  // ProductionMachine::OnTriggerStay compares with exactly 0, so a leftover would block further
  // hand-overs.
  coolDown = 0.0f;
}

HandOverTarget FindHandOverTarget(Collider& other, const AITargetInfo& workTarget) {
  if (other.CompareTag("Player")) return {other.GetComponentInParent<CarryItemCtrl>(), nullptr};
  if (!other.CompareTag("Worker")) return {};
  StaffController* worker = other.GetComponentInParent<StaffController>();
  CarryItemCtrl* carrier = worker ? worker->carryItemCtrl.Get() : nullptr;
  // A non-null carrier implies a non-null worker, so the later tests may dereference it.
  if (carrier == nullptr || !worker->canCarry || !worker->isBusy ||
      !worker->staffTargetInfo.SameTarget(workTarget))
    return {};
  return {carrier, worker};
}

}  // namespace sweetshop
