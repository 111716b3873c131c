/*
 * Ties a target record to its scene object, whether Awake or a caller of Info comes first.
 */
#include "staff/AITargetTransform.h"

namespace sweetshop {

void AITargetTransform::Awake() {
  aITargetTransformInfo.aiTarget = &gameObject();
}

const AITargetInfo& AITargetTransform::Info() {
  if (!aITargetTransformInfo.aiTarget) aITargetTransformInfo.aiTarget = &gameObject();
  return aITargetTransformInfo;
}

}  // namespace sweetshop
