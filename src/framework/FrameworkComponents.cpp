/*
 * Binds three component classes to text names in the ComponentRegistry; each string is written by
 * hand, so renaming a class leaves it unchanged.
 */
#include "framework/FrameworkComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "framework/MonoController.h"
#include "framework/PlayerAutoMono.h"
#include "framework/PlayerMono.h"

namespace sweetshop {

void RegisterFrameworkComponents() {
  ComponentRegistry::Register<MonoController>("MonoController");
  ComponentRegistry::Register<PlayerMono>("PlayerMono");
  ComponentRegistry::Register<PlayerAutoMono>("PlayerAutoMono");
}

}  // namespace sweetshop
