// The timing sample scene, played for a minute of game time as a headless run plays it.

#include "samples/SampleComponents.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneFile.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace sweetshop::samples {
namespace {

constexpr const char* kTimingScene = SWEETSHOP_SAMPLE_SCENES "/timing.json";

struct TimingScene : ::testing::Test {
  void SetUp() override {
    Log::SetConsoleEnabled(false);  // the sample talks a lot; the capture keeps every line
    RegisterSampleComponents();
    SceneLoadResult result = SceneFile::Load(scene, kTimingScene);
    ASSERT_TRUE(result.ok) << result.error;
    baker = scene.FindObjectOfType<Baker>();
    producer = scene.FindObjectOfType<Producer>();
    opener = scene.FindObjectOfType<Opener>();
    ASSERT_NE(baker, nullptr);
    ASSERT_NE(producer, nullptr);
    ASSERT_NE(opener, nullptr);
  }
  void TearDown() override { Log::SetConsoleEnabled(true); }

  CaptureSink log;
  Scene scene;
  Baker* baker = nullptr;
  Producer* producer = nullptr;
  Opener* opener = nullptr;
};

TEST_F(TimingScene, LoadsWithItsFieldsAndReferences) {
  EXPECT_FLOAT_EQ(baker->interval, 2.0f);
  EXPECT_FLOAT_EQ(producer->firstDelay, 0.5f);
  EXPECT_FLOAT_EQ(producer->period, 3.0f);
  EXPECT_FLOAT_EQ(opener->delay, 5.0f);
  auto* summary = scene.FindObjectOfType<TimingSummary>();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->baker.Get(), baker);
  EXPECT_EQ(summary->producer.Get(), producer);
  EXPECT_EQ(summary->opener.Get(), opener);
}

TEST_F(TimingScene, SixtyGameSecondsGiveTheExpectedCounts) {
  test::TickFrames(scene, 3600);  // 60 s at 1/60 s; Start ran in the first frame
  // Loaves at 1/60 s, then every 2 s up to 58 s; goods at 0.5 s past Start, then every 3 s.
  EXPECT_EQ(baker->loaves, 30);
  EXPECT_EQ(producer->produced, 20);
  EXPECT_TRUE(opener->opened);
  EXPECT_NEAR(opener->openedAt, 5.0 + 1.0 / 60.0, 1e-4);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "sample: baked bread 30"));
  EXPECT_FALSE(log.Contains(LogLevel::Info, "sample: baked bread 31"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "sample: produced 20"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "sample: shop open at 5.02 s"));

  scene.SendApplicationQuit();
  EXPECT_TRUE(
      log.Contains(LogLevel::Info,
                   "sample: summary: 30 loaves, 20 goods, shop open at 5.02 s, 60.0 game seconds"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(TimingScene, RunsTenTimesAsFastAtTimeScaleTen) {
  scene.clock().timeScale = 10.0f;
  test::TickFrames(scene, 360);  // 6 real seconds, 60 game seconds
  EXPECT_EQ(baker->loaves, 30);
  EXPECT_EQ(producer->produced, 20);
  EXPECT_TRUE(opener->opened);
}

TEST_F(TimingScene, AProducerStopsAtItsLimit) {
  producer->maxNum = 4;
  test::TickFrames(scene, 3600);
  EXPECT_EQ(producer->produced, 4);
  EXPECT_FALSE(producer->IsInvoking("Produce"));
}

}  // namespace
}  // namespace sweetshop::samples
