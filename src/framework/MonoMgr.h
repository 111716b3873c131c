#pragma once
// MonoMgr: the frame hub for plain objects (BaseManager single instance). It owns one
// MonoController on a scene object of its own, named "MonoController", made at construction
// in the current scene and kept across scene loads; actions and routines registered here
// survive scene changes.
//
// Should the hub's object be gone (its whole scene was torn down, or something destroyed it),
// the next call makes a new one in the current scene; actions and routines of the old one are
// gone with it.
//
// Routines started here belong to the hub's component: a routine of a plain object must not
// outlive that object (stop it first). Main thread only.

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "framework/Action.h"
#include "framework/BaseManager.h"

#include <string>
#include <string_view>

namespace sweetshop {

class MonoController;

class MonoMgr : public BaseManager<MonoMgr> {
 public:
  void AddUpdateEvent(Action<> fun);
  void RemoveUpdateEvent(const Action<>& fun);
  template <typename R, typename C>
  void AddUpdateEvent(R* receiver, void (C::*operation)()) {
    AddUpdateEvent(Action<>(receiver, operation));
  }
  template <typename R, typename C>
  void RemoveUpdateEvent(R* receiver, void (C::*operation)()) {
    RemoveUpdateEvent(Action<>(receiver, operation));
  }

  RoutineHandle StartRoutine(Routine routine);
  RoutineHandle StartRoutine(std::string name, Routine routine);
  void StopRoutine(RoutineHandle routine);
  void StopRoutine(std::string_view name);

  // The hub's component (made again if it is gone); nullptr only without a current scene.
  MonoController* controller();

 private:
  friend class BaseManager<MonoMgr>;
  MonoMgr();

  Ref<MonoController> monoController;
};

}  // namespace sweetshop
