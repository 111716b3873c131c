/*
 * Ties the four staff component classes to the names scene data uses for them; a name changed here
 * no longer matches data saved under the old one.
 */
#include "staff/StaffComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "staff/AITargetTransform.h"
#include "staff/CleanerController.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"

namespace sweetshop {

void RegisterStaffComponents() {
  ComponentRegistry::Register<AITargetTransform>("AITargetTransform");
  ComponentRegistry::Register<StaffManager>("StaffManager");
  ComponentRegistry::Register<StaffController>("StaffController");
  ComponentRegistry::Register<CleanerController>("CleanerController");
}

}  // namespace sweetshop
