#include "goods/GoodsComponents.h"

#include "goods/CarryItemCtrl.h"
#include "goods/TrashBox.h"
#include "platform/ComponentRegistry.h"

namespace sweetshop {

void RegisterGoodsComponents() {
  ComponentRegistry::Register<CarryItemCtrl>("CarryItemCtrl");
  ComponentRegistry::Register<TrashBox>("TrashBox");
}

}  // namespace sweetshop
