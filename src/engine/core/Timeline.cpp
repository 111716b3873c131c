#include "engine/core/Timeline.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace sweetshop {
namespace {
// Due times are sums of float frame deltas; a hair of slack keeps "due at t" from slipping a
// frame through rounding.
constexpr double kDueEpsilon = 1e-7;
}  // namespace

Timeline::Timeline(const Clock& clock) : clock_(clock) {
  tasks_.emplace_back();  // index 0 means "no task"
  heap_.reserve(256);
  deferred_.reserve(64);
  frameWakes_.reserve(64);
  frameWakesSwap_.reserve(64);
}

Timeline::~Timeline() {
  for (Task& task : tasks_) {
    if (task.coroutine) {
      task.coroutine.destroy();
      task.coroutine = {};
    }
  }
}

bool Timeline::Later(const Wake& a, const Wake& b) {
  if (a.due != b.due) return a.due > b.due;
  return a.sequence > b.sequence;
}

std::uint32_t Timeline::Allocate(Kind kind, HandleId owner, std::string name) {
  std::uint32_t index = freeHead_;
  if (index != 0) {
    freeHead_ = tasks_[index].nextFree;
  } else {
    index = static_cast<std::uint32_t>(tasks_.size());
    tasks_.emplace_back();
  }
  Task& task = tasks_[index];
  task.kind = kind;
  task.running = false;
  task.cancelled = false;
  task.owner = owner;
  task.name = std::move(name);
  ++liveTasks_;
  return index;
}

void Timeline::Free(std::uint32_t index, bool ended) {
  Task& task = tasks_[index];
  assert(task.kind != Kind::Free);
  task.kind = Kind::Free;
  task.running = false;
  task.cancelled = false;
  task.fn = nullptr;
  task.name.clear();
  Routine::Handle coroutine = std::exchange(task.coroutine, {});
  TaskRef child = std::exchange(task.child, {});
  std::vector<Waiter> waiters;
  waiters.swap(task.waiters);
  task.generation = task.generation == UINT32_MAX ? 1 : task.generation + 1;
  task.nextFree = freeHead_;
  freeHead_ = index;
  --liveTasks_;
  // The slot is free before the frame goes, so whatever the frame's destructors call sees a
  // finished task.
  if (coroutine) coroutine.destroy();
  Cancel(child);  // a nested routine ends with the routine awaiting it
  // Waiters continue at once when a routine ends by itself. When it is stopped (perhaps by
  // its owner's destruction) they continue in the next timer phase, never inside the stop.
  for (const Waiter& w : waiters) {
    const Task& waiter = tasks_[w.task];
    if (waiter.kind != Kind::Routine || waiter.generation != w.generation) continue;
    if (ended) {
      Resume(w.task);
    } else {
      Push(w.task, clock_.Now());
    }
  }
  // Hand the list's storage back to the slot, so awaiting does not allocate in steady state.
  if (tasks_[index].waiters.capacity() == 0) {
    waiters.clear();
    tasks_[index].waiters.swap(waiters);
  }
}

void Timeline::Push(std::uint32_t index, double due, bool catchUp) {
  heap_.push_back({due, nextSequence_++, index, tasks_[index].generation, catchUp});
  std::push_heap(heap_.begin(), heap_.end(), Later);
}

bool Timeline::IsStale(const Wake& wake) const {
  const Task& task = tasks_[wake.task];
  return task.kind == Kind::Free || task.generation != wake.generation;
}

bool Timeline::OwnerAlive(const Task& task) const {
  return task.owner.index == 0 || detail::ResolveHandle(task.owner) != nullptr;
}

TaskRef Timeline::After(double delay, std::function<void()> fn, HandleId owner, std::string name) {
  std::uint32_t index = Allocate(Kind::Call, owner, std::move(name));
  tasks_[index].fn = std::move(fn);
  Push(index, clock_.Now() + std::max(0.0, delay));
  return {index, tasks_[index].generation};
}

TaskRef Timeline::Repeat(double firstDelay, double period, std::function<void()> fn, HandleId owner,
                         std::string name) {
  std::uint32_t index = Allocate(Kind::Repeat, owner, std::move(name));
  tasks_[index].fn = std::move(fn);
  tasks_[index].period = std::max(0.0, period);
  Push(index, clock_.Now() + std::max(0.0, firstDelay));
  return {index, tasks_[index].generation};
}

RoutineHandle Timeline::Start(Routine routine, HandleId owner, std::string name) {
  RoutineHandle handle = Prepare(std::move(routine), owner, std::move(name));
  Begin(handle);
  return handle;
}

RoutineHandle Timeline::Prepare(Routine routine, HandleId owner, std::string name) {
  Routine::Handle coroutine = routine.Release();
  if (!coroutine) return {};
  std::uint32_t index = Allocate(Kind::Routine, owner, std::move(name));
  Task& task = tasks_[index];
  task.coroutine = coroutine;
  coroutine.promise().timeline = this;
  coroutine.promise().task = index;
  return {index, task.generation};
}

void Timeline::Begin(RoutineHandle routine) {
  if (!IsRunning(routine) || tasks_[routine.task].running) return;
  Resume(routine.task);
}

bool Timeline::AwaitChild(std::uint32_t parentTask, Routine child, RoutineHandle& started) {
  started = Prepare(std::move(child), tasks_[parentTask].owner, {});
  if (!started.IsValid()) return false;
  // Linked before the child's first step, so a first step that stops the parent ends both.
  tasks_[parentTask].child = {started.task, started.generation};
  Resume(started.task);
  return WakeWhenDone(parentTask, started);
}

