#pragma once
// Sample components that show the engine's timed work in a headless run:
//
//   sweetshop --headless --scene assets/scenes/samples/timing.json --seconds 60
//
// prints a loaf every 2 s (a routine), a good every 3 s (a repeating named invocation), the
// shop opening once (the timer scheduler) and, at quit, a summary of the counts.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace sweetshop::samples {

// Bakes a loaf at once and then every `interval` seconds of game time, in the routine "Bake"
// started at Start. Logs "sample: baked bread N".
class Baker : public Component {
 public:
  float interval = 2.0f;  // seconds of game time, scene-set
  int loaves = 0;

  template <typename V>
  void Describe(V& v) {
    v("interval", interval);
  }
  void Start() override;

 private:
  Routine Bake();
};

// Produces on the repeating named invocation "Produce": first after `firstDelay`, then every
// `period` seconds of game time, until `maxNum` goods are made (0: no limit). Logs
// "sample: produced N".
class Producer : public Component {
 public:
  float firstDelay = 0.5f;
  float period = 3.0f;
  int maxNum = 0;
  int produced = 0;

  template <typename V>
  void Describe(V& v) {
    v("firstDelay", firstDelay);
    v("period", period);
    v("maxNum", maxNum);
  }
  void Start() override;
  void Produce();
};

// Opens the shop `delay` seconds of game time after Start through the timer scheduler, with
// itself as the owner (the call is dropped if the component goes first). Logs
// "sample: shop open at T s".
class Opener : public Component {
 public:
  float delay = 5.0f;
  bool opened = false;
  double openedAt = 0.0;  // game seconds

  template <typename V>
  void Describe(V& v) {
    v("delay", delay);
  }
  void Start() override;
};

// Logs one line with the counts of the others when the application quits:
// "sample: summary: 30 loaves, 20 goods, shop open at 5.02 s, 60.0 game seconds".
class TimingSummary : public Component {
 public:
  Ref<Baker> baker;
  Ref<Producer> producer;
  Ref<Opener> opener;

  template <typename V>
  void Describe(V& v) {
    v("baker", baker);
    v("producer", producer);
    v("opener", opener);
  }
  void OnApplicationQuit() override;
};

// Registers the classes above as "SampleBaker", "SampleProducer", "SampleOpener" and
// "SampleSummary". Safe to call more than once.
void RegisterSampleComponents();

}  // namespace sweetshop::samples
