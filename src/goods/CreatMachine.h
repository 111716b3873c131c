#pragma once
// CreatMachine: a production machine (ProductionMachine) that drops each new good at
// `creatPos` with gravity and a push, so the goods tumble into a heap; carriers take them
// with useGravity. Every worker whose hands became full here is sent on; `staffIsLeave`
// records that one was, until a worker leaves the volume. Main thread only.

#include "engine/core/GameObject.h"
#include "goods/ProductionMachine.h"

#include <glm/glm.hpp>

namespace sweetshop {

class Collider;
class StaffController;

class CreatMachine : public ProductionMachine {
 public:
  Ref<GameObject> creatPos;    // scene-set: every new good is made its child
  glm::vec3 powerForce{0.0f};  // scene-set: newtons, once, in the machine's frame
  bool staffIsLeave = false;   // a full worker was sent on; no worker left since

  CreatMachine() : ProductionMachine(/*dropsGoods=*/true) {}

  template <typename V>
  void Describe(V& v) {
    v("itemType", itemType);
    v("creatPos", creatPos);
    v("produceItem", produceItem);
    v("maxNum", maxNum);
    v("maxNumUp", maxNumUp);
    v("speed", speed);
    v("speedUp", speedUp);
    v("stageNode", stageNode);
    v("powerForce", powerForce);
    v("aiTargetTransform", aiTargetTransform);
  }

  void OnTriggerExit(Collider& other) override;

  // Makes one good under `creatPos` and pushes it (gravity on, not kinematic, powerForce
  // turned with the machine). The template carries a Rigidbody.
  GameObject* CreatItem() override;

 protected:
  void SendOn(StaffController& worker) override;
};

}  // namespace sweetshop
