// The sample scenes: the timing one played for a minute of game time as a headless run plays
// it; the camera, tween, navigation and ui ones loaded and played for a moment.

#include "samples/SampleComponents.h"

#include "engine/EngineComponents.h"
#include "engine/animation/MeshRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace sweetshop::samples {
namespace {

// Loads sample scenes from their files, plays them in fixed frames of 1/60 s and checks the
// counters, positions and log lines that result. The timing tests share a fixture that loads one
// scene and captures its log, while the others build a fresh scene and resolve their file through
// the resources. Component types are registered before a scene is loaded, because the loader has
// to create them from the file. The ui test also drives the static input state, which it resets
// around its run.
constexpr const char* kTimingScene = SWEETSHOP_SAMPLE_SCENES "/timing.json";

struct SampleScenes_Timing : ::testing::Test {
  void SetUp() override {
    Log::SetConsoleEnabled(false);  // the sample talks a lot; the capture keeps every line
    RegisterSampleComponents();
    SceneLoadResult result = SceneFile::Load(scene, kTimingScene);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the three
    // pointers without checking them again.
    ASSERT_TRUE(result.ok) << result.error;
    baker = scene.FindObjectOfType<Baker>();
    producer = scene.FindObjectOfType<Producer>();
    opener = scene.FindObjectOfType<Opener>();
    ASSERT_NE(baker, nullptr);
    ASSERT_NE(producer, nullptr);
    ASSERT_NE(opener, nullptr);
  }
  void TearDown() override { Log::SetConsoleEnabled(true); }

  // Declared before the scene and so destroyed after it: lines logged while the scene is torn down
  // still have a sink.
  CaptureSink log;
  Scene scene;
  Baker* baker = nullptr;
  Producer* producer = nullptr;
  Opener* opener = nullptr;
};

TEST_F(SampleScenes_Timing, LoadsWithItsFieldsAndReferences) {
  EXPECT_FLOAT_EQ(baker->interval, 2.0f);
  EXPECT_FLOAT_EQ(producer->firstDelay, 0.5f);
  EXPECT_FLOAT_EQ(producer->period, 3.0f);
  EXPECT_FLOAT_EQ(opener->delay, 5.0f);
  auto* summary = scene.FindObjectOfType<TimingSummary>();
  ASSERT_NE(summary, nullptr);
  // The references must resolve to the very components found in the scene, not to copies with
  // equal fields.
  EXPECT_EQ(summary->baker.Get(), baker);
  EXPECT_EQ(summary->producer.Get(), producer);
  EXPECT_EQ(summary->opener.Get(), opener);
}

TEST_F(SampleScenes_Timing, SixtyGameSecondsGiveTheExpectedCounts) {
  test::TickFrames(scene, 3600);  // 60 s at 1/60 s; Start ran in the first frame
  // Loaves at 1/60 s, then every 2 s up to 58 s; goods at 0.5 s past Start, then every 3 s.
  EXPECT_EQ(baker->loaves, 30);
  // The twentieth item comes 19 periods after the first, at 0.52 + 57 = 57.52 s. The next would be
  // due at 60.52 s, past the end.
  EXPECT_EQ(producer->produced, 20);
  EXPECT_TRUE(opener->opened);
  // The delay counts from Start, which runs when the clock already shows one frame, so the shop
  // opens at 5.0167 s, logged as 5.02.
  EXPECT_NEAR(opener->openedAt, 5.0 + 1.0 / 60.0, 1e-4);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "sample: baked bread 30"));
  EXPECT_FALSE(log.Contains(LogLevel::Info, "sample: baked bread 31"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "sample: produced 20"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "sample: shop open at 5.02 s"));

  // The summary line is written on quit, so it cannot be looked for earlier.
  scene.SendApplicationQuit();
  EXPECT_TRUE(
      log.Contains(LogLevel::Info,
                   "sample: summary: 30 loaves, 20 goods, shop open at 5.02 s, 60.0 game seconds"));
  // The sink was there before the load, so these zeros cover loading as well as playing.
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(SampleScenes_Timing, RunsTenTimesAsFastAtTimeScaleTen) {
  // Each frame now advances 1/6 game second. Start falls at 0.17 s, the thirtieth loaf at 58.17 s
  // and the next at 60.17 s, so the counts match those at normal speed.
  scene.clock().timeScale = 10.0f;
  test::TickFrames(scene, 360);  // 6 real seconds, 60 game seconds
  EXPECT_EQ(baker->loaves, 30);
  EXPECT_EQ(producer->produced, 20);
  EXPECT_TRUE(opener->opened);
}

