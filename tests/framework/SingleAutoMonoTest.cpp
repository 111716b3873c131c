// SingleAutoMono: made on demand, kept across scene loads; PlayerAutoMono is its sample.

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "framework/PlayerAutoMono.h"
#include "framework/SingleAutoMono.h"
#include "framework/TypeName.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

// Checks a component that builds its own holder object on first request. Repeated requests must
// return one pointer, even after the scene's objects are unloaded, and a hand-placed copy must not
// take that role. Both tests create a Scene first, because the new object is counted among its
// roots.
TEST(SingleAutoMono, GetInstanceMakesOneNamedAfterTheClassThatSurvivesSceneLoads) {
  CaptureSink log;
  Scene scene;
  PlayerAutoMono* made = PlayerAutoMono::GetInstance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), ClassFullName<PlayerAutoMono>());
  EXPECT_EQ(made->gameObject().name(), "PlayerAutoMono");
  EXPECT_EQ(PlayerAutoMono::GetInstance(), made);
  EXPECT_EQ(scene.rootObjects().size(), 1u);

  // A rebuilt instance would also be non-null, so the pointer is compared with the earlier one.
  scene.UnloadSceneObjects();
  EXPECT_EQ(PlayerAutoMono::GetInstance(), made);
  test::TickFrames(scene, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "单例创建新物体"));
}

TEST(SingleAutoMono, AComponentPlacedInTheSceneIsNotTheInstance) {
  Scene scene;
  PlayerAutoMono* placed = scene.CreateObject("Placed")->AddComponent<PlayerAutoMono>();
  PlayerAutoMono* made = PlayerAutoMono::GetInstance();
  EXPECT_NE(made, placed);
  // Two roots: "Placed" and the holder GetInstance made.
  EXPECT_EQ(scene.rootObjects().size(), 2u);
}

}  // namespace
}  // namespace sweetshop
