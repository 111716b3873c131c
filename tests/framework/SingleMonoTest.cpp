// SingleMono: the latest created component is the instance; PlayerMono is its sample.

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "framework/PlayerMono.h"
#include "framework/SingleMono.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sweetshop {

// Checks that a component is the instance once AddComponent returns, that a later one replaces it,
// and that destroying the holder leaves none. LastOne adds nothing to its base, so the first test
// exercises the base alone.
class LastOne : public SingleMono<LastOne> {};

namespace {

TEST(SingleMono, GetInstanceIsEmptyBeforeRegistrationThenTheLatestWins) {
  Scene scene;
  EXPECT_EQ(LastOne::GetInstance(), nullptr);
  LastOne* first = scene.CreateObject("A")->AddComponent<LastOne>();
  EXPECT_EQ(LastOne::GetInstance(), first);
  LastOne* second = scene.CreateObject("B")->AddComponent<LastOne>();
  EXPECT_EQ(LastOne::GetInstance(), second);
  // A frame runs first, so a removal put off until the tick would show here.
  test::TickFrames(scene, 1);
  EXPECT_NE(scene.Find("A")->GetComponent<LastOne>(), nullptr)
      << "the first is kept, only replaced";

  // The role does not fall back to the first, though "A" still exists.
  scene.Destroy(&second->gameObject());
  test::TickFrames(scene, 1);
  EXPECT_EQ(LastOne::GetInstance(), nullptr) << "a destroyed instance reads as none";
}

TEST(SingleMono, PlayerMonoRegistersAndLogsAtStart) {
  CaptureSink log;
  Scene scene;
  PlayerMono* player = scene.CreateObject("Player")->AddComponent<PlayerMono>();
  EXPECT_EQ(PlayerMono::GetInstance(), player);
  // No frame has run yet: registration comes before the log line.
  EXPECT_FALSE(log.Contains("单例模式"));
  test::TickFrames(scene, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "单例模式"));
}

}  // namespace
}  // namespace sweetshop
