// Routines: first step at once, waits in game time, one-frame waits, waiting for other
// routines, stopping, and the owner's lifetime.

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

// One step of a routine (or a hook), with the frame and game time it ran in.
struct Mark {
  std::string label;
  std::uint64_t frame;
  double time;
};
using Marks = std::vector<Mark>;

// Stamps the entry with the frame count and game time that Time reports at the moment of the call,
// so routines and hooks need no reference to the scene. Routines keep this pointer across their
// waits, so the tests declare their Marks before the Scene: locals are destroyed in reverse order,
// and the list outlives the routines.
void Note(Marks* marks, std::string label) {
  marks->push_back({std::move(label), Time::frameCount(), Time::time()});
}

std::vector<std::string> Labels(const Marks& marks) {
  std::vector<std::string> out;
  for (const Mark& m : marks) out.push_back(m.label);
  return out;
}

// Returns the first entry with this label, or nullptr if there is none. The pointer leads into the
// vector, so a later Note may invalidate it; look it up again after ticking the scene.
const Mark* Find(const Marks& marks, std::string_view label) {
  for (const Mark& m : marks)
    if (m.label == label) return &m;
  return nullptr;
}

class Host : public Component {};

// The label is taken by value because a coroutine copies its parameters into its frame. A
// reference to the caller's temporary string would dangle by the time ".end" is noted.
Routine WaitSeconds(Marks* marks, float seconds, std::string label = "wait") {
  Note(marks, label + ".begin");
  co_await Seconds(seconds);
  Note(marks, label + ".end");
}

// The co_return is what makes this function a coroutine. Without it, the body would be an ordinary
// function that returns no Routine.
Routine Immediate(Marks* marks) {
  Note(marks, "immediate");
  co_return;
}

// Notes before it waits, so the first mark is made inside the starting call. After the last mark
// there is one more wait, and the resume from it ends the loop without a mark.
Routine FrameSteps(Marks* marks, int steps) {
  for (int i = 0; i < steps; ++i) {
    Note(marks, "step");
    co_await NextFrame();
  }
}

// Waits for a routine that was started separately and is known only by its handle. AwaitNested
// instead awaits a Routine object directly, which makes the child part of the waiting routine.
Routine AwaitHandle(Marks* marks, RoutineHandle target) {
  Note(marks, "waiter.begin");
  co_await target;
  Note(marks, "waiter.end");
}

Routine AwaitNested(Marks* marks, float childSeconds) {
  Note(marks, "parent.begin");
  co_await WaitSeconds(marks, childSeconds, "child");
  Note(marks, "parent.end");
}

constexpr float kFrame = 1.0f / 60.0f;

TEST(Routine, ItsFirstStepRunsBeforeStartRoutineReturns) {
  Marks marks;
  Scene scene;
  auto* host = scene.CreateObject("Host")->AddComponent<Host>();

  // No Tick happens in this test, so whatever is in marks was noted inside the StartRoutine calls
  // themselves.
  RoutineHandle waiting = host->StartRoutine(WaitSeconds(&marks, 1.0f));
  EXPECT_EQ(Labels(marks), (std::vector<std::string>{"wait.begin"}));
  EXPECT_TRUE(scene.timeline().IsRunning(waiting));

  RoutineHandle done = host->StartRoutine(Immediate(&marks));
  EXPECT_EQ(marks.back().label, "immediate");
  EXPECT_FALSE(scene.timeline().IsRunning(done)) << "a routine without a wait ends inside the call";
}

struct WaitCase {
  const char* name;
  float fps;
  float timeScale;
  float seconds;
};

class Routine_SecondsWait : public ::testing::TestWithParam<WaitCase> {};

