/*
 * Stores listeners in two maps keyed by event type, one for callbacks taking a std::any and one
 * for callbacks without argument. Adding creates the event's entry on demand, while removing,
 * triggering and counting only look it up. A trigger runs a copy of the list, so listeners may
 * change the tables meanwhile.
 */
#include "framework/EventCenter.h"

#include <algorithm>

namespace sweetshop {
namespace {

template <typename L>
void AddTo(std::vector<L>& list, L listener) {
  // Registrations of receivers the engine has deleted can never run again.
  std::erase_if(list, [](const L& l) { return !l.IsAlive(); });
  list.push_back(std::move(listener));
}

template <typename L>
void RemoveFrom(std::vector<L>& list, const L& listener) {
  auto it = std::find(list.rbegin(), list.rend(), listener);
  // base() of a reverse iterator points one element past the match, hence the std::next. Removing
  // A from [A, B, A] erases index 2 and leaves [A, B].
  if (it != list.rend()) list.erase(std::next(it).base());
}

}  // namespace

void EventCenter::AddEventListener(EventTypes type, ArgListener listener) {
  AddTo(eventDic[type], std::move(listener));
}

void EventCenter::AddEventListener(EventTypes type, Listener listener) {
  AddTo(eventDicNoPara[type], std::move(listener));
}

void EventCenter::RemoveEventListener(EventTypes type, const ArgListener& listener) {
  if (auto it = eventDic.find(type); it != eventDic.end()) RemoveFrom(it->second, listener);
}

void EventCenter::RemoveEventListener(EventTypes type, const Listener& listener) {
  if (auto it = eventDicNoPara.find(type); it != eventDicNoPara.end())
    RemoveFrom(it->second, listener);
}

void EventCenter::EventTrigger(EventTypes type, const std::any& argument) {
  auto it = eventDic.find(type);
  if (it == eventDic.end() || it->second.empty()) return;
  // The list as it stood when the trigger began; listeners may change the real one.
  const std::vector<ArgListener> snapshot = it->second;
  for (const ArgListener& listener : snapshot) listener(argument);
}

void EventCenter::EventTrigger(EventTypes type) {
  auto it = eventDicNoPara.find(type);
  if (it == eventDicNoPara.end() || it->second.empty()) return;
  // Iterating the live vector would break if a listener added to this event, since push_back may
  // reallocate, or called Clear.
  const std::vector<Listener> snapshot = it->second;
  for (const Listener& listener : snapshot) listener();
}

void EventCenter::Clear() {
  eventDic.clear();
  eventDicNoPara.clear();
}

// Still counts registrations whose receiver is gone, until the next add prunes them.
std::size_t EventCenter::ListenerCount(EventTypes type) const {
  auto it = eventDicNoPara.find(type);
  return it == eventDicNoPara.end() ? 0 : it->second.size();
}

std::size_t EventCenter::ArgListenerCount(EventTypes type) const {
  auto it = eventDic.find(type);
  return it == eventDic.end() ? 0 : it->second.size();
}

}  // namespace sweetshop
