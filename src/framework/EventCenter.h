#pragma once
// EventCenter: publish and subscribe to the game's named events between components that do
// not know each other. A BaseManager single instance: made at first use, alive for the whole
// run, emptied (Clear) by the game manager in its creation step, before any listener of the
// new scene registers.
//
// Two independent tables: listeners that take one argument of any type (std::any) and
// listeners that take none. The game's own events all use the table without argument; a
// trigger of one table never reaches listeners of the other.
//
// Rules of use:
//   - Listeners are called synchronously, in the order they were added. A trigger calls the
//     list as it stood when the trigger began: listeners added or removed by a listener take
//     effect from the next trigger.
//   - Adding the same listener twice registers it twice (and it is called twice); removing
//     takes out the most recently added registration equal to it (same operation, same
//     object). Removing what was never added, or from an event without entry, does nothing.
//   - A component registers at creation or start and removes the same listener when
//     destroyed. A component that is destroyed without removing it is never called again
//     (see Action.h); its stale registration is dropped at the next add to that event.
//   - An event's entry, once made, stays until Clear, possibly with an empty list.
// Main thread only; no locking.

#include "framework/Action.h"
#include "framework/BaseManager.h"
#include "framework/GameTypes.h"

#include <any>
#include <cstddef>
#include <map>
#include <vector>

namespace sweetshop {

class EventCenter : public BaseManager<EventCenter> {
 public:
  using Listener = Action<>;
  using ArgListener = Action<const std::any&>;

  void AddEventListener(EventTypes type, ArgListener listener);
  void AddEventListener(EventTypes type, Listener listener);
  void RemoveEventListener(EventTypes type, const ArgListener& listener);
  void RemoveEventListener(EventTypes type, const Listener& listener);

  // Shorthands: AddEventListener(EventTypes::SetWork, this, &StaffController::SetWork).
  template <typename R, typename C>
  void AddEventListener(EventTypes type, R* receiver, void (C::*operation)()) {
    AddEventListener(type, Listener(receiver, operation));
  }
  template <typename R, typename C>
  void RemoveEventListener(EventTypes type, R* receiver, void (C::*operation)()) {
    RemoveEventListener(type, Listener(receiver, operation));
  }
  template <typename R, typename C>
  void AddEventListener(EventTypes type, R* receiver, void (C::*operation)(const std::any&)) {
    AddEventListener(type, ArgListener(receiver, operation));
  }
  template <typename R, typename C>
  void RemoveEventListener(EventTypes type, R* receiver, void (C::*operation)(const std::any&)) {
    RemoveEventListener(type, ArgListener(receiver, operation));
  }

  void EventTrigger(EventTypes type, const std::any& argument);
  void EventTrigger(EventTypes type);

  // Empties both tables.
  void Clear();

  // Registrations currently listed for the event (for tests and the inspector).
  std::size_t ListenerCount(EventTypes type) const;
  std::size_t ArgListenerCount(EventTypes type) const;
  bool HasEntry(EventTypes type) const { return eventDicNoPara.contains(type); }
  bool HasArgEntry(EventTypes type) const { return eventDic.contains(type); }

 private:
  friend class BaseManager<EventCenter>;
  EventCenter() = default;

  std::map<EventTypes, std::vector<ArgListener>> eventDic;
  std::map<EventTypes, std::vector<Listener>> eventDicNoPara;
};

}  // namespace sweetshop