// Measures one wait in game time from the marks and in real time from the number of ticks. At 60
// fps a wait of 0.71 s is 42.6 frames long, so it ends in the 43rd frame after about 0.717 s,
// which is less than one frame late.
TEST_P(Routine_SecondsWait, ResumesInTheFirstFrameWhoseGameTimeHasReachedTheWait) {
  const WaitCase& c = GetParam();
  const float frame = 1.0f / c.fps;
  // The step of game time per tick sets how late a wait may end. At 30 fps and ten times speed it
  // is about 0.333 s, so a wait of 0.05 s may last up to about 0.383 s.
  const double gameFrame = static_cast<double>(frame) * c.timeScale;
  Marks marks;
  Scene scene;
  scene.clock().timeScale = c.timeScale;
  auto* host = scene.CreateObject("Host")->AddComponent<Host>();
  test::TickFrames(scene, 7, frame);  // start away from time 0

  host->StartRoutine(WaitSeconds(&marks, c.seconds));
  const double started = marks.at(0).time;
  // The bound turns a wait that does not end into a failure of the size check below instead of a
  // hanging test.
  int frames = 0;
  while (marks.size() < 2 && frames < 100000) {
    scene.Tick(frame);
    ++frames;
  }
  ASSERT_EQ(marks.size(), 2u);
  const double waited = marks[1].time - started;
  EXPECT_GE(waited, c.seconds - 1e-6) << "never early";
  EXPECT_LE(waited, c.seconds + gameFrame + 1e-6) << "at most one game frame late";
  // Real time is game time divided by the time scale.
  EXPECT_NEAR(frames * static_cast<double>(frame), waited / c.timeScale, 1e-4);
}

// The last argument names each case after its name field. GoogleTest wants these names to be
// unique and made of letters, digits and underscores, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(
    GameTime, Routine_SecondsWait,
    ::testing::Values(WaitCase{"At60Fps", 60, 1.0f, 2.0f}, WaitCase{"At30Fps", 30, 1.0f, 2.0f},
                      WaitCase{"OffTheFrameGrid", 60, 1.0f, 0.71f},
                      WaitCase{"AtHalfSpeed", 60, 0.5f, 1.0f},
                      WaitCase{"AtTenTimesSpeed", 60, 10.0f, 3.0f},
                      WaitCase{"ShorterThanAFrameAtTenTimes", 30, 10.0f, 0.05f},
                      WaitCase{"Zero", 60, 1.0f, 0.0f}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Routine, SecondsHoldWhileTimeIsStoppedButNextFrameStillResumes) {
  Marks marks;
  Marks frames;
  Scene scene;
  auto* host = scene.CreateObject("Host")->AddComponent<Host>();
  scene.clock().timeScale = 0.0f;
  host->StartRoutine(WaitSeconds(&marks, 0.1f));
  // The 1000 steps are more than the 600 frames ticked below, so the routine cannot run out of
  // steps and falsify the count. The expected 601 marks are one from the start and one per frame.
  host->StartRoutine(FrameSteps(&frames, 1000));
  test::TickFrames(scene, 600);
  EXPECT_EQ(Labels(marks), (std::vector<std::string>{"wait.begin"}));
  EXPECT_EQ(frames.size(), 601u) << "one step per frame, paused or not";

  scene.clock().timeScale = 1.0f;
  // Slightly longer than the 0.1 s wait, to leave room for frame rounding. None of that wait may
  // have been used up during the 600 stopped frames.
  test::TickSeconds(scene, 0.11f);
  EXPECT_EQ(marks.back().label, "wait.end");
}

// Notes its Update and LateUpdate so that routine steps can be placed within the frame.
class FrameProbe : public Component {
 public:
  // Must be set before the first Tick, because both hooks pass it on to Note, which dereferences
  // it.
  Marks* marks = nullptr;
  bool startInUpdate = false;
  void Update() override {
    Note(marks, "Update");
    if (startInUpdate) {
      // Cleared before the start so that later frames do not start further routines.
      startInUpdate = false;
      StartRoutine(FrameSteps(marks, 3));
    }
  }
  void LateUpdate() override { Note(marks, "LateUpdate"); }
};

TEST(Routine, NextFrameResumesInTheFollowingFramesTimerPhase) {
  Marks marks;
  Scene scene;
  auto* probe = scene.CreateObject("Probe")->AddComponent<FrameProbe>();
  probe->marks = &marks;
  probe->startInUpdate = true;
  test::TickFrames(scene, 4);

  // Started in frame 1's Update; every later step runs between Update and LateUpdate of the
  // next frame, also when the step itself ran in the timer phase.
  std::vector<std::string> expected = {"Update", "step",      "LateUpdate",  // frame 1
                                       "Update", "step",      "LateUpdate",  // frame 2
                                       "Update", "step",      "LateUpdate",  // frame 3
                                       "Update", "LateUpdate"};  // frame 4: the routine ended
  // Three steps need four frames: the resume in frame 4 finds i equal to 3 and leaves the loop, so
  // that frame holds just the two hooks.
  EXPECT_EQ(Labels(marks), expected);
  std::vector<std::uint64_t> stepFrames;
  for (const Mark& m : marks)
    if (m.label == "step") stepFrames.push_back(m.frame);
  EXPECT_EQ(stepFrames, (std::vector<std::uint64_t>{1, 2, 3}));
}

