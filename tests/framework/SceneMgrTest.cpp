// The scene loader: at once with a follow-up action, or in the background on the frame hub.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "framework/MonoMgr.h"
#include "framework/SceneMgr.h"
#include "support/TempAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

using test::TickFrames;

// Provides scene files for Game_1 and Game_2 alone; the refusal test relies on Game_9 having none.
class SceneMgr_InAScene : public ::testing::Test {
 protected:
  SceneMgr_InAScene() {
    assets.WriteObjectFile("scenes/Game_1.json", "ShopOne");
    assets.WriteObjectFile("scenes/Game_2.json", "ShopTwo");
  }
  test::TempAssets assets;
  Scene scene;
};

TEST_F(SceneMgr_InAScene, LoadSceneReplacesTheSceneThenCallsTheAction) {
  scene.CreateObject("ShopOne");
  bool sawNewScene = false;
  // The action runs later, inside TickFrames, so the locals it captures by reference must still be
  // alive then. It looks for the new object and for the absence of the old one, which proves that
  // the switch was complete before the call.
  ASSERT_TRUE(SceneMgr::GetInstance().LoadScene("Game_2", [&] {
    sawNewScene = scene.Find("ShopTwo") != nullptr && scene.Find("ShopOne") == nullptr;
  }));
  EXPECT_NE(scene.Find("ShopOne"), nullptr) << "the switch happens at the end of the frame";
  TickFrames(scene, 1);
  EXPECT_TRUE(sawNewScene);
}

TEST_F(SceneMgr_InAScene, ANameWithoutASceneFileIsRefusedAndTheSceneStays) {
  CaptureSink log;
  scene.CreateObject("ShopOne");
  bool called = false;
  EXPECT_FALSE(SceneMgr::GetInstance().LoadScene("Game_9", [&] { called = true; }));
  EXPECT_FALSE(SceneMgr::GetInstance().LoadScenceAsy("Game_9"));
  // A refused load must not take effect later either, so several frames pass before the checks.
  TickFrames(scene, 3);
  EXPECT_FALSE(called);
  EXPECT_NE(scene.Find("ShopOne"), nullptr);
  // One error from each of the two refused calls.
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Game_9"));
}

TEST_F(SceneMgr_InAScene, AnAsynchronousLoadCompletesAfterItsSceneWasReplaced) {
  scene.CreateObject("ShopOne");
  // The hub is first made in this very frame, right before the switch unloads the scene.
  ASSERT_TRUE(SceneMgr::GetInstance().LoadScenceAsy("Game_2"));
  EXPECT_LT(SceneMgr::GetInstance().loadProgress(), 1.0f);
  // The limit of ten frames turns a load that stalls into a failed expectation below instead of an
  // endless loop.
  for (int frame = 0; frame < 10 && SceneMgr::GetInstance().loadProgress() < 1.0f; ++frame)
    TickFrames(scene, 1);
  EXPECT_EQ(SceneMgr::GetInstance().loadProgress(), 1.0f)
      << "the loading routine outlived the old scene";
  EXPECT_EQ(scene.Find("ShopOne"), nullptr);
  EXPECT_NE(scene.Find("ShopTwo"), nullptr);
  // The object that carries the loading routine has to survive the switch, or the load would stop
  // halfway.
  EXPECT_NE(scene.Find("MonoController"), nullptr);
}

}  // namespace
}  // namespace sweetshop