TEST_F(SampleScenes_Timing, AProducerStopsAtItsLimit) {
  producer->maxNum = 4;
  test::TickFrames(scene, 3600);
  EXPECT_EQ(producer->produced, 4);
  // Reaching the limit must also end the repeating call. Without a limit the same minute yields
  // 20.
  EXPECT_FALSE(producer->IsInvoking("Produce"));
}

TEST(SampleScenes, TheCameraAndTweenSamplesLoad) {
  RegisterEngineComponents();
  RegisterSampleComponents();
  for (const char* name : {"scenes/samples/camera.json", "scenes/samples/tweens.json"}) {
    SCOPED_TRACE(name);
    // A new scene for each file keeps the objects and the main camera of one sample out of the
    // next.
    Scene scene;
    auto file = Resources::Resolve(name);
    ASSERT_TRUE(file.has_value());
    auto result = SceneFile::Load(scene, *file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NE(Camera::main(), nullptr);
    EXPECT_GE(scene.FindObjectsOfType<MeshRenderer>().size(), 3u);
    // Two seconds of play with no check afterwards: the samples just have to run through.
    for (int i = 0; i < 120; ++i) scene.Tick(1.0f / 60.0f);
  }
}

TEST(SampleScenes, TheNavigationSampleLoadsAnAgentOnItsFloorAndPatrols) {
  RegisterEngineComponents();
  RegisterSampleComponents();
  Scene scene;
  auto file = Resources::Resolve("scenes/samples/navigation.json");
  ASSERT_TRUE(file.has_value());
  SceneLoadResult result = SceneFile::Load(scene, *file);
  ASSERT_TRUE(result.ok) << result.error;
  GameObject* walker = scene.Find("Walker");
  ASSERT_NE(walker, nullptr);
  auto* agent = walker->GetComponent<NavMeshAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_FLOAT_EQ(agent->speed, 2.5f) << "fields come from the file";
  EXPECT_FLOAT_EQ(agent->stoppingDistance, 0.25f);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(walker->transform().position().y, 0.0f, 1e-3f);
  std::vector<glm::vec3> corners;
  NavigationWorld& world = scene.System<NavigationWorld>();
  ASSERT_TRUE(world.CalculatePath(walker->transform().position(), {0, 0, 4}, corners));
  // A straight path has two corners, its start and its end. A third means that the path bends
  // around the wall.
  EXPECT_GT(corners.size(), 2u) << "the wall stands between";
  // Its patrol sets it walking.
  const glm::vec3 start = walker->transform().position();
  test::TickSeconds(scene, 2.0f);
  EXPECT_TRUE(agent->hasPath());
  // At speed 2.5 two seconds allow at most 5 units. The bound of 2 leaves room for speeding up and
  // for corners, since this is the straight distance from the start.
  EXPECT_GT(glm::distance(walker->transform().position(), start), 2.0f);
}

TEST(SampleScenes, TheUiSampleCountsClicksOnItsButtonAndIgnoresTheLockedOne) {
  RegisterEngineComponents();
  RegisterSampleComponents();
  Input::Reset();
  // Set before loading because the button's place depends on the screen: with a margin of 24, its
  // corner lies at 1280 - 24 - 220 = 1036 and 720 - 24 - 72 = 624.
  Input::SetScreenSize(1280, 720);
  Scene scene;
  auto file = Resources::Resolve("scenes/samples/ui.json");
  ASSERT_TRUE(file.has_value());
  auto result = SceneFile::Load(scene, *file);
  ASSERT_TRUE(result.ok) << result.error;
  GameObject* count = scene.Find("Canvas/CountButton");
  GameObject* locked = scene.Find("Canvas/LockedButton");
  ASSERT_NE(count, nullptr);
  ASSERT_NE(locked, nullptr);
  auto* label = scene.Find("Canvas/CountButton/Label")->GetComponent<Text>();
  const Rect rect = count->GetComponent<ScreenRect>()->WorldRect();
  EXPECT_NEAR(rect.min.x, 1280 - 24 - 220, 1e-3f);
  EXPECT_NEAR(rect.min.y, 720 - 24 - 72, 1e-3f);
  EXPECT_NEAR(rect.size.x, 220, 1e-3f);
  EXPECT_NEAR(rect.size.y, 72, 1e-3f);

  scene.Tick(1.0f / 60.0f);
  // Press and release fall in separate frames so that the button sees both. Two of the three
  // clicks hit the counting button and the locked one must add nothing, hence 2.
  for (GameObject* target : {count, locked, count}) {
    glm::vec2 centre = target->GetComponent<ScreenRect>()->WorldRect().center();
    Input::Feed::PointerDown(centre);
    scene.Tick(1.0f / 60.0f);
    Input::Feed::PointerUp(centre);
    scene.Tick(1.0f / 60.0f);
  }
  EXPECT_EQ(label->text, "Clicks: 2");
  Input::Reset();
}

}  // namespace
}  // namespace sweetshop::samples
