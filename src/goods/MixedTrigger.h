#pragma once
// MixedTrigger: the output side of a mixing machine, with its own trigger volume. While the
// player or a staff worker (who has arrived) stands in it, one product per physics step moves
// from the machine's output pile onto the carrier's stack; a worker whose stack becomes full
// is sent on to a delivery place.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "goods/MixedMachine.h"

namespace sweetshop {

class Collider;

class MixedTrigger : public Component {
 public:
  Ref<MixedMachine> produceMachine;  // scene-set

  template <typename V>
  void Describe(V& v) {
    v("produceMachine", produceMachine);
  }

  void OnTriggerStay(Collider& other) override;
};

}  // namespace sweetshop
