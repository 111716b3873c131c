#pragma once
// AITargetTransform: carries the work target of the scene object it sits on. At creation it
// writes its own object into `aITargetTransformInfo.aiTarget`; stations copy the record from
// here (through Info(), which also fills `aiTarget` in when asked before this component's own
// creation step ran).

#include "engine/core/Component.h"
#include "staff/AITargetInfo.h"

namespace sweetshop {

class AITargetTransform : public Component {
 public:
  // Before the stations, which read the record in their own creation or start steps.
  static constexpr int kExecutionOrder = -100;

  AITargetInfo aITargetTransformInfo;  // scene-set (aiTarget is written here)

  template <typename V>
  void Describe(V& v) {
    v("aITargetTransformInfo", aITargetTransformInfo);
  }

  void Awake() override;

  // The record with `aiTarget` set to this object.
  const AITargetInfo& Info();
};

}  // namespace sweetshop
