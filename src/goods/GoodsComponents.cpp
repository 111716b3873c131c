/*
 * Ties each concrete goods class to the string under which the component registry knows it.
 * ProductionMachine has no entry because it is abstract: its CreatItem is pure virtual, so it
 * cannot be created itself.
 */
#include "goods/GoodsComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "goods/CarryItemCtrl.h"
#include "goods/CreatMachine.h"
#include "goods/CreatMachineNoGravity.h"
#include "goods/MaxSigns.h"
#include "goods/MixedMachine.h"
#include "goods/MixedTrigger.h"
#include "goods/TrashBox.h"

namespace sweetshop {

void RegisterGoodsComponents() {
  ComponentRegistry::Register<CarryItemCtrl>("CarryItemCtrl");
  ComponentRegistry::Register<TrashBox>("TrashBox");
  ComponentRegistry::Register<CreatMachine>("CreatMachine");
  ComponentRegistry::Register<CreatMachineNoGravity>("CreatMachineNoGravity");
  ComponentRegistry::Register<MixedMachine>("MixedMachine");
  ComponentRegistry::Register<MixedTrigger>("MixedTrigger");
  ComponentRegistry::Register<MaxSigns>("MaxSigns");
}

}  // namespace sweetshop
