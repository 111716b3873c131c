/*
 * Ties engine component classes to the strings that scene files use for them, by one call per
 * class into the ComponentRegistry. The pairs are known to the registry once
 * RegisterEngineComponents has run, so run it before loading a scene or prefab that uses these
 * names.
 */
#include "engine/EngineComponents.h"

#include "engine/animation/Animator.h"
#include "engine/animation/MeshRenderer.h"
#include "engine/audio/Audio.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Widgets.h"

namespace sweetshop {

// The string is the key stored in scene files and is independent of the C++ class name: a class
// can be renamed freely, while a changed string no longer matches scenes saved under the old one.
void RegisterEngineComponents() {
  // One line per engine component class; scene files name them by these strings.
  ComponentRegistry::Register<Collider>("Collider");
  ComponentRegistry::Register<Rigidbody>("Rigidbody");
  ComponentRegistry::Register<CharacterMover>("CharacterMover");
  ComponentRegistry::Register<NavMeshAgent>("NavMeshAgent");
  ComponentRegistry::Register<Animator>("Animator");
  ComponentRegistry::Register<AudioSource>("AudioSource");
  ComponentRegistry::Register<Camera>("Camera");
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<ScreenRect>("ScreenRect");
  ComponentRegistry::Register<Panel>("Panel");
  ComponentRegistry::Register<Text>("Text");
  ComponentRegistry::Register<Image>("Image");
  ComponentRegistry::Register<Button>("Button");
  ComponentRegistry::Register<WorldCanvas>("WorldCanvas");
}

}  // namespace sweetshop
