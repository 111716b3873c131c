#include "guide/GuideComponents.h"

#include "guide/MissionManager.h"
#include "platform/ComponentRegistry.h"

namespace sweetshop {

void RegisterGuideComponents() {
  ComponentRegistry::Register<MissionManager>("MissionManager");
}

}  // namespace sweetshop
