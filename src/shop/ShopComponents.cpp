/*
 * Ties each component class to the text name that scene data uses for it; a class added to the
 * shop needs its header and a line here before scenes can create it.
 */
#include "shop/ShopComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "shop/CounterController.h"
#include "shop/CustomerController.h"
#include "shop/CustomerManager.h"
#include "shop/MoneyArea.h"
#include "shop/MoneyFollowPlayer.h"
#include "shop/MoneyPopups.h"
#include "shop/SalesCabinets.h"
#include "shop/TableController.h"
#include "shop/WorldPopups.h"

namespace sweetshop {

void RegisterShopComponents() {
  ComponentRegistry::Register<MoneyArea>("MoneyArea");
  ComponentRegistry::Register<MoneyFollowPlayer>("MoneyFollowPlayer");
  ComponentRegistry::Register<CustomerManager>("CustomerManager");
  ComponentRegistry::Register<SalesCabinets>("SalesCabinets");
  ComponentRegistry::Register<CustomerController>("CustomerController");
  ComponentRegistry::Register<CounterController>("CounterController");
  // This class has no include of its own above; its declaration comes in through one of the other
  // shop headers.
  ComponentRegistry::Register<SellingAreaController>("SellingAreaController");
  ComponentRegistry::Register<TableController>("TableController");
  ComponentRegistry::Register<WorldPopups>("WorldPopups");
  ComponentRegistry::Register<MoneyPopups>("MoneyPopups");
}

}  // namespace sweetshop
