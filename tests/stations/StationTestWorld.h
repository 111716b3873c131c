/*
 * Gives the station tests a scene and the means to fill it. A test describes a node with a
 * NodeSpec, AddNode turns that into objects and components, and the NodeParts it returns lets the
 * test look at each piece directly. Objects are built inactive where a component needs its fields
 * set before it wakes or where the game itself decides when they appear. The scene owns what is
 * built, so the pointers handed out are good for as long as the scene and the object live.
 */
#pragma once
// Small shops built in code: a game manager, a stage manager and station nodes with their
// level objects and pads, in a private data directory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Widgets.h"
#include "framework/GameTypes.h"
#include "player/Joystick.h"
#include "state/GameManager.h"
#include "stations/Area.h"
#include "stations/INodeBase.h"
#include "stations/StageManager.h"
#include "stations/StageNode.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

namespace sweetshop::test {

struct PadParts {
  GameObject* object = nullptr;
  Area* area = nullptr;
  Text* label = nullptr;
  GameObject* moneyVisual = nullptr;
  GameObject* advertVisual = nullptr;
  // Reads the pad's own active flag and ignores its parents. A pad that was never built counts as
  // hidden, so tests need no null check first.
  bool shown() const { return object != nullptr && object->activeSelf(); }
};

struct NodeParts {
  GameObject* object = nullptr;
  StageNode* node = nullptr;
  std::vector<GameObject*> levels;  // posStage of each level, inactive until bought
  PadParts unlock;
  PadParts upgrade;  // object null for a node without an upgrade pad
};

struct NodeSpec {
  NodeSpec() = default;
  // Lets a test write a node as {type, prerequisite, {prices}}. Declaring it removes the implicit
  // default constructor, which is why that one is spelled out above.
  NodeSpec(StageType t, StageType p, std::vector<std::int32_t> levelPrices)
      : type(t), pre(p), prices(std::move(levelPrices)) {}

  StageType type = StageType::Counter_01;
  StageType pre = StageType::Counter_01;
  // The number of prices is the number of levels; with a single one the node gets no upgrade pad.
  std::vector<std::int32_t> prices{100};
  std::vector<std::int32_t> speedPrices;
  std::vector<std::int32_t> capacityPrices;
  bool advertVisual = true;
};

// Tells every level change to a journal; attaches itself to the node above it when created.
class RecordingStation : public Component, public INodeBase {
 public:
  // Not owned; null switches the recording off.
  std::vector<std::string>* journal = nullptr;
  // AddNode puts this on inactive level objects, so it runs when a level first becomes active. By
  // then the journal is set and no call made by Set is lost.
  void Awake() override {
    if (auto* node = GetComponentInParent<StageNode>()) node->Set(this);
  }
  void LevelUp(int i) override { Note("LevelUp", i); }
  void CapticalLevelUp(int i) override { Note("CapticalLevelUp", i); }
  void SpeedLevelUp(int i) override { Note("SpeedLevelUp", i); }

 private:
  void Note(const char* what, int i) {
    if (journal) journal->push_back(std::string(what) + " " + std::to_string(i));
  }
};

class StationWorld : public DataDirTest {
 protected:
  void TearDown() override {
    // The joystick direction is static and would otherwise carry over into the next test.
    Joystick::direction = {0.0f, 0.0f};
    DataDirTest::TearDown();
  }

  GameManager* AddGameManager(std::int32_t level = 1) {
    // Created inactive so that currentLevel is in place before the game manager wakes and uses it.
    GameObject* object = scene_.CreateObject("GameManager", nullptr, false);
    game_ = object->AddComponent<GameManager>();
    game_->currentLevel = level;
    object->SetActive(true);
    return game_;
  }

  StageManager* AddStageManager() {
    GameObject* object = scene_.CreateObject("StageManager");
    stage_ = object->AddComponent<StageManager>();
    GameObject* note = scene_.CreateTemplate("MoneyNote");
    stage_->moneyTemplate = note;
    return stage_;
  }

