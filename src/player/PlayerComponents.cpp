/*
 * Binds four component types to the text names that scene files and prefabs use, so renaming a
 * string here breaks data that still holds the old one.
 */
#include "player/PlayerComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "player/CameraFollow.h"
#include "player/CarryItemPanel.h"
#include "player/Joystick.h"
#include "player/PlayerController.h"

namespace sweetshop {

void RegisterPlayerComponents() {
  ComponentRegistry::Register<Joystick>("Joystick");
  ComponentRegistry::Register<PlayerController>("PlayerController");
  ComponentRegistry::Register<CameraFollow>("CameraFollow");
  ComponentRegistry::Register<CarryItemPanel>("CarryItemPanel");
}

}  // namespace sweetshop
