#include "guide/GuideComponents.h"

#include "guide/MissionManager.h"
#include "engine/core/ComponentRegistry.h"

namespace sweetshop {

void RegisterGuideComponents() {
  ComponentRegistry::Register<MissionManager>("MissionManager");
}

}  // namespace sweetshop
