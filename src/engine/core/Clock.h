#pragma once
// Game time of one scene. All timed behaviour (routines, invocations, timers, tweens) counts
// game time: real time multiplied by the time scale.

#include <cstdint>

namespace sweetshop {

struct Clock {
  static constexpr float kFixedDeltaTime = 0.02f;    // physics step, seconds of game time
  static constexpr float kMaxRealDeltaTime = 0.1f;   // a longer hitch is cut to this
  static constexpr int kMaxFixedStepsPerFrame = 20;  // beyond this the accumulator drops time

  double time = 0.0;          // game seconds since the scene started
  float deltaTime = 0.0f;     // game seconds of the current frame
  double fixedTime = 0.0;     // game time of the current physics step
  float timeScale = 1.0f;     // 0 pauses game time; 10 runs ten times faster
  double unscaledTime = 0.0;  // real seconds
  float unscaledDeltaTime = 0.0f;
  std::uint64_t frameCount = 0;  // frames ticked so far (the current frame's number)
  bool inFixedStep = false;      // true inside physics steps and their trigger reports
  double fixedAccumulator = 0.0;

  // The values a component reads: inside a physics step they are the step's.
  double Now() const { return inFixedStep ? fixedTime : time; }
  float Delta() const { return inFixedStep ? kFixedDeltaTime : deltaTime; }
};

// The current scene's clock, for game code (Time::deltaTime() reads like the usual engines).
namespace Time {
float deltaTime();
double time();
float timeScale();
void SetTimeScale(float scale);  // negative values are treated as 0
std::uint64_t frameCount();
float fixedDeltaTime();
}  // namespace Time

}  // namespace sweetshop