void Timeline::Cancel(TaskRef ref) {
  if (ref.index == 0 || ref.index >= tasks_.size()) return;
  Task& task = tasks_[ref.index];
  if (task.kind == Kind::Free || task.generation != ref.generation) return;
  if (task.running) {
    // Freed once the running step returns.
    task.cancelled = true;
    return;
  }
  Free(ref.index, false);
}

void Timeline::Stop(RoutineHandle routine) {
  Cancel({routine.task, routine.generation});
}

bool Timeline::IsPending(TaskRef ref) const {
  if (ref.index == 0 || ref.index >= tasks_.size()) return false;
  const Task& task = tasks_[ref.index];
  return task.kind != Kind::Free && task.generation == ref.generation && !task.cancelled;
}

bool Timeline::IsRunning(RoutineHandle routine) const {
  return IsPending({routine.task, routine.generation}) &&
         tasks_[routine.task].kind == Kind::Routine;
}

std::string_view Timeline::NameOf(TaskRef ref) const {
  return IsPending(ref) ? std::string_view(tasks_[ref.index].name) : std::string_view();
}

bool Timeline::IsRoutine(TaskRef ref) const {
  return IsPending(ref) && tasks_[ref.index].kind == Kind::Routine;
}

void Timeline::WakeAfter(std::uint32_t task, double delay) {
  Push(task, clock_.Now() + std::max(0.0, delay));
}

void Timeline::WakeNextFrame(std::uint32_t task) {
  frameWakes_.push_back({task, tasks_[task].generation, clock_.frameCount});
}

bool Timeline::WakeWhenDone(std::uint32_t waiter, RoutineHandle target) {
  if (!IsRunning(target)) return false;
  tasks_[target.task].waiters.push_back({waiter, tasks_[waiter].generation});
  return true;
}

void Timeline::Resume(std::uint32_t index) {
  Task& task = tasks_[index];
  if (!OwnerAlive(task)) {
    Free(index, false);
    return;
  }
  Routine::Handle coroutine = task.coroutine;
  task.running = true;
  coroutine.resume();
  task.running = false;
  if (coroutine.done()) {
    Free(index, true);
  } else if (task.cancelled) {
    Free(index, false);
  }
}

void Timeline::Fire(std::uint32_t index, double due, double now) {
  // tasks_ is a deque: a callback that schedules more work never moves this task.
  Task& task = tasks_[index];
  if (!OwnerAlive(task)) {
    Free(index, false);
    return;
  }
  switch (task.kind) {
    case Kind::Routine:
      Resume(index);
      return;
    case Kind::Call: {
      std::function<void()> fn = std::move(task.fn);
      task.running = true;
      fn();
      Free(index, true);
      return;
    }
    case Kind::Repeat: {
      task.running = true;
      task.fn();
      task.running = false;
      if (task.cancelled) {
        Free(index, false);
        return;
      }
      // Next due from the schedule, not from the frame, so a repeat does not drift.
      double next = due + task.period;
      if (task.period > 0.0 && next > due) {
        next = std::max(next, now - kMaxCatchUpRuns * task.period);
        Push(index, next, next <= now + kDueEpsilon);
      } else {
        Push(index, next);  // once per frame (also a period lost in the due time's rounding)
      }
      return;
    }
    case Kind::Free:
      return;
  }
}

void Timeline::Run(double now) {
  // Routines that waited a frame resume first, in the order they waited.
  if (!frameWakes_.empty()) {
    frameWakesSwap_.clear();
    frameWakesSwap_.swap(frameWakes_);
    for (const FrameWake& wake : frameWakesSwap_) {
      if (wake.frame >= clock_.frameCount) {
        frameWakes_.push_back(wake);
        continue;
      }
      const Task& task = tasks_[wake.task];
      if (task.kind == Kind::Routine && task.generation == wake.generation && !task.running)
        Resume(wake.task);
    }
  }
  // Cancelled work leaves its wake behind; each live task has at most one, so a heap more
  // than twice the live count is mostly stale. Rebuilding then costs O(1) per cancellation.
  if (heap_.size() > 64 && heap_.size() > 2 * liveTasks_) {
    std::erase_if(heap_, [this](const Wake& w) { return IsStale(w); });
    std::make_heap(heap_.begin(), heap_.end(), Later);
  }
  const std::uint64_t phaseStart = nextSequence_;
  deferred_.clear();
  while (!heap_.empty()) {
    const Wake& top = heap_.front();
    if (top.due > now + kDueEpsilon) break;
    Wake wake = top;
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    heap_.pop_back();
    if (IsStale(wake)) continue;
    if (wake.sequence >= phaseStart && !wake.catchUp) {
      // Scheduled during this phase: the next frame's. Set aside rather than stopping here,
      // so older work that is due still runs.
      deferred_.push_back(wake);
      continue;
    }
    if (tasks_[wake.task].running) continue;
    Fire(wake.task, wake.due, now);
  }
  for (const Wake& wake : deferred_) {
    heap_.push_back(wake);
    std::push_heap(heap_.begin(), heap_.end(), Later);
  }
  deferred_.clear();
}

void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("scene: a routine stopped by an exception: {}", e.what());
  } catch (...) {
    Log::Error("scene: a routine stopped by an unknown exception");
  }
}

void Seconds::await_suspend(Routine::Handle h) const {
  h.promise().timeline->WakeAfter(h.promise().task, seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const {
  h.promise().timeline->WakeNextFrame(h.promise().task);
}

bool RoutineHandle::Awaiter::await_ready() const noexcept {
  return !target.IsValid();
}

bool RoutineHandle::Awaiter::await_suspend(Routine::Handle h) const {
  return h.promise().timeline->WakeWhenDone(h.promise().task, target);
}

bool Routine::Awaiter::await_suspend(Routine::Handle h) {
  return h.promise().timeline->AwaitChild(h.promise().task, std::move(child), started);
}

}  // namespace sweetshop