// The child waits 0.25 s and the target 0.5 s, so the two chains end in different frames and their
// order is certain. Within a chain, the waiter must go on in the same frame as the routine it
// waited for.
TEST(Routine, AwaitingAnotherRoutineContinuesInTheFrameItEnds) {
  Marks marks;
  Scene scene;
  auto* host = scene.CreateObject("Host")->AddComponent<Host>();
  RoutineHandle target = host->StartRoutine(WaitSeconds(&marks, 0.5f, "target"));
  host->StartRoutine(AwaitHandle(&marks, target));
  host->StartRoutine(AwaitNested(&marks, 0.25f));
  test::TickSeconds(scene, 1.0f);

  EXPECT_EQ(Labels(marks),
            (std::vector<std::string>{"target.begin", "waiter.begin", "parent.begin", "child.begin",
                                      "child.end", "parent.end", "target.end", "waiter.end"}));
  EXPECT_EQ(Find(marks, "child.end")->frame, Find(marks, "parent.end")->frame);
  EXPECT_EQ(Find(marks, "target.end")->frame, Find(marks, "waiter.end")->frame);

  // A handle of a routine that has ended already does not hold the waiter.
  marks.clear();
  host->StartRoutine(AwaitHandle(&marks, target));
  // Both marks are there without a Tick, so awaiting an ended routine does not cost the waiter
  // even one frame.
  EXPECT_EQ(Labels(marks), (std::vector<std::string>{"waiter.begin", "waiter.end"}));
}

class Worker : public Component {
 public:
  Marks* marks = nullptr;
  int steps = 0;
  // Reads and writes the component after every wait: a resume after deletion is a
  // use-after-free that the sanitizer build reports.
  Routine Loop(float period) {
    while (true) {
      // Counted before the wait, so the step made inside StartRoutine is included. Tests compare
      // this number before and after a stop to see whether the loop went on.
      ++steps;
      Note(marks, name() + ".step");
      co_await Seconds(period);
    }
  }
  // The loop runs as a child of this routine and has no handle of its own, so stopping the outer
  // routine is the way to stop it.
  Routine Nested(float period) {
    Note(marks, name() + ".outer");
    co_await Loop(period);
    Note(marks, name() + ".outer.end");  // never: the loop has no end
  }
};

TEST(Routine, AStoppedOrOrphanedTargetReleasesItsWaiterInTheNextTimerPhase) {
  for (bool destroyOwner : {false, true}) {
    SCOPED_TRACE(destroyOwner ? "target's owner destroyed" : "target stopped");
    Marks marks;
    Scene scene;
    // The waiter lives on an object of its own. If it shared the worker's object, a test of the
    // owner's end could end the waiter as well.
    auto* waiterHost = scene.CreateObject("WaiterHost")->AddComponent<Host>();
    auto* worker = scene.CreateObject("Worker")->AddComponent<Worker>();
    worker->marks = &marks;
    RoutineHandle target = worker->StartRoutine(worker->Loop(0.1f));
    waiterHost->StartRoutine(AwaitHandle(&marks, target));
    test::TickSeconds(scene, 0.25f);
    ASSERT_EQ(Find(marks, "waiter.end"), nullptr);

    // Taken before the stop as the base for the frame limit below. If the call comes after frame
    // 15, a stopped target may release its waiter in frame 16. A destroyed owner goes at the end
    // of frame 16, after its timer phase, so the waiter follows in frame 17, which is stoppedIn +
    // 2.
    const std::uint64_t stoppedIn = scene.clock().frameCount;
    if (destroyOwner) {
      scene.Destroy(worker);
    } else {
      worker->StopRoutine(target);
    }
    test::TickFrames(scene, 2);
    const Mark* released = Find(marks, "waiter.end");
    ASSERT_NE(released, nullptr);
    EXPECT_LE(released->frame, stoppedIn + 2);
    EXPECT_FALSE(scene.timeline().IsRunning(target));
  }
}

