// Named invocations, the timer scheduler, the due order of the timer phase and the clock.

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

// Ticks a Scene by chosen amounts and checks when delayed work runs, in what order, and how the
// clock turns real frame times into game time. Callbacks append a Call to a list the test owns,
// and Labels reduces that list to names so that an order can be compared in one line. Pending
// callbacks refer to the list, so it is declared before the Scene and destroyed after it. Time and
// Timers are reached without naming a scene, while invocations and routines go through a
// component, here the empty Host.
class Host : public Component {};

struct Call {
  std::string label;
  std::uint64_t frame;
  double time;
};
using Calls = std::vector<Call>;

// The label is captured by value and the list by reference, because the callback runs frames after
// this returns: the list has to outlive whatever holds the callback. Frame and time are read
// inside the lambda, so they tell when the work ran and not when it was scheduled.
std::function<void()> Record(Calls& calls, std::string label) {
  return [&calls, label] { calls.push_back({label, Time::frameCount(), Time::time()}); };
}

std::vector<std::string> Labels(const Calls& calls) {
  std::vector<std::string> out;
  for (const Call& c : calls) out.push_back(c.label);
  return out;
}

// Takes the label by value and the list by pointer: a coroutine keeps copies of its parameters
// across co_await, whereas a reference to a temporary string would dangle by the time the wait
// ends.
Routine NoteAfter(Calls* calls, float seconds, std::string label) {
  co_await Seconds(seconds);
  calls->push_back({label, Time::frameCount(), Time::time()});
}

struct InvocationFixture : ::testing::Test {
  Calls calls;  // outlives the scene
  Scene scene;
  Host* host = scene.CreateObject("Host")->AddComponent<Host>();
};

using Timeline_Invocations = InvocationFixture;

TEST_F(Timeline_Invocations, InvokeRunsOnceAfterItsDelayAndIsInvokingUntilThen) {
  host->Invoke("SetSlide", 0.1f, Record(calls, "SetSlide"));
  EXPECT_TRUE(host->IsInvoking("SetSlide"));
  EXPECT_TRUE(host->IsInvoking());
  EXPECT_FALSE(host->IsInvoking("Produce"));
  test::TickSeconds(scene, 0.09f);
  EXPECT_TRUE(calls.empty());
  test::TickSeconds(scene, 0.5f);
  ASSERT_EQ(calls.size(), 1u);
  // A call runs on the first frame that reaches its due time, so it may come up to one frame of
  // 1/60 s late.
  EXPECT_NEAR(calls[0].time, 0.1, 1.0 / 60.0 + 1e-6);
  EXPECT_FALSE(host->IsInvoking("SetSlide"));
  EXPECT_FALSE(host->IsInvoking());
}

TEST_F(Timeline_Invocations, CancelInvokeByNameCancelsThatNameOnlyAndNotRoutines) {
  host->Invoke("SetSlide", 0.1f, Record(calls, "SetSlide"));
  host->InvokeRepeating("Produce", 0.1f, 0.1f, Record(calls, "Produce"));
  host->StartRoutine("CoolDown", NoteAfter(&calls, 0.1f, "CoolDown"));
  EXPECT_FALSE(host->IsInvoking("CoolDown")) << "a routine is not an invocation";

  host->CancelInvoke("Produce");
  EXPECT_FALSE(host->IsInvoking("Produce"));
  EXPECT_TRUE(host->IsInvoking("SetSlide"));
  test::TickSeconds(scene, 0.5f);
  // Both are due at 0.1 s, and the tie goes to the one scheduled first.
  EXPECT_EQ(Labels(calls), (std::vector<std::string>{"SetSlide", "CoolDown"}));

  host->InvokeRepeating("Produce", 0.1f, 0.1f, Record(calls, "Produce"));
  host->StartRoutine("CoolDown", NoteAfter(&calls, 0.1f, "CoolDown"));
  host->CancelInvoke();
  EXPECT_FALSE(host->IsInvoking());
  EXPECT_TRUE(host->IsRoutineRunning("CoolDown"));
}

struct RepeatCase {
  const char* name;
  float fps;
  float timeScale;
  float firstDelay;
  float period;
  int frames;
  int expectedCalls;
};

class Timeline_RepeatPhase : public ::testing::TestWithParam<RepeatCase> {};

