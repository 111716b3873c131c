/*
 * Makes SpeedUp known to the component registry under the name "SpeedUp".
 */
#include "util/UtilComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "util/SpeedUp.h"

namespace sweetshop {

void RegisterUtilComponents() {
  ComponentRegistry::Register<SpeedUp>("SpeedUp");
}

}  // namespace sweetshop
