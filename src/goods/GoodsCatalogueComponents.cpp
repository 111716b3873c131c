/*
 * Enters ItemTypes in the ComponentRegistry under the name by which it is registered.
 */
#include "goods/GoodsCatalogueComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "goods/ItemTypes.h"

namespace sweetshop {

void RegisterGoodsCatalogueComponents() {
  ComponentRegistry::Register<ItemTypes>("ItemTypes");
}

}  // namespace sweetshop
