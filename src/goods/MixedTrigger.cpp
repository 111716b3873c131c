/*
 * Connects the output volume to the machine: it picks the carrier, then asks for one product.
 */
#include "goods/MixedTrigger.h"

#include "engine/physics/Collider.h"
#include "goods/MachineHandOver.h"
#include "staff/StaffController.h"

namespace sweetshop {

void MixedTrigger::OnTriggerStay(Collider& other) {
  MixedMachine* machine = produceMachine.Get();
  if (machine == nullptr) return;
  const HandOverTarget target = FindHandOverTarget(other, machine->aiTargetInfo);
  if (target.carrier == nullptr || !machine->GiveProduct(*target.carrier)) return;
  // Reached only after a product moved, in the step that fills the worker's stack.
  if (target.worker != nullptr && target.carrier->isMax()) target.worker->SetNextPos();
}

}  // namespace sweetshop
