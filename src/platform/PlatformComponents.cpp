/*
 * Ties the component names written in scene files to their C++ classes, through one function that
 * fills ComponentRegistry.
 */
#include "platform/PlatformComponents.h"

#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/CharacterMover.h"
#include "platform/Collider.h"
#include "platform/ComponentRegistry.h"
#include "platform/MeshRenderer.h"
#include "platform/NavMeshAgent.h"
#include "platform/Rigidbody.h"
#include "platform/NavigationSample.h"
#include "platform/Samples.h"
#include "platform/Widgets.h"

namespace sweetshop {

// Each string is a contract with saved scenes: renaming a class is harmless as long as its string
// stays, while changing a string orphans the scene files that use the old one. A new component
// needs its own line here before scene files can name it.
void RegisterPlatformComponents() {
  // One line per engine component class; scene files name them by these strings.
  ComponentRegistry::Register<Collider>("Collider");
  ComponentRegistry::Register<Rigidbody>("Rigidbody");
  ComponentRegistry::Register<CharacterMover>("CharacterMover");
  ComponentRegistry::Register<NavMeshAgent>("NavMeshAgent");
  // Samples are registered like any other component, so a scene can place them by name too.
  ComponentRegistry::Register<NavMeshPatrolSample>("NavMeshPatrolSample");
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
  ComponentRegistry::Register<TweenSample>("TweenSample");
  ComponentRegistry::Register<ClickCountSample>("ClickCountSample");
}

}  // namespace sweetshop
