#include "goods/MixedTrigger.h"

#include "platform/Collider.h"
#include "staff/StaffController.h"

namespace sweetshop {

void MixedTrigger::OnTriggerStay(Collider& other) {
  MixedMachine* machine = produceMachine.Get();
  if (machine == nullptr) return;
  if (other.CompareTag("Player")) {
    if (CarryItemCtrl* carrier = other.GetComponentInParent<CarryItemCtrl>())
      machine->GiveProduct(*carrier);
    return;
  }
  if (!other.CompareTag("Worker")) return;
  StaffController* worker = other.GetComponentInParent<StaffController>();
  CarryItemCtrl* carrier = worker ? worker->carryItemCtrl.Get() : nullptr;
  if (carrier == nullptr || !worker->canCarry || !machine->GiveProduct(*carrier)) return;
  if (carrier->isMax()) worker->SetNextPos();
}

}  // namespace sweetshop
