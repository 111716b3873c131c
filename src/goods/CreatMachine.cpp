#include "goods/CreatMachine.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "staff/StaffController.h"

namespace sweetshop {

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

void CreatMachine::SendOn(StaffController& worker) {
  // Every worker filled here is sent on (SetNextPos ends its loading: canCarry clears).
  staffIsLeave = true;
  worker.SetNextPos();
}

void CreatMachine::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Worker")) staffIsLeave = false;
}

}  // namespace sweetshop
