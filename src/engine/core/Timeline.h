#pragma once
// The scene's scheduler of timed calls: named invocations, timer-scheduler calls, routine
// wake-ups and delayed destruction, all in game time.
//
// Run(now) is the frame's timer phase. It runs everything due at or before `now` in due-time
// order (ties by scheduling order). Work scheduled during the phase itself, and routines
// waiting one frame from this frame, run in the next frame's phase, so a zero delay never
// loops within a frame; it waits without holding back older work that is due. The one
// exception is a repeating call that has fallen behind (a period shorter than the frame, or a
// long frame): it runs again in the same phase, in due order, until it has caught up with
// `now` (at most kMaxCatchUpRuns runs behind; older runs are dropped). An owned task whose
// owner has been deleted never runs.
//
// A routine awaiting a nested routine (co_await Walk()) owns it: stopping the outer routine,
// or its owner's destruction, stops the nested one too.
//
// Tasks live in a pool of slots addressed by index and generation; steady-state ticking
// (repeating invocations, looping routines) allocates nothing.

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {

struct Clock;

struct TaskRef {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend bool operator==(TaskRef, TaskRef) = default;
};

class Timeline {
 public:
  explicit Timeline(const Clock& clock);
  ~Timeline();
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  // A call after `delay` seconds of game time. With an owner, the call is dropped once the
  // owner is deleted. `name` is for invocations (cancel and query by name).
  TaskRef After(double delay, std::function<void()> fn, HandleId owner = {}, std::string name = {});
  // A call every `period` seconds, the first after `firstDelay`. Each call is due one period
  // after the previous one was due (not after it ran), so the schedule never drifts. A period
  // of 0 or less repeats once per frame.
  TaskRef Repeat(double firstDelay, double period, std::function<void()> fn, HandleId owner = {},
                 std::string name = {});
  // Takes the routine, runs its first step now and returns its handle.
  RoutineHandle Start(Routine routine, HandleId owner = {}, std::string name = {});
  // Start in two halves, for a caller that must know the handle before the first step runs
  // (a component tracks its routines so that the first step can stop them by name).
  // Prepare takes the routine without running it; Begin, called once, runs its first step.
  RoutineHandle Prepare(Routine routine, HandleId owner = {}, std::string name = {});
  void Begin(RoutineHandle routine);

  void Cancel(TaskRef task);
  void Stop(RoutineHandle routine);
  bool IsPending(TaskRef task) const;
  bool IsRunning(RoutineHandle routine) const;
  std::string_view NameOf(TaskRef task) const;
  bool IsRoutine(TaskRef task) const;

  void Run(double now);

  std::size_t pendingCount() const { return liveTasks_; }

  static constexpr int kMaxCatchUpRuns = 100;

  // Used by the awaitables in Routine.h.
  void WakeAfter(std::uint32_t task, double delay);
  void WakeNextFrame(std::uint32_t task);
  // Returns false when `target` has ended already (the waiter then continues at once).
  bool WakeWhenDone(std::uint32_t waiter, RoutineHandle target);
  // Starts `child` as the nested routine of `parentTask` (same owner, stopped with it) and
  // makes the parent wait for it. Returns false when the child ended in its first step.
  bool AwaitChild(std::uint32_t parentTask, Routine child, RoutineHandle& started);

 private:
  enum class Kind : std::uint8_t { Free, Call, Repeat, Routine };
  struct Waiter {
    std::uint32_t task;
    std::uint32_t generation;
  };
  struct Task {
    Kind kind = Kind::Free;
    bool running = false;
    bool cancelled = false;
    std::uint32_t generation = 1;
    std::uint32_t nextFree = 0;
    HandleId owner;
    std::string name;
    std::function<void()> fn;
    double period = 0.0;
    Routine::Handle coroutine;
    TaskRef child;                // the nested routine this routine is awaiting
    std::vector<Waiter> waiters;  // routines waiting for this one to end
  };
  struct Wake {
    double due;
    std::uint64_t sequence;
    std::uint32_t task;
    std::uint32_t generation;
    bool catchUp;  // a repeat's next run that may still run in the current phase
  };
  struct FrameWake {
    std::uint32_t task;
    std::uint32_t generation;
    std::uint64_t frame;
  };
  static bool Later(const Wake& a, const Wake& b);

  std::uint32_t Allocate(Kind kind, HandleId owner, std::string name);
  void Free(std::uint32_t index, bool ended);
  void Push(std::uint32_t index, double due, bool catchUp = false);
  bool OwnerAlive(const Task& task) const;
  bool IsStale(const Wake& wake) const;
  void Fire(std::uint32_t index, double due, double now);
  void Resume(std::uint32_t index);
  void Finish(std::uint32_t index);

  const Clock& clock_;
  std::deque<Task> tasks_;  // stable addresses while callbacks add tasks
  std::uint32_t freeHead_ = 0;
  std::size_t liveTasks_ = 0;
  std::vector<Wake> heap_;
  std::vector<Wake> deferred_;  // scheduled during the running phase; back on the heap after it
  std::vector<FrameWake> frameWakes_;
  std::vector<FrameWake> frameWakesSwap_;
  std::uint64_t nextSequence_ = 0;
};

}  // namespace sweetshop