  PadParts MakePad(GameObject& parent, const std::string& name, StageNode* node,
                   bool advertVisual) {
    PadParts pad;
    // The pad stays hidden until the node's refresh shows it, and Area gets its references before
    // it wakes.
    pad.object = scene_.CreateObject(name, &parent.transform(), false);
    pad.area = pad.object->AddComponent<Area>();
    pad.area->stageNode = node;
    pad.moneyVisual = scene_.CreateObject("Money", &pad.object->transform());
    // The label hangs below the money visual, so hiding that for an advert hides the price with
    // it.
    pad.label = scene_.CreateObject("Label", &pad.moneyVisual->transform())->AddComponent<Text>();
    pad.area->moneyText = pad.label;
    pad.area->moneyUnlock = pad.moneyVisual;
    if (advertVisual) {
      pad.advertVisual = scene_.CreateObject("Ads", &pad.object->transform(), false);
      pad.area->adsUnlock = pad.advertVisual;
    }
    return pad;
  }

  // Builds the node, its level objects and its pads, but leaves Init and RefreshArea to the test
  // or the game manager. Pass a journal to put a recording station on every level object.
  NodeParts AddNode(const NodeSpec& spec, std::vector<std::string>* journal = nullptr) {
    NodeParts parts;
    parts.object = scene_.CreateObject("Node_" + EnumName(spec.type));
    parts.node = parts.object->AddComponent<StageNode>();
    StageNode& node = *parts.node;
    node.stageType = spec.type;
    node.preType = spec.pre;
    for (std::size_t i = 0; i < spec.prices.size(); ++i) {
      GameObject* level =
          scene_.CreateObject("Level" + std::to_string(i + 1), &parts.object->transform(), false);
      if (journal) level->AddComponent<RecordingStation>()->journal = journal;
      parts.levels.push_back(level);
      // Level numbers start at 1 while the list starts at 0: the first price belongs to level 1
      // and the object "Level1".
      node.nodeLevels.push_back(
          NodeLevel{static_cast<std::uint32_t>(i + 1), spec.prices[i], level});
    }
    for (std::int32_t price : spec.speedPrices) node.speedLevel.push_back(StateLevel{0, price});
    for (std::int32_t price : spec.capacityPrices)
      node.capacityLevel.push_back(StateLevel{0, price});
    parts.unlock = MakePad(*parts.object, "UnlockPad", parts.node, spec.advertVisual);
    node.area = parts.unlock.object;
    // The unlock pad sells level 1 and the upgrade pad the levels after it, so a second pad needs
    // at least two prices.
    if (spec.prices.size() >= 2) {
      parts.upgrade = MakePad(*parts.object, "UpgradePad", parts.node, spec.advertVisual);
      node.upgradeArea = parts.upgrade.object;
    }
    return parts;
  }

  // The player: tagged "Player", with a collider the pads' trigger hooks are given.
  Collider* AddPlayer() {
    GameObject* object = scene_.CreateObject("Player");
    object->SetTag("Player");
    player_ = object->AddComponent<Collider>();
    return player_;
  }

  // Ten frames at the default length make about 0.17 s of game time.
  void Tick(int frames = 1, float frameSeconds = 1.0f / 60.0f) {
    TickFrames(scene_, frames, frameSeconds);
  }

  // The player walks onto the pad and stops on it: enter, then a physics step at rest.
  void StandOn(Area& pad) {
    // A zero direction means the player is standing still. AddPlayer must have been called before,
    // as player_ is dereferenced below.
    Joystick::direction = {0.0f, 0.0f};
    pad.OnTriggerEnter(*player_);
    pad.OnTriggerStay(*player_);
  }

  Scene scene_;
  // These stay null until the matching Add call has run.
  GameManager* game_ = nullptr;
  StageManager* stage_ = nullptr;
  Collider* player_ = nullptr;
};

}  // namespace sweetshop::test
