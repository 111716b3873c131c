/*
 * Runs delayed calls, repeating calls and coroutine routines out of one table of reusable task
 * slots. Timed wakes sit in a heap ordered by due time, and routines waiting for a frame sit in a
 * separate list. Run resumes the frame waiters first, then takes due wakes off the heap and hands
 * them to Fire, which passes routines on to Resume. A wake names its task by slot and generation,
 * so stopping a task leaves its old wakes queued, to be dropped when they surface. The awaiters at
 * the end suspend a routine by queueing a new wake or by joining another routine's waiters.
 */
#include "platform/Timeline.h"

#include "platform/Clock.h"
#include "platform/Log.h"

#include <algorithm>
#include <cassert>

namespace sweetshop {
namespace {
// Due times are sums of float frame deltas; a hair of slack keeps "due at t" from slipping a
// frame through rounding.
constexpr double kDueEpsilon = 1e-7;
}  // namespace

Timeline::Timeline(const Clock& clock) : clock_(clock) {
  tasks_.emplace_back();  // index 0 means "no task"
  heap_.reserve(256);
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

// The standard heap functions keep the greatest element in front, so ordering by "later" puts the
// earliest wake there. Ties go to the lower sequence: of two wakes due at 2.0 with sequences 7 and
// 8, 7 fires first.
bool Timeline::Later(const Wake& a, const Wake& b) {
  if (a.due != b.due) return a.due > b.due;
  return a.sequence > b.sequence;
}

std::uint32_t Timeline::Allocate(Kind kind, HandleId owner, std::string name) {
  std::uint32_t index = freeHead_;
  // Slot 0 is never handed out, so a zero link also marks the end of the free list.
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
  task.fn = nullptr;
  task.name.clear();
  if (task.coroutine) {
    task.coroutine.destroy();
    task.coroutine = {};
  }
  // Waiters continue at once when a routine ends by itself. When it is stopped (perhaps by
  // its owner's destruction) they continue in the next timer phase, never inside the stop.
  std::vector<std::uint32_t> waiters;
  std::vector<std::uint32_t> generations;
  // Taken out before the slot is free for reuse: a waiter resumed below may start a task that
  // lands in this very slot.
  waiters.swap(task.waiters);
  generations.swap(task.waiterGenerations);
  // From here old references and queued wakes no longer match. The count wraps from UINT32_MAX to
  // 1, skipping 0.
  task.generation = task.generation == UINT32_MAX ? 1 : task.generation + 1;
  task.nextFree = freeHead_;
  freeHead_ = index;
  --liveTasks_;
  for (std::size_t i = 0; i < waiters.size(); ++i) {
    const Task& waiter = tasks_[waiters[i]];
    // A waiter may itself have been stopped meanwhile, and its slot given to another task.
    if (waiter.kind != Kind::Routine || waiter.generation != generations[i]) continue;
    if (ended) {
      Resume(waiters[i]);
    } else {
      Push(waiters[i], clock_.Now());
    }
  }
}

void Timeline::Push(std::uint32_t index, double due) {
  heap_.push_back({due, nextSequence_++, index, tasks_[index].generation});
  std::push_heap(heap_.begin(), heap_.end(), Later);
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

TaskRef Timeline::Repeat(double firstDelay, double period, std::function<void()> fn,
                         HandleId owner, std::string name) {
  std::uint32_t index = Allocate(Kind::Repeat, owner, std::move(name));
  tasks_[index].fn = std::move(fn);
  tasks_[index].period = std::max(0.0, period);
  Push(index, clock_.Now() + std::max(0.0, firstDelay));
  return {index, tasks_[index].generation};
}

RoutineHandle Timeline::Start(Routine routine, HandleId owner, std::string name) {
  Routine::Handle coroutine = routine.Release();
  if (!coroutine) return {};
  std::uint32_t index = Allocate(Kind::Routine, owner, std::move(name));
  Task& task = tasks_[index];
  task.coroutine = coroutine;
  // Set before the first resume, because the awaiters find their timeline and task through the
  // promise.
  coroutine.promise().timeline = this;
  coroutine.promise().task = index;
  // Built before Resume: a routine that finishes in its first step is freed there, which raises
  // the slot's generation. The caller then holds a handle that simply reads as not running.
  RoutineHandle handle{index, task.generation};
  Resume(index);
  return handle;
}

// The child takes its parent's owner, so the loss of that owner ends both.
RoutineHandle Timeline::StartChild(std::uint32_t parentTask, Routine child) {
  const Task& parent = tasks_[parentTask];
  return Start(std::move(child), parent.owner, {});
}

void Timeline::Cancel(TaskRef ref) {
  if (ref.index == 0 || ref.index >= tasks_.size()) return;
  Task& task = tasks_[ref.index];
  if (task.kind == Kind::Free || task.generation != ref.generation) return;
  // A coroutine cannot be destroyed while it is executing, and a callback may cancel its own task.
  if (task.running) {
    // Freed once the running step returns.
    task.cancelled = true;
    return;
  }
  Free(ref.index, false);
}

void Timeline::Stop(RoutineHandle routine) { Cancel({routine.task, routine.generation}); }

bool Timeline::IsPending(TaskRef ref) const {
  if (ref.index == 0 || ref.index >= tasks_.size()) return false;
  const Task& task = tasks_[ref.index];
  return task.kind != Kind::Free && task.generation == ref.generation && !task.cancelled;
}

bool Timeline::IsRunning(RoutineHandle routine) const {
  return IsPending({routine.task, routine.generation}) &&
         tasks_[routine.task].kind == Kind::Routine;
}

// The view points into the task's own name, so it must not be kept past the end of the task.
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
  Task& t = tasks_[target.task];
  t.waiters.push_back(waiter);
  t.waiterGenerations.push_back(tasks_[waiter].generation);
  return true;
}

void Timeline::Resume(std::uint32_t index) {
  Task& task = tasks_[index];
  // With the owner gone the routine is destroyed where it is suspended, and none of its remaining
  // steps run.
  if (!OwnerAlive(task)) {
    Free(index, false);
    return;
  }
  Routine::Handle coroutine = task.coroutine;
  task.running = true;
  coroutine.resume();
  task.running = false;
  // Tested before the cancel flag: a routine that stops itself but still reaches its end counts as
  // ended, so its waiters continue at once.
  if (coroutine.done()) {
    Free(index, true);
  } else if (task.cancelled) {
    Free(index, false);
  }
}

void Timeline::Fire(std::uint32_t index, double due) {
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
    // A repeat of period 0.5 due at 1.0 but fired at 1.02 is next due at 1.5, not 1.52.
    case Kind::Repeat: {
      task.running = true;
      task.fn();
      task.running = false;
      if (task.cancelled) {
        Free(index, false);
        return;
      }
      // Next due from the schedule, not from the frame, so a repeat does not drift.
      Push(index, due + task.period);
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
    // Swapped out so that a resumed routine waiting for another frame joins the new list, not the
    // one being walked.
    frameWakesSwap_.swap(frameWakes_);
    for (const FrameWake& wake : frameWakesSwap_) {
      // A wait made in this same frame stays queued with its original stamp.
      if (wake.frame >= clock_.frameCount) {
        frameWakes_.push_back(wake);
        continue;
      }
      const Task& task = tasks_[wake.task];
      if (task.kind == Kind::Routine && task.generation == wake.generation && !task.running)
        Resume(wake.task);
    }
  }
  // Wakes pushed from here on have a sequence of at least phaseStart and are left for a later Run.
  // Without this, a callback that schedules itself with zero delay would keep the loop going
  // forever.
  const std::uint64_t phaseStart = nextSequence_;
  while (!heap_.empty()) {
    const Wake& top = heap_.front();
    if (top.due > now + kDueEpsilon || top.sequence >= phaseStart) break;
    // Copied because top refers into the heap, which the pop rearranges.
    Wake wake = top;
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    heap_.pop_back();
    const Task& task = tasks_[wake.task];
    if (task.kind == Kind::Free || task.generation != wake.generation || task.running) continue;
    Fire(wake.task, wake.due);
  }
}

// The exception goes no further than the log. The routine then counts as done, so Resume frees it
// and its waiters carry on.
void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("routine: stopped by an exception: {}", e.what());
  } catch (...) {
    Log::Error("routine: stopped by an unknown exception");
  }
}

void Seconds::await_suspend(Routine::Handle h) const {
  h.promise().timeline->WakeAfter(h.promise().task, seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const {
  h.promise().timeline->WakeNextFrame(h.promise().task);
}

bool RoutineHandle::Awaiter::await_ready() const noexcept { return !target.IsValid(); }

// False means the target is no longer running, and the awaiting routine then continues without
// suspending.
bool RoutineHandle::Awaiter::await_suspend(Routine::Handle h) const {
  return h.promise().timeline->WakeWhenDone(h.promise().task, target);
}

bool Routine::Awaiter::await_suspend(Routine::Handle h) {
  Timeline* timeline = h.promise().timeline;
  // This runs the child up to its first suspension. A child that finishes within that step makes
  // WakeWhenDone return false, so the parent goes on in the same frame.
  started = timeline->StartChild(h.promise().task, std::move(child));
  return timeline->WakeWhenDone(h.promise().task, started);
}

}  // namespace sweetshop

