#include "goods/GoodsCatalogueComponents.h"

#include "goods/ItemTypes.h"
#include "engine/core/ComponentRegistry.h"

namespace sweetshop {

void RegisterGoodsCatalogueComponents() {
  ComponentRegistry::Register<ItemTypes>("ItemTypes");
}

}  // namespace sweetshop
