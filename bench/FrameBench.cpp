// One Scene::Tick of a busy shop: 5,000 components with a small Update and 1,000 pieces of
// timed work (routines waiting Seconds, repeating named invocations). Reports the time of a
// frame and the heap allocations per frame in steady state, counted by replacing the global
// operator new of this program.

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kTicking = 5000;
constexpr int kRoutines = 500;
constexpr int kRepeats = 500;

// A small Update: a bob and a drift, the kind of work a carried good or a money note does.
class Bobber : public Component {
 public:
  float phase = 0.0f;
  glm::vec3 drift{0.0f};
  void Update() override {
    const float dt = Time::deltaTime();
    phase += dt;
    glm::vec3 p = transform().localPosition();
    p += drift * dt;
    p.y = 0.1f * std::sin(phase * 3.0f);
    transform().SetLocalPosition(p);
  }
};

class Baker : public Component {
 public:
  float interval = 1.0f;
  int loaves = 0;
  void Start() override { StartRoutine("Bake", Bake()); }
  Routine Bake() {
    while (true) {
      ++loaves;
      co_await Seconds(interval);
    }
  }
};

class Machine : public Component {
 public:
  float period = 1.0f;
  int produced = 0;
  void Start() override {
    InvokeRepeating("Produce", period, period, [this] { ++produced; });
  }
};

// Periods spread over 0.05 .. 2.0 s so that some work is due in every frame.
float PeriodOf(int i) {
  return 0.05f + static_cast<float>((i * 37) % 100) * 0.0195f;
}

void BuildShop(Scene& scene) {
  GameObject* shop = scene.CreateObject("Shop");
  for (int i = 0; i < kTicking; ++i) {
    GameObject* object = scene.CreateObject("Item", &shop->transform());
    auto* bobber = object->AddComponent<Bobber>();
    bobber->phase = static_cast<float>(i) * 0.01f;
    bobber->drift = glm::vec3(0.001f * static_cast<float>(i % 7), 0.0f, 0.0f);
    if (i < kRoutines) object->AddComponent<Baker>()->interval = PeriodOf(i);
    if (i >= kRoutines && i < kRoutines + kRepeats)
      object->AddComponent<Machine>()->period = PeriodOf(i);
  }
}

void BM_SceneTick(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  const std::uint64_t beforeSetup = bench::AllocationCount();
  Scene scene;
  BuildShop(scene);
  const std::uint64_t setupAllocations = bench::AllocationCount() - beforeSetup;
  // Ten seconds of frames first: every Start has run, every period has come round and the
  // scheduler's storage has reached its working size.
  for (int i = 0; i < 600; ++i) scene.Tick(kFrame);

  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) scene.Tick(kFrame);
  const std::uint64_t allocations = bench::AllocationCount() - before;

  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["setup_allocs"] = static_cast<double>(setupAllocations);  // the counter counts
  state.counters["timed_pending"] = static_cast<double>(scene.timeline().pendingCount());
  state.counters["components"] = kTicking + kRoutines + kRepeats;
}
BENCHMARK(BM_SceneTick)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The same shop at ten times speed: a sixth of a game second per frame, more
// timed work due per frame, short periods catching up within a frame.
void BM_SceneTickTimeScaleTen(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Scene scene;
  BuildShop(scene);
  scene.clock().timeScale = 10.0f;
  for (int i = 0; i < 600; ++i) scene.Tick(kFrame);

  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) scene.Tick(kFrame);
  const std::uint64_t allocations = bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SceneTickTimeScaleTen)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// Work that is restarted every frame, as a station does while a carrier stands in it: 500
// components cancel and re-schedule a named invocation and stop and restart a named routine
// in each Update. Starting a routine allocates its coroutine frame (one allocation); the
// cancels, the invocation (a small capture) and the scheduler's bookkeeping allocate nothing.
class Restarter : public Component {
 public:
  int slides = 0;
  void Update() override {
    CancelInvoke("SetSlide");
    Invoke("SetSlide", 0.5f, [this] { ++slides; });
    StopRoutine("CoolDown");
    StartRoutine("CoolDown", CoolDown());
  }
  Routine CoolDown() { co_await Seconds(0.05f); }
};

void BM_SceneTickRestartingWork(benchmark::State& state) {
  constexpr int kRestarters = 500;
  Log::SetConsoleEnabled(false);
  Scene scene;
  BuildShop(scene);
  for (int i = 0; i < kRestarters; ++i) scene.CreateObject("Pad")->AddComponent<Restarter>();
  for (int i = 0; i < 600; ++i) scene.Tick(kFrame);

  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) scene.Tick(kFrame);
  const std::uint64_t allocations = bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["routine_starts_per_frame"] = kRestarters;
}
BENCHMARK(BM_SceneTickRestartingWork)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace sweetshop
