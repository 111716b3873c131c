/*
 * Binds the state component classes to the exact strings by which the registry knows them, one
 * call per class.
 */
#include "state/StateComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "goods/ItemInfo.h"
#include "state/GameManager.h"
#include "state/SaveManager.h"

namespace sweetshop {

void RegisterStateComponents() {
  ComponentRegistry::Register<GameManager>("GameManager");
  ComponentRegistry::Register<SaveManager>("SaveManager");
}

}  // namespace sweetshop
