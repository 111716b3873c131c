#pragma once
// Routines: time-sliced tasks written as C++20 coroutines.
//
//   Routine EatFood() {
//     co_await Seconds(6.5f / count);   // seconds of game time
//     co_await NextFrame();             // resume in the next frame's timer phase
//     co_await otherHandle;             // until another routine has ended
//     co_await Walk();                  // run a nested routine to its end
//   }
//
// A Routine value does nothing until it is started with Component::StartRoutine, which runs
// its first step before returning. Later steps run in the timer phase of the frame (see
// Scene.h). A routine ends after its last step, when stopped, or when its owner component is
// destroyed; a routine's frame is never resumed after its owner is gone. A nested routine
// (co_await Walk()) belongs to the routine awaiting it and is stopped with it; a routine
// awaited by handle is not, and its waiters continue in the next timer phase when it stops.
// Seconds(x) resumes in the first timer phase whose game time is at least x after the wait
// began (so at most once per frame); with a time scale of 0 it waits, NextFrame does not.

#include <coroutine>
#include <cstdint>
#include <utility>

namespace sweetshop {

class Timeline;

// Identifies a started routine; stays valid (reads as not running) after it ends.
struct RoutineHandle {
  std::uint32_t task = 0;
  std::uint32_t generation = 0;
  bool IsValid() const { return task != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
  struct Awaiter;
  Awaiter operator co_await() const noexcept;
};

class Routine {
 public:
  struct promise_type {
    Timeline* timeline = nullptr;
    std::uint32_t task = 0;

    Routine get_return_object() noexcept {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool IsValid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a Routine value starts it as a child of the awaiting routine's owner and waits
  // for it to end.
  struct Awaiter;
  Awaiter operator co_await() && noexcept;

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct Seconds {
  explicit Seconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct RoutineHandle::Awaiter {
  RoutineHandle target;
  bool await_ready() const noexcept;
  bool await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
inline RoutineHandle::Awaiter RoutineHandle::operator co_await() const noexcept {
  return Awaiter{*this};
}

struct Routine::Awaiter {
  Routine child;
  RoutineHandle started;
  bool await_ready() const noexcept { return !child.IsValid(); }
  bool await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
inline Routine::Awaiter Routine::operator co_await() && noexcept {
  return Awaiter{std::move(*this), {}};
}

}  // namespace sweetshop