// The next call is due one period after the previous call was due, not after it ran: over a
// stretch of game time the count is exact, whatever the frame rate.
TEST_P(Timeline_RepeatPhase, KeepsItsScheduleWhateverTheFrameRate) {
  const RepeatCase& c = GetParam();
  Calls calls;
  Scene scene;
  scene.clock().timeScale = c.timeScale;
  auto* host = scene.CreateObject("Machine")->AddComponent<Host>();
  host->InvokeRepeating("Produce", c.firstDelay, c.period, Record(calls, "Produce"));
  test::TickFrames(scene, c.frames, 1.0f / c.fps);
  EXPECT_EQ(static_cast<int>(calls.size()), c.expectedCalls);
  for (std::size_t i = 1; i < calls.size(); ++i)
    EXPECT_GE(calls[i].time + 1e-6, c.firstDelay + static_cast<double>(i) * c.period) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Timeline_Invocations, Timeline_RepeatPhase,
    ::testing::Values(
        // 3.03 s of 1/30 s frames: due at 0.05, 0.10, ... 3.00.
        RepeatCase{"PeriodNotAMultipleOfTheFrame", 30, 1.0f, 0.05f, 0.05f, 91, 60},
        RepeatCase{"CustomerEveryThreeSeconds", 60, 1.0f, 3.0f, 3.0f, 3630, 20},
        // A period shorter than a frame catches up within the frame.
        RepeatCase{"PeriodShorterThanAFrame", 60, 1.0f, 0.01f, 0.01f, 61, 101},
        RepeatCase{"AtTenTimesSpeed", 60, 10.0f, 0.5f, 0.5f, 61, 20},
        RepeatCase{"AtHalfSpeed", 60, 0.5f, 0.5f, 0.5f, 61, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Timeline_Invocations, ARepeatCanCancelOrRestartItselfFromItsOwnCall) {
  int calls1 = 0;
  // The third call cancels the repeat it belongs to, and the cancel must outlast the call:
  // rescheduling afterwards would bring the total to about ten in this second.
  host->InvokeRepeating("Produce", 0.1f, 0.1f, [&] {
    if (++calls1 == 3) host->CancelInvoke("Produce");
  });
  test::TickSeconds(scene, 1.0f);
  EXPECT_EQ(calls1, 3);
  EXPECT_FALSE(host->IsInvoking("Produce"));

  // The speed upgrade's pattern: cancel "Produce" and start it again on a new interval.
  std::vector<double> times;
  std::function<void()> produce = [&] {
    times.push_back(Time::time());
    if (times.size() == 2) {
      host->CancelInvoke("Produce");
      host->InvokeRepeating("Produce", 0.5f, 0.5f, produce);
    }
  };
  // The clock already stands near 1 s from the first half, so the new times are compared relative
  // to this.
  const double start = scene.clock().time;
  host->InvokeRepeating("Produce", 0.2f, 0.2f, produce);
  test::TickSeconds(scene, 1.45f);
  ASSERT_EQ(times.size(), 4u);  // 0.2, 0.4, then 0.9 and 1.4 on the new interval
  EXPECT_NEAR(times[2] - start, 0.9, 1.0 / 60.0 + 1e-6);
  EXPECT_NEAR(times[3] - start, 1.4, 1.0 / 60.0 + 1e-6);
  EXPECT_TRUE(host->IsInvoking("Produce"));
}

TEST_F(Timeline_Invocations, AOneShotCanScheduleItselfAgainFromItsOwnCall) {
  std::function<void()> slide = [&] {
    calls.push_back({"SetSlide", Time::frameCount(), Time::time()});
    host->CancelInvoke("SetSlide");  // harmless: this call is running, not pending
    if (calls.size() < 3) host->Invoke("SetSlide", 0.1f, slide);
  };
  host->Invoke("SetSlide", 0.1f, slide);
  test::TickSeconds(scene, 1.0f);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_FALSE(host->IsInvoking("SetSlide"));
}

TEST_F(Timeline_Invocations, ARepeatEveryFrameDoesNotHoldBackOtherDueWork) {
  int frames = 0;
  // With a period of 0 the next due time equals the current one, so catching up within the frame,
  // as short periods do, would not end.
  host->InvokeRepeating("Tick", 0.0f, 0.0f, [&] { ++frames; });
  host->Invoke("SetSlide", 0.5f, Record(calls, "SetSlide"));
  Timers::After(0.25f, Record(calls, "timer"));
  test::TickSeconds(scene, 1.0f);
  EXPECT_EQ(frames, 60) << "a period of 0 repeats once per frame";
  EXPECT_EQ(Labels(calls), (std::vector<std::string>{"timer", "SetSlide"}));
}

TEST_F(Timeline_Invocations, InvocationsEndWithTheirComponentAndGoOnWhileItIsOff) {
  int produced = 0;
  host->InvokeRepeating("Produce", 0.1f, 0.1f, [&] { ++produced; });
  host->SetEnabled(false);
  host->gameObject().SetActive(false);
  // Covers the due times 0.1 to 0.5 s, five calls, with both the component and its object switched
  // off.
  test::TickSeconds(scene, 0.55f);
  EXPECT_EQ(produced, 5);
  scene.Destroy(&host->gameObject());
  test::TickSeconds(scene, 1.0f);
  EXPECT_EQ(produced, 5);
  EXPECT_EQ(scene.timeline().pendingCount(), 0u);
}

TEST(Timeline_TimerScheduler, ACallWithoutOwnerRunsAndOneWhoseOwnerIsGoneIsDropped) {
  Calls calls;
  Scene scene;
  GameObject* object = scene.CreateObject("Customer");
  auto* owner = object->AddComponent<Host>();
  GameObject* other = scene.CreateObject("Counter");
  Ref<Host> captured(owner);

  // This timer has no owner, so it runs even though the object it looks at is gone, and the
  // captured Ref tests false by then.
  Timers::After(0.5f, [&, captured] { calls.push_back({captured ? "alive" : "gone", 0, 0}); });
  Timers::After(0.5f, Record(calls, "component owner"), owner);
  Timers::After(0.5f, Record(calls, "object owner"), object);
  Timers::After(0.5f, Record(calls, "living owner"), other);
  TaskRef cancelled = Timers::After(0.5f, Record(calls, "cancelled"));
  Timers::Cancel(cancelled);
  // Destroying the object also ends its component, so the timers owned by either are dropped; the
  // one owned by the other object still runs.
  scene.Destroy(object);
  test::TickSeconds(scene, 1.0f);
  EXPECT_EQ(Labels(calls), (std::vector<std::string>{"gone", "living owner"}));
}

// All timed work shares one queue: within a frame it runs by due time, ties by order of
// scheduling.
TEST(Timeline_TimerPhase, RunsInvocationsTimersAndRoutinesInDueOrder) {
  Calls calls;
  Scene scene;
  auto* host = scene.CreateObject("Host")->AddComponent<Host>();
  scene.Tick(1.0f / 60.0f);
  host->Invoke("invoke", 0.03f, Record(calls, "invoke 0.03"));
  host->StartRoutine(NoteAfter(&calls, 0.05f, "routine 0.05"));
  Timers::After(0.01f, Record(calls, "timer 0.01"));
  // Due at 0.02, 0.055 and 0.09 s, so it appears three times within the long frame, the last time
  // after the three ties at 0.07 s.
  host->InvokeRepeating("repeat", 0.02f, 0.035f, Record(calls, "repeat"));
  Timers::After(0.07f, Record(calls, "tie 1"));
  host->Invoke("tie", 0.07f, Record(calls, "tie 2"));
  host->StartRoutine(NoteAfter(&calls, 0.07f, "tie 3"));
  scene.Tick(0.1f);  // one long frame covers every due time

  EXPECT_EQ(Labels(calls),
            (std::vector<std::string>{"timer 0.01", "repeat", "invoke 0.03", "routine 0.05",
                                      "repeat", "tie 1", "tie 2", "tie 3", "repeat"}));
}

TEST(Timeline_TimerPhase, ZeroDelayWorkScheduledInThePhaseRunsNextFrameAndFromUpdateThisFrame) {
  Calls calls;
  Scene scene;
  auto* host = scene.CreateObject("Host")->AddComponent<Host>();
  scene.Tick(1.0f / 60.0f);

  // From the timer phase (inside an invocation's call).
  host->Invoke("outer", 0.0f, [&] {
    calls.push_back({"outer", Time::frameCount(), 0});
    // These three are due at once, yet they are held back until the next frame's timer phase,
    // where they run in the order in which they were scheduled.
    host->Invoke("again", 0.0f, Record(calls, "invoke"));
    Timers::After(0.0f, Record(calls, "timer"));
    host->StartRoutine(NoteAfter(&calls, 0.0f, "routine"));
  });
  scene.Tick(1.0f / 60.0f);
  EXPECT_EQ(Labels(calls), (std::vector<std::string>{"outer"}));
  scene.Tick(1.0f / 60.0f);
  EXPECT_EQ(Labels(calls), (std::vector<std::string>{"outer", "invoke", "timer", "routine"}));
  EXPECT_EQ(calls[1].frame, calls[0].frame + 1);

  // A zero-delay chain never loops within a frame.
  int chain = 0;
  std::function<void()> link = [&] {
    ++chain;
    host->Invoke("chain", 0.0f, link);
  };
  host->Invoke("chain", 0.0f, link);
  // One link per frame: if a link could run in the frame that scheduled it, this tick would not
  // return.
  test::TickFrames(scene, 10);
  EXPECT_EQ(chain, 10);
  host->CancelInvoke("chain");
}

// Schedules its work once, on the first Update; without done, later frames would add more. The
// list pointer must be set before that Update, as it is dereferenced there.
class SchedulesInUpdate : public Component {
 public:
  Calls* calls = nullptr;
  bool done = false;
  void Update() override {
    if (done) return;
    done = true;
    Invoke("now", 0.0f, Record(*calls, "invoke"));
    Timers::After(0.0f, Record(*calls, "timer"));
  }
};

TEST(Timeline_TimerPhase, ZeroDelayWorkScheduledInUpdateRunsInTheSameFrame) {
  Calls calls;
  Scene scene;
  scene.CreateObject("S")->AddComponent<SchedulesInUpdate>()->calls = &calls;
  // Update comes before the timer phase, so work due at once is still picked up by the same tick,
  // the first, which has frame number 1.
  scene.Tick(1.0f / 60.0f);
  EXPECT_EQ(Labels(calls), (std::vector<std::string>{"invoke", "timer"}));
  EXPECT_EQ(calls[0].frame, 1u);
}

// Counts the fixed steps and checks that each has the same length whatever the time scale, which
// alters the number of steps and not their size.
class StepCounter : public SceneSystem {
 public:
  explicit StepCounter(Scene&) {}
  int steps = 0;
  void FixedStep(float dt) override {
    ++steps;
    EXPECT_FLOAT_EQ(dt, Clock::kFixedDeltaTime);
  }
};

struct DeltaCase {
  const char* name;
  float realDelta;
  float expected;
};

class Clock_FrameDelta : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(Clock_FrameDelta, IsCutToASafeRange) {
  const DeltaCase& c = GetParam();
  Scene scene;
  scene.Tick(c.realDelta);
  EXPECT_FLOAT_EQ(scene.clock().unscaledDeltaTime, c.expected);
  EXPECT_FLOAT_EQ(scene.clock().deltaTime, c.expected);
  EXPECT_DOUBLE_EQ(scene.clock().time, c.expected);
  // A NaN or infinity added to the time would stay in it, so a normal frame afterwards shows
  // whether the sum survived.
  scene.Tick(1.0f / 60.0f);
  EXPECT_TRUE(std::isfinite(scene.clock().time)) << "one bad frame must not poison game time";
}

INSTANTIATE_TEST_SUITE_P(
    Clock, Clock_FrameDelta,
    ::testing::Values(DeltaCase{"Normal", 1.0f / 60.0f, 1.0f / 60.0f},
                      DeltaCase{"LongHitch", 5.0f, Clock::kMaxRealDeltaTime},
                      DeltaCase{"Infinite", std::numeric_limits<float>::infinity(),
                                Clock::kMaxRealDeltaTime},
                      DeltaCase{"Negative", -1.0f, 0.0f},
                      DeltaCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), 0.0f}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Clock, TimeScaleScalesGameTimeButNotRealTime) {
  Scene scene;
  Time::SetTimeScale(10.0f);
  scene.Tick(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 10.0f / 60.0f);
  EXPECT_FLOAT_EQ(scene.clock().unscaledDeltaTime, 1.0f / 60.0f);
  Time::SetTimeScale(-3.0f);
  EXPECT_EQ(Time::timeScale(), 0.0f) << "negative scales stop time";
  scene.Tick(1.0f / 60.0f);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_EQ(Time::frameCount(), 2u);
}

TEST(Clock, FixedStepsFollowGameTimeAndACappedBacklogIsDropped) {
  Scene scene;
  StepCounter& counter = scene.System<StepCounter>();
  test::TickSeconds(scene, 1.0f);
  // 50 steps in 1 s of game time, that is 0.02 s each.
  EXPECT_EQ(counter.steps, 50);

  // Ten times speed in a long frame asks for 1 s of steps; at most 20 run and the rest is
  // dropped rather than carried into the next frames.
  counter.steps = 0;
  scene.clock().timeScale = 10.0f;
  scene.Tick(0.1f);
  EXPECT_EQ(counter.steps, Clock::kMaxFixedStepsPerFrame);
  // Fixed time is moved up to game time, so no backlog is left between the two.
  EXPECT_DOUBLE_EQ(scene.clock().fixedTime, scene.clock().time);
  counter.steps = 0;
  scene.clock().timeScale = 1.0f;
  // 1/60 s is less than one 0.02 s step, so a step here could come only from a backlog that was
  // carried over.
  scene.Tick(1.0f / 60.0f);
  EXPECT_EQ(counter.steps, 0);
}

}  // namespace
}  // namespace sweetshop
