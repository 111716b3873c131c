// The staff and machine classes as a level file names them: a small shop written as a scene
// file loads by the classes' registered names and field names, and a worker runs its cycle.

#include "staff/StaffComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneFile.h"
#include "staff/StaffTestWorld.h"
#include "stations/StationComponents.h"
#include "support/TempAssets.h"

#include <gtest/gtest.h>

namespace sweetshop {
namespace {

// One scene text and two tests cover loading staff and machines by name. In the text an oven makes
// Bread, a mixer turns Bread into Cake, and a worker with a hand and a sleep effect carries
// between them. Objects refer to each other by path from the root, so "Oven/P0" means a child of
// the machine while "Nodes/Oven" is its StageNode. The first test looks the class names up in the
// registry; the second loads the text and ticks until bread has reached the mixer.
constexpr const char* kShop = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0],
   "components": [{"type": "Collider", "size": [24, 1, 24], "navigation": 1}]},
  {"name": "StaffManager", "components": [{"type": "StaffManager"}]},
  {"name": "Nodes", "children": [
    {"name": "Oven", "components": [{"type": "StageNode", "stageType": "Machine1", "preType": "Machine1", "currentLevel": 1}]},
    {"name": "Mixer", "components": [{"type": "StageNode", "stageType": "MixMachine1", "preType": "MixMachine1", "currentLevel": 1}]},
    {"name": "Staff", "components": [{"type": "StageNode", "stageType": "Staff1", "preType": "Staff1", "currentLevel": 1}]}
  ]},
  {"name": "Oven", "position": [-6, 0, 0],
   "components": [
     {"type": "Collider", "isTrigger": true, "center": [0, 1, 0], "size": [3, 2, 3]},
     {"type": "CreatMachineNoGravity", "itemType": "Bread", "creatPos": ["Oven/P0", "Oven/P1", "Oven/P2"],
      "produceItem": {"prefab": "Bread"}, "maxNum": 3, "maxNumUp": 1, "speed": 0.2, "speedUp": 0,
      "stageNode": "Nodes/Oven", "aiTargetTransform": "Oven/Target"}],
   "children": [
     {"name": "P0", "position": [1.2, 0.5, 1.2]}, {"name": "P1", "position": [1.2, 0.95, 1.2]},
     {"name": "P2", "position": [1.2, 1.4, 1.2]},
     {"name": "Target", "components": [{"type": "AITargetTransform",
       "aITargetTransformInfo": {"type": "Bread", "nextTargetList": ["Mixer/Input"]}}]}]},
  {"name": "Mixer", "position": [7, 0, 0],
   "components": [
     {"type": "Collider", "isTrigger": true, "center": [0, 1, 0], "size": [3, 2, 3]},
     {"type": "MixedMachine", "product": {"prefab": "Cake"}, "productType": "Cake",
      "productPos": "Mixer/ProductPos", "rawsInfos": [{"type": "Bread", "creatPos": "Mixer/Raw0"}],
      "stageNode": "Nodes/Mixer", "speed": 100, "speedIncrease": 0, "maxCount": 5,
      "maxCountLevelIncrease": 2, "aiTargetTransform": "Mixer/Output"}],
   "children": [
     {"name": "Input"}, {"name": "Raw0", "position": [-1, 0.5, 1]},
     {"name": "ProductPos", "position": [1, 0.5, -1]},
     {"name": "Output", "position": [0, 0, -6],
      "components": [{"type": "Collider", "isTrigger": true, "center": [0, 1, 0], "size": [3, 2, 3]},
                     {"type": "MixedTrigger", "produceMachine": "Mixer"},
                     {"type": "AITargetTransform", "aITargetTransformInfo": {"type": "Cake"}}]}]},
  {"name": "Worker", "tag": "Worker", "position": [0, 0, 6],
   "components": [
     {"type": "Collider", "shape": "Capsule", "center": [0, 1, 0], "radius": 0.3},
     {"type": "NavMeshAgent"},
     {"type": "Animator"},
     {"type": "CarryItemCtrl", "hand": "Worker/Hand", "MaxCount": 2, "max": 2},
     {"type": "StaffController", "meshAgent": "Worker", "animator": "Worker", "sleepEffect": "Worker/Sleep",
      "speed": 4, "carryIncreas": 1, "speedIncreas": 0.5, "stageNode": "Nodes/Staff",
      "startTargetInfo": {"type": "Nothing"}}],
   "children": [{"name": "Hand", "position": [0, 1, 0.5]}, {"name": "Sleep", "active": false}]}
]})";

using StaffComponents_FromAFile = test::StaffWorld;

// CleanerController and CreatMachine do not appear in kShop, so only this lookup covers their
// names. EXPECT lets the loop go on after a miss, and the streamed name tells which class it was.
TEST_F(StaffComponents_FromAFile, EveryClassIsRegisteredUnderItsOwnName) {
  for (const char* name :
       {"AITargetTransform", "StaffManager", "StaffController", "CleanerController", "CreatMachine",
        "CreatMachineNoGravity", "MixedMachine", "MixedTrigger"})
    EXPECT_NE(ComponentRegistry::Find(name), nullptr) << name;
}

TEST_F(StaffComponents_FromAFile, AShopWrittenAsASceneFileLoadsAndAWorkerCarriesBreadToTheMixer) {
  // Registration has to come before LoadText, because the scene text names its components by their
  // registered strings.
  RegisterStationComponents();
  test::TempAssets assets;
  // The scene's "prefab" entries name Bread and Cake. Each prefab carries an ItemTypes component,
  // which gives the good the type that the machines' fields refer to.
  assets.Write(
      "prefabs/Bread.json",
      R"({"objects":[{"name":"Bread","components":[{"type":"ItemTypes","itemType":"Bread"}]}]})");
  assets.Write(
      "prefabs/Cake.json",
      R"({"objects":[{"name":"Cake","components":[{"type":"ItemTypes","itemType":"Cake"}]}]})");
  // Opened before the load, so the zero counts at the end cover both reading the scene and the
  // whole run.
  CaptureSink log;
  SceneLoadResult result = SceneFile::LoadText(scene, kShop, "shop.json");
  // The lookups below depend on a loaded scene, so a failed load stops here and prints the
  // loader's own error.
  ASSERT_TRUE(result.ok) << result.error;
  auto* oven = scene.FindObjectOfType<CreatMachineNoGravity>();
  auto* mixer = scene.FindObjectOfType<MixedMachine>();
  auto* worker = scene.FindObjectOfType<StaffController>();
  ASSERT_TRUE(oven && mixer && worker);
  EXPECT_EQ(oven->creatPos.size(), 3u);
  // The scene gives maxNum 3 and maxNumUp 1, so a value of 3 shows that no capacity step was added
  // at load.
  EXPECT_EQ(oven->currentMaxNum, 3);
  ASSERT_EQ(mixer->rawsInfos.size(), 1u);
  // No frame has run yet, so this target can only have been set while the scene was being created.
  // The oven's target is checked only after ticking.
  EXPECT_EQ(mixer->aiTargetInfo.aiTarget->name(), "Output") << "read at creation";
  // The worker's carrier holds two goods, so two breads in the input are one full load. TickUntil
  // gives a positive time only if that happens within 15 seconds.
  ASSERT_GT(TickUntil([&] { return mixer->rawsInfos[0].itemStack.size() == 2; }, 15.0f), 0.0f);
  EXPECT_TRUE(oven->aiTargetInfo.aiTarget);
  EXPECT_FALSE(worker->isBusy) << "released at the mixer";
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

}  // namespace
}  // namespace sweetshop