TEST(Routine, StopRoutineByNameStopsEveryRoutineOfThatNameOnly) {
  Marks marks;
  Scene scene;
  auto* host = scene.CreateObject("Host")->AddComponent<Host>();
  host->StartRoutine("Round", WaitSeconds(&marks, 1.0f, "round1"));
  host->StartRoutine("Round", WaitSeconds(&marks, 1.0f, "round2"));
  host->StartRoutine("EatFood", WaitSeconds(&marks, 1.0f, "eat"));
  EXPECT_TRUE(host->IsRoutineRunning("Round"));

  host->StopRoutine("Round");
  EXPECT_FALSE(host->IsRoutineRunning("Round"));
  EXPECT_TRUE(host->IsRoutineRunning("EatFood"));
  // Goes past the 1.0 s wait, so a round that had survived the stop would have noted its end by
  // now.
  test::TickSeconds(scene, 1.1f);
  EXPECT_EQ(Find(marks, "round1.end"), nullptr);
  EXPECT_EQ(Find(marks, "round2.end"), nullptr);
  EXPECT_NE(Find(marks, "eat.end"), nullptr);
  EXPECT_FALSE(host->IsRoutineRunning("EatFood")) << "ended by itself";
}

// A first step that stops routines must reach the routine that is running it.
class SelfStopper : public Component {
 public:
  Marks* marks = nullptr;
  bool runningDuringFirstStep = false;
  // The name is hard-coded, so this must be started as "CoolDown". The stop is an ordinary call
  // made from within the running coroutine: control comes back from it and reaches the co_await,
  // and it is the code after the wait that must not run.
  Routine StopsByName() {
    runningDuringFirstStep = IsRoutineRunning("CoolDown");
    StopRoutine("CoolDown");
    co_await NextFrame();
    Note(marks, "after stop by name");
  }
  Routine StopsAll() {
    StopAllRoutines();
    co_await NextFrame();
    Note(marks, "after stop all");
  }
};

TEST(Routine, AFirstStepThatStopsItsOwnNameStopsItself) {
  Marks marks;
  Scene scene;
  auto* host = scene.CreateObject("Host")->AddComponent<SelfStopper>();
  host->marks = &marks;
  host->StartRoutine("CoolDown", host->StopsByName());
  host->StartRoutine(host->StopsAll());
  EXPECT_TRUE(host->runningDuringFirstStep) << "tracked under its name before its first step";
  EXPECT_FALSE(host->IsRoutineRunning("CoolDown"));
  // One frame would be enough to resume a NextFrame wait, so an empty list after three shows that
  // neither routine came back.
  test::TickFrames(scene, 3);
  EXPECT_TRUE(marks.empty());
}

TEST(Routine, StoppingARoutineStopsTheRoutineItIsRunningNested) {
  enum class How { ByName, ByHandle, All };
  for (How how : {How::ByName, How::ByHandle, How::All}) {
    // The trace shows the number of the enumerator: 0 is ByName, 1 is ByHandle and 2 is All.
    SCOPED_TRACE(static_cast<int>(how));
    Marks marks;
    Scene scene;
    auto* worker = scene.CreateObject("W")->AddComponent<Worker>();
    worker->marks = &marks;
    RoutineHandle parent = worker->StartRoutine("Walk", worker->Nested(0.1f));
    test::TickSeconds(scene, 0.25f);
    const int before = worker->steps;
    // With a period of 0.1 s, steps fall at about 0, 0.1 and 0.2 s. Two or more prove that the
    // nested loop has resumed from a wait, so the stop below meets a loop that is really under
    // way.
    ASSERT_GE(before, 2);

    if (how == How::ByName) worker->StopRoutine("Walk");
    if (how == How::ByHandle) worker->StopRoutine(parent);
    if (how == How::All) worker->StopAllRoutines();
    test::TickSeconds(scene, 0.5f);
    EXPECT_EQ(worker->steps, before) << "the nested loop went on after its parent stopped";
    // Neither the parent nor its child may leave a wait behind in the timeline.
    EXPECT_EQ(scene.timeline().pendingCount(), 0u);
  }
}

