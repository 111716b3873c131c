// Animator: the named parameters game code sets and the renderer reads.

#include "engine/EngineComponents.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

// Reads come before any write here, so the HasParameter check also proves that GetBool and
// GetFloat do not create the entry they fail to find.
TEST(Animator, UnsetNamesReadFalseAndZeroAndSetOnesKeepTheirValues) {
  Scene scene;
  auto* anim = scene.CreateObject("Customer")->AddComponent<Animator>();
  EXPECT_FALSE(anim->GetBool("Move"));
  EXPECT_EQ(anim->GetFloat("Move Type"), 0.0f);
  EXPECT_FALSE(anim->HasParameter("Move"));

  // Both names are written twice with different values, and the last write wins: "Move" ends false
  // and "Move Type" ends at 4. "Eat" is set to false, which still makes an entry although it reads
  // the same as an unset name.
  anim->SetBool("Move", true);
  anim->SetFloat("Move Type", 3.0f);
  anim->SetBool("Eat", false);
  anim->SetBool("Move", false);
  anim->SetFloat("Move Type", 4.0f);
  EXPECT_FALSE(anim->GetBool("Move"));
  EXPECT_EQ(anim->GetFloat("Move Type"), 4.0f);
  EXPECT_FALSE(anim->GetBool("move")) << "names are case-sensitive";

  auto params = anim->Parameters();
  // Five writes to three names leave three entries, in the order in which the names were first
  // set. The size is asserted before the indexed reads below.
  ASSERT_EQ(params.size(), 3u) << "setting again does not add a second entry";
  EXPECT_EQ(params[0].name, "Move");
  EXPECT_EQ(params[1].name, "Move Type");
  EXPECT_EQ(params[1].type, AnimatorParameterType::Float);
  EXPECT_EQ(params[2].name, "Eat");
}

TEST(Animator, ANameKeepsItsFirstTypeAndAMismatchIsReported) {
  CaptureSink log;
  Scene scene;
  auto* anim = scene.CreateObject("Player")->AddComponent<Animator>();
  anim->SetFloat("Move Type", 2.0f);
  // The name is already a float, so this write is dropped with a warning: the float keeps 2, and
  // reading the name as a bool gives false instead of converting 2 to true.
  anim->SetBool("Move Type", true);
  EXPECT_EQ(anim->GetFloat("Move Type"), 2.0f);
  EXPECT_FALSE(anim->GetBool("Move Type"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning,
                           "animation: 'Move Type' on 'Player' is a float parameter, not a bool"));
}

TEST(Animator, SceneFilesSetTheControllerAndStartingValues) {
  // Registration has to come before the load, because the scene text names its component by the
  // string "Animator".
  RegisterEngineComponents();
  Scene scene;
  auto result = SceneFile::LoadText(scene, R"({"objects": [{"name": "Cleaner", "components": [
      {"type": "Animator", "controller": "Robot",
       "parameters": [{"name": "Move", "type": "Bool", "boolValue": true},
                      {"name": "Move Type", "type": "Float", "floatValue": 1.5}]}]}]})",
                                    "cleaner.json");
  // Stops here with the loader's message if the text did not load, before roots is indexed.
  ASSERT_TRUE(result.ok) << result.error;
  auto* anim = result.roots.at(0)->GetComponent<Animator>();
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->controller, "Robot");
  EXPECT_TRUE(anim->GetBool("Move"));
  EXPECT_EQ(anim->GetFloat("Move Type"), 1.5f);
}

}  // namespace
}  // namespace sweetshop
