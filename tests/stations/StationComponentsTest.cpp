/*
 * Loads a shop from JSON text and checks that component types, plain fields and references given
 * as object paths arrive in the scene, and that a badly typed field is reported. The component
 * types are registered before the load, which finds them by the names in the text; a few frames
 * then let the nodes start and show their pads.
 */
#include "stations/StationComponents.h"

#include <gtest/gtest.h>

#include "engine/EngineComponents.h"
#include "engine/core/SceneFile.h"
#include "state/StateComponents.h"
#include "stations/StationTestWorld.h"

namespace sweetshop {
namespace {

// A counter and a machine that needs it, written as a level file would.
constexpr const char* kShop = R"({"objects": [
  {"name": "GameManager", "components": [{"type": "GameManager", "currentLevel": 1}]},
  {"name": "StageManager", "components": [{"type": "StageManager", "maxAdsTime": 120, "canShowAreaAds": true}]},
  {"name": "Counter", "components": [{"type": "StageNode", "stageType": "Counter_01", "preType": "Counter_01",
      "nodeLevels": [{"level": 1, "needMoney": 30, "posStage": "Counter/Level1"}],
      "area": "Counter/UnlockPad"}],
   "children": [
     {"name": "Level1", "active": false},
     {"name": "UnlockPad", "active": false,
      "components": [{"type": "Area", "stageNode": "Counter", "moneyText": "Counter/UnlockPad/Label",
                      "moneyUnlock": "Counter/UnlockPad/Label", "adsUnlock": null}],
      "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]},
  {"name": "Machine", "components": [{"type": "StageNode", "stageType": 7, "preType": "Counter_01",
      "nodeLevels": [{"needMoney": 80, "posStage": "Machine/Level1"}, {"needMoney": -1, "posStage": null}],
      "speedLevel": [{"needMoney": 10}], "capacityLevel": [],
      "area": "Machine/UnlockPad", "upgradeArea": null}],
   "children": [
     {"name": "Level1", "active": false},
     {"name": "UnlockPad", "active": false, "components": [{"type": "Area", "stageNode": "Machine"}]}]}
]})";

using StationComponents_FromAFile = test::DataDirTest;

TEST_F(StationComponents_FromAFile, ALevelFileNamesEveryStationClassAndItsFields) {
  // All three groups are needed: the text uses Text from the engine, GameManager from the state
  // classes and the station classes themselves.
  RegisterEngineComponents();
  RegisterStateComponents();
  RegisterStationComponents();
  Scene scene;
  const SceneLoadResult result = SceneFile::LoadText(scene, kShop, "shop.json");
  ASSERT_TRUE(result.ok) << result.error;
  // The pads are inactive in the text, so a visible counter pad proves that the start ran on the
  // loaded data and not just that the fields were filled.
  test::TickFrames(scene, 2);

  StageManager* stage = StageManager::instance.Get();
  ASSERT_NE(stage, nullptr);
  EXPECT_FLOAT_EQ(stage->maxAdsTime, 120.0f);
  EXPECT_TRUE(stage->canShowAreaAds);
  GameObject* counterPad = scene.Find("Counter/UnlockPad");
  ASSERT_NE(counterPad, nullptr) << "shown at start: its own prerequisite";
  EXPECT_EQ(scene.Find("Counter/UnlockPad/Label")->GetComponent<Text>()->text, "30");
  // Null here means hidden, not absent: the text does contain this pad, and Find passes over it
  // while it is inactive.
  EXPECT_EQ(scene.Find("Machine/UnlockPad"), nullptr) << "waits for the counter";
  auto* machine = scene.Find("Machine")->GetComponent<StageNode>();
  // The text gives this type as the number 7 and the counter's by name; both forms are accepted.
  EXPECT_EQ(machine->stageType, StageType::Machine1);
  // The highest levels come from the list lengths. The second entry counts although its posStage
  // is null and it gives no level number.
  EXPECT_EQ(machine->maxLevel, 2);
  EXPECT_EQ(machine->maxSpeedLevel, 1);
}

TEST_F(StationComponents_FromAFile, AWrongFieldTypeIsAClearLoadError) {
  RegisterEngineComponents();
  RegisterStationComponents();
  Scene scene;
  // The text holds an object where nodeLevels needs a list. The last argument is just a label for
  // messages, as the text is passed in directly, and the error must give both that label and the
  // field.
  const SceneLoadResult result = SceneFile::LoadText(
      scene,
      R"({"objects": [{"name": "Node", "components": [{"type": "StageNode", "nodeLevels": {}}]}]})",
      "bad.json");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("bad.json"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("nodeLevels"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace sweetshop
