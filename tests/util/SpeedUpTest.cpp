// The ten-times speed switch.

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "support/TestWorld.h"
#include "util/SpeedUp.h"
#include "util/UtilComponents.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

TEST(SpeedUp, MadeInHeavenRunsTheGameTenTimesFasterThenBackToNormal) {
  Scene scene;
  // Added in code, the switch starts off, so the first press speeds the game up.
  SpeedUp* button = scene.CreateObject("SpeedButton")->AddComponent<SpeedUp>();
  button->MadeInHeaven();
  EXPECT_TRUE(button->isSpeedUp);
  EXPECT_EQ(scene.clock().timeScale, 10.0f);
  // Six frames of a sixtieth of a second make 0.1 real seconds, times 10 gives 1.0 on the game
  // clock.
  test::TickFrames(scene, 6);
  EXPECT_NEAR(scene.clock().time, 1.0, 1e-4) << "a tenth of a real second is a game second";

  button->MadeInHeaven();
  EXPECT_FALSE(button->isSpeedUp);
  EXPECT_EQ(scene.clock().timeScale, 1.0f);
}

TEST(SpeedUp, ASwitchSetOnInTheSceneRestoresNormalSpeedFirst) {
  RegisterUtilComponents();
  Scene scene;
  SceneLoadResult result = SceneFile::LoadText(
      scene,
      R"({"objects": [{"name": "SpeedButton", "components": [{"type": "SpeedUp", "isSpeedUp": true}]}]})",
      "speed");
  ASSERT_TRUE(result.ok) << result.error;
  // Set by hand to match the loaded flag. The press must follow isSpeedUp and go back to 1; a
  // press that took the switch for off would leave 10.
  scene.clock().timeScale = 10.0f;
  scene.Find("SpeedButton")->GetComponent<SpeedUp>()->MadeInHeaven();
  EXPECT_EQ(scene.clock().timeScale, 1.0f);
}

}  // namespace
}  // namespace sweetshop
