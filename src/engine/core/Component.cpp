#include "engine/core/Component.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace sweetshop {

Component::~Component() {
  if (!gameObject_) return;
  Timeline& timeline = gameObject_->scene().timeline();
  for (std::size_t i = 0; i < tasks_.size(); ++i) timeline.Cancel(tasks_[i]);
}

Transform& Component::transform() const {
  return gameObject_->transform();
}
Scene& Component::scene() const {
  return gameObject_->scene();
}
const std::string& Component::name() const {
  return gameObject_->name();
}
bool Component::CompareTag(std::string_view tag) const {
  return gameObject_->CompareTag(tag);
}

std::string_view Component::typeName() const {
  return info_ ? std::string_view(info_->name) : std::string_view(typeid(*this).name());
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_ || destroying_) return;
  if (enabled) {
    gameObject_->scene().EnableComponent(*this);
  } else {
    gameObject_->scene().DisableComponent(*this);
  }
}

void Component::Track(TaskRef task) {
  // Drop finished entries now and then so a component that invokes often stays small.
  if (tasks_.size() >= 16 && tasks_.size() == tasks_.capacity()) PruneTasks();
  tasks_.push_back(task);
}

void Component::PruneTasks() const {
  const Timeline& timeline = gameObject_->scene().timeline();
  std::erase_if(tasks_, [&](TaskRef t) { return !timeline.IsPending(t); });
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return StartRoutine({}, std::move(routine));
}

RoutineHandle Component::StartRoutine(std::string name, Routine routine) {
  Timeline& timeline = scene().timeline();
  // The task is tracked before its first step runs, so a first step that stops routines by
  // name (or all of them) reaches it.
  RoutineHandle handle = timeline.Prepare(std::move(routine), handleId(), std::move(name));
  if (!handle.IsValid()) return handle;
  Track({handle.task, handle.generation});
  timeline.Begin(handle);
  return handle;
}

void Component::StopRoutine(RoutineHandle routine) {
  scene().timeline().Stop(routine);
}

void Component::StopRoutine(std::string_view name) {
  CancelTasks(true, false, name, true);
}
void Component::StopAllRoutines() {
  CancelTasks(true, false, {}, false);
}

bool Component::IsRoutineRunning(std::string_view name) const {
  const Timeline& timeline = scene().timeline();
  return std::any_of(tasks_.begin(), tasks_.end(), [&](TaskRef t) {
    return timeline.IsRoutine(t) && timeline.NameOf(t) == name;
  });
}

void Component::Invoke(std::string name, float delay, std::function<void()> fn) {
  Track(scene().timeline().After(delay, std::move(fn), handleId(), std::move(name)));
}

void Component::InvokeRepeating(std::string name, float firstDelay, float period,
                                std::function<void()> fn) {
  Track(scene().timeline().Repeat(firstDelay, period, std::move(fn), handleId(), std::move(name)));
}

void Component::CancelInvoke(std::string_view name) {
  CancelTasks(false, true, name, true);
}
void Component::CancelInvoke() {
  CancelTasks(false, true, {}, false);
}

bool Component::IsInvoking(std::string_view name) const {
  const Timeline& timeline = scene().timeline();
  return std::any_of(tasks_.begin(), tasks_.end(), [&](TaskRef t) {
    return timeline.IsPending(t) && !timeline.IsRoutine(t) && timeline.NameOf(t) == name;
  });
}

bool Component::IsInvoking() const {
  const Timeline& timeline = scene().timeline();
  return std::any_of(tasks_.begin(), tasks_.end(),
                     [&](TaskRef t) { return timeline.IsPending(t) && !timeline.IsRoutine(t); });
}

void Component::CancelTasks(bool routines, bool invocations, std::string_view name, bool byName) {
  Timeline& timeline = scene().timeline();
  // Cancelling resumes nothing now (waiters continue in the next timer phase), but a routine
  // frame's destructors run and might start work: walk by index, which stays valid if the
  // list grows. No copy, so a cancel in every frame does not allocate.
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    TaskRef t = tasks_[i];
    if (!timeline.IsPending(t)) continue;
    bool isRoutine = timeline.IsRoutine(t);
    if (isRoutine ? !routines : !invocations) continue;
    if (byName && timeline.NameOf(t) != name) continue;
    timeline.Cancel(t);
  }
  PruneTasks();
}

}  // namespace sweetshop
