/*
 * Ties the guide's two component classes to their scene names, with one registration call for each
 * class.
 */
#include "guide/GuideComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "guide/GoalPointer.h"
#include "guide/MissionManager.h"

namespace sweetshop {

void RegisterGuideComponents() {
  ComponentRegistry::Register<MissionManager>("MissionManager");
  ComponentRegistry::Register<GoalPointer>("GoalPointer");
}

}  // namespace sweetshop
