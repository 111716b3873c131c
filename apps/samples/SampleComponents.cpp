/*
 * Shows three kinds of timed work side by side: a coroutine that loops around a wait, a repeating
 * invocation cancelled by name, and a one-shot timer with an owner. Their results stay in public
 * fields, which the summary reads through its references at quit.
 */
#include "samples/SampleComponents.h"

#include "samples/NavigationSample.h"
#include "samples/Samples.h"

#include "engine/core/Clock.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

namespace sweetshop::samples {

void Baker::Start() {
  StartRoutine("Bake", Bake());
}

Routine Baker::Bake() {
  // The first loaf comes out inside StartRoutine: a routine's first step runs at once.
  while (true) {
    ++loaves;
    Log::Info("sample: baked bread {}", loaves);
    co_await Seconds(interval);
  }
}

void Producer::Start() {
  InvokeRepeating("Produce", firstDelay, period, [this] { Produce(); });
}

void Producer::Produce() {
  ++produced;
  Log::Info("sample: produced {}", produced);
  // The name must match the one given to InvokeRepeating. With maxNum 3 the third call makes
  // produced 3 and stops the repeat.
  if (maxNum > 0 && produced >= maxNum) CancelInvoke("Produce");
}

void Opener::Start() {
  Timers::After(
      delay,
      [this] {
        opened = true;
        openedAt = Time::time();
        Log::Info("sample: shop open at {:.2f} s", openedAt);
      },
      this);
}

void TimingSummary::OnApplicationQuit() {
  // An unset reference counts as 0 here, and an unset opener is reported as a shop that is not
  // open, so a scene may leave some out.
  const int loaves = baker ? baker->loaves : 0;
  const int goods = producer ? producer->produced : 0;
  if (opener && opener->opened) {
    Log::Info("sample: summary: {} loaves, {} goods, shop open at {:.2f} s, {:.1f} game seconds",
              loaves, goods, opener->openedAt, Time::time());
  } else {
    Log::Info("sample: summary: {} loaves, {} goods, shop not open, {:.1f} game seconds", loaves,
              goods, Time::time());
  }
}

void RegisterSampleComponents() {
  ComponentRegistry::Register<Baker>("SampleBaker");
  ComponentRegistry::Register<Producer>("SampleProducer");
  ComponentRegistry::Register<Opener>("SampleOpener");
  ComponentRegistry::Register<TimingSummary>("SampleSummary");
  ComponentRegistry::Register<NavMeshPatrolSample>("NavMeshPatrolSample");
  ComponentRegistry::Register<TweenSample>("TweenSample");
  ComponentRegistry::Register<ClickCountSample>("ClickCountSample");
}

}  // namespace sweetshop::samples
