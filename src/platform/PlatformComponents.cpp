#include "platform/PlatformComponents.h"

#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"

namespace sweetshop {

void RegisterPlatformComponents() {
  // One line per engine component class; scene files name them by these strings.
  ComponentRegistry::Register<Collider>("Collider");
}

}  // namespace sweetshop