TEST(Routine, RoutinesEndWithTheirOwnerAndNeverResumeAfterIt) {
  enum class Gone { Component, Object, Parent, Immediately };
  for (Gone gone : {Gone::Component, Gone::Object, Gone::Parent, Gone::Immediately}) {
    SCOPED_TRACE(static_cast<int>(gone));
    Marks marks;
    Scene scene;
    GameObject* shop = scene.CreateObject("Shop");
    GameObject* object = scene.CreateObject("W", &shop->transform());
    auto* worker = object->AddComponent<Worker>();
    worker->marks = &marks;
    worker->StartRoutine(worker->Loop(0.1f));
    // The second routine puts a nested loop next to the plain one, so the owner's end has to reach
    // both a routine and a child of a routine.
    worker->StartRoutine("Walk", worker->Nested(0.05f));
    test::TickSeconds(scene, 0.3f);
    const std::size_t before = marks.size();

    switch (gone) {
      case Gone::Component:
        scene.Destroy(worker);
        break;
      case Gone::Object:
        scene.Destroy(object);
        break;
      case Gone::Parent:
        scene.Destroy(shop);
        break;
      case Gone::Immediately:
        scene.DestroyImmediate(object);
        break;
    }
    // One second holds about ten periods of the plain loop and twenty of the nested one, so a
    // surviving routine would break the limit below. That limit allows each of the two loops one
    // more step in the frame of the destruction.
    test::TickSeconds(scene, 1.0f);
    // Destroy takes effect at the end of the frame, after that frame's timer phase.
    EXPECT_LE(marks.size(), before + 2);
    const std::size_t afterDestruction = marks.size();
    test::TickSeconds(scene, 1.0f);
    EXPECT_EQ(marks.size(), afterDestruction);
    EXPECT_EQ(scene.timeline().pendingCount(), 0u);
  }
}

TEST(Routine, RoutinesGoOnWhileTheirComponentIsDisabledOrItsObjectInactive) {
  enum class Off { Disabled, Inactive, ParentInactive };
  for (Off off : {Off::Disabled, Off::Inactive, Off::ParentInactive}) {
    SCOPED_TRACE(static_cast<int>(off));
    Marks marks;
    Scene scene;
    GameObject* shop = scene.CreateObject("Shop");
    GameObject* object = scene.CreateObject("W", &shop->transform());
    auto* worker = object->AddComponent<Worker>();
    worker->marks = &marks;
    worker->StartRoutine(worker->Loop(0.1f));
    if (off == Off::Disabled) worker->SetEnabled(false);
    if (off == Off::Inactive) object->SetActive(false);
    if (off == Off::ParentInactive) shop->SetActive(false);
    test::TickSeconds(scene, 1.05f);
    // One step at the start and ten at about 0.1 to 1.0 s make 11. The twelfth would be due at 1.1
    // s, so the extra 0.05 s absorbs rounding to whole frames without letting it in.
    EXPECT_EQ(worker->steps, 11);
  }
}

// Throws after a wait, so the exception arises when the timeline resumes the routine and not
// inside the StartRoutine call of the test.
Routine Throws(Marks* marks) {
  Note(marks, "throws.begin");
  co_await NextFrame();
  throw std::runtime_error("oven on fire");
}

TEST(Routine, AnExceptionEndsTheRoutineWithAnErrorAndReleasesItsWaiters) {
  CaptureSink log;
  Marks marks;
  Scene scene;
  auto* host = scene.CreateObject("Host")->AddComponent<Host>();
  RoutineHandle thrower = host->StartRoutine(Throws(&marks));
  host->StartRoutine(AwaitHandle(&marks, thrower));
  test::TickFrames(scene, 2);
  EXPECT_TRUE(
      log.Contains(LogLevel::Error, "scene: a routine stopped by an exception: oven on fire"));
  EXPECT_NE(Find(marks, "waiter.end"), nullptr);
  EXPECT_FALSE(scene.timeline().IsRunning(thrower));
}

}  // namespace
}  // namespace sweetshop
