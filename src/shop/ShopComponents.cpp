#include "shop/ShopComponents.h"

#include "platform/ComponentRegistry.h"
#include "shop/MoneyArea.h"
#include "shop/MoneyFollowPlayer.h"

namespace sweetshop {

void RegisterShopComponents() {
  ComponentRegistry::Register<MoneyArea>("MoneyArea");
  ComponentRegistry::Register<MoneyFollowPlayer>("MoneyFollowPlayer");
}

}  // namespace sweetshop
