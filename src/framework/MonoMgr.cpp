/*
 * Forwards update actions and routines from plain objects to one MonoController component. Calls
 * that add work go through controller(), which makes the hub when it is missing; calls that remove
 * or stop work use the stored reference directly, since a missing hub has nothing to remove.
 */
#include "framework/MonoMgr.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "framework/MonoController.h"

namespace sweetshop {

// Makes the hub at once; without a current scene this only logs the error, and a later call tries
// again.
MonoMgr::MonoMgr() {
  controller();
}

MonoController* MonoMgr::controller() {
  MonoController* hub = monoController.Get();
  if (hub != nullptr && !hub->isDestroying()) return hub;
  Scene* scene = Scene::Current();
  SWEETSHOP_GUARD_NOT_NULL_V(scene, nullptr, Error,
                             "framework: no scene is running; the frame hub cannot be made");
  GameObject* object = scene->CreateObject("MonoController");
  hub = object->AddComponent<MonoController>();
  // By now AddComponent has run Awake, which marks the object to survive scene loads.
  monoController = hub;
  return hub;
}

void MonoMgr::AddUpdateEvent(Action<> fun) {
  if (MonoController* hub = controller()) hub->AddUpdateEvent(std::move(fun));
}

void MonoMgr::RemoveUpdateEvent(const Action<>& fun) {
  if (MonoController* hub = monoController.Get()) hub->RemoveUpdateEvent(fun);
}

RoutineHandle MonoMgr::StartRoutine(Routine routine) {
  MonoController* hub = controller();
  // Without a hub the routine is dropped unstarted and the caller gets a default handle.
  return hub != nullptr ? hub->StartRoutine(std::move(routine)) : RoutineHandle{};
}

RoutineHandle MonoMgr::StartRoutine(std::string name, Routine routine) {
  MonoController* hub = controller();
  return hub != nullptr ? hub->StartRoutine(std::move(name), std::move(routine)) : RoutineHandle{};
}

void MonoMgr::StopRoutine(RoutineHandle routine) {
  if (MonoController* hub = monoController.Get()) hub->StopRoutine(routine);
}

void MonoMgr::StopRoutine(std::string_view name) {
  if (MonoController* hub = monoController.Get()) hub->StopRoutine(name);
}

}  // namespace sweetshop
