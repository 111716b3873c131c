#pragma once
// StageNode: one purchasable, upgradable station of the shop (a counter, a table, a machine,
// a cabinet, a worker, the cleaner, a trash box).
//
// Levels. 0 is not bought; each purchase raises `currentLevel` by one and activates that
// level's scene object (nodeLevels[i].posStage belongs to level i + 1). `currentMoney` is the
// price of the next level: nodeLevels[currentLevel].needMoney, -1 for a step sold by advert
// only (any negative price), 0 once the highest level is bought. `spentMoney` is what has been
// paid into it so far; the pads pay into it and the save file keeps it.
//
// Pads. The unlock pad (`area`) shows while the node is at level 0 and a node of type
// `preType` is bought (or `preType` is the node's own type). The upgrade pad (`upgradeArea`)
// shows while 1 <= currentLevel < maxLevel, the node has two or more levels, and the first
// counter (Counter_01) is bought. The stage manager decides both questions.
//
// Call order. The game manager calls Init(0,0,0,0) on every node, then Init with the saved
// levels, then RefreshArea() on every node once all of them know their levels. After a
// purchase AreaUnlock() makes every node refresh through the stage manager, and the upgrade
// panel refresh its rows.
//
// Speed and capacity levels are raised only by the upgrade panel, which checks the bounds;
// `speedLevel` / `capacityLevel` price those steps (entry i: level i to i + 1).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/GameTypes.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class Area;
class INodeBase;

// The step from level i to i + 1 (entry i of StageNode::nodeLevels).
struct NodeLevel {
  std::uint32_t level = 0;     // a label for the designer
  std::int32_t needMoney = 0;  // price; negative: sold by advert only
  Ref<GameObject> posStage;    // what appears at level i + 1; inactive until then

  template <typename V>
  void Describe(V& v) {
    v("level", level);
    v("needMoney", needMoney);
    v("posStage", posStage);
  }
};

// The price of one speed or capacity step (upgrade panel).
struct StateLevel {
  std::uint32_t level = 0;     // a label for the designer
  std::int32_t needMoney = 0;  // price; 0 or less: the panel offers the advert button

  template <typename V>
  void Describe(V& v) {
    v("level", level);
    v("needMoney", needMoney);
  }
};

class StageNode : public Component {
 public:
  StageType stageType = StageType::Counter_01;  // scene-set; unique within a level
  StageType preType = StageType::Counter_01;    // scene-set; == stageType: no prerequisite
  // Scene-set: the upgrade pad shows only once a node of this type is bought too, so that a
  // step that earns nothing by itself (a cashier) is not offered before the shop earns.
  StageType upgradePreType = StageType::Counter_01;
  std::int32_t currentSpeedLevel = 0;
  std::int32_t currentCapacityLevel = 0;
  std::int32_t currentLevel = 0;
  std::int32_t spentMoney = 0;
  std::vector<NodeLevel> nodeLevels;      // scene-set
  std::vector<StateLevel> speedLevel;     // scene-set
  std::vector<StateLevel> capacityLevel;  // scene-set
  std::int32_t maxLevel = 0;              // set by Init: nodeLevels.size()
  std::int32_t maxSpeedLevel = 0;         // set by Init: speedLevel.size()
  std::int32_t maxCapticalLevel = 0;      // set by Init: capacityLevel.size()
  Ref<GameObject> area;                   // the unlock pad (carries an Area)
  Ref<GameObject> upgradeArea;            // the upgrade pad, or none for one level
  bool isShowArea = false;
  bool isUnlock = false;
  std::int32_t currentMoney = 0;
  Ref<Component> childComponent;  // the station's INodeBase, set by Set()

  template <typename V>
  void Describe(V& v) {
    v("stageType", stageType);
    v("preType", preType);
    v("currentSpeedLevel", currentSpeedLevel);
    v("currentCapacityLevel", currentCapacityLevel);
    v("currentLevel", currentLevel);
    v("spentMoney", spentMoney);
    v("nodeLevels", nodeLevels);
    v("speedLevel", speedLevel);
    v("capacityLevel", capacityLevel);
    v("area", area);
    v("upgradeArea", upgradeArea);
    v("upgradePreType", upgradePreType);
  }

  // Resets the node to the given levels and money already paid, and decides its pads. Negative
  // levels or money (a hand-edited save) are logged and read as 0.
  void Init(std::int32_t level, std::int32_t speedLevel, std::int32_t capacityLevel,
            std::int32_t money);
  // Activates the scene objects of levels 1 to currentLevel.
  void UnlockStage();
  // One level up: the price has been paid (or the advert pad used).
  void AreaUnlock();
  // One speed / capacity level up; tells the component and saves. Bounds are the caller's.
  void SpeedLevelUp();
  void CapticalLevelUp();
  // Re-decides which pads show, from the levels the nodes hold now.
  void RefreshArea();
  // Attaches the station's working component (which must also be a Component) and tells it
  // the level, the capacity level and the speed level, in that order. nullptr detaches.
  void Set(INodeBase* nodeBase);

  // The attached component, or nullptr when none is attached or it has been destroyed.
  INodeBase* child() const;
  // Price of the next step (nodeLevels[currentLevel].needMoney), -1 for an advert-only step,
  // 0 when there is no next step. What Init and AreaUnlock store in currentMoney.
  std::int32_t NextLevelPrice() const;
  // True when a next level exists and its price is negative.
  bool NextLevelIsAdvertOnly() const;

 private:
  static Area* PadOf(const Ref<GameObject>& pad);
  static void ShowPad(const Ref<GameObject>& pad, bool visible);
  bool UpgradePadWanted() const;
};

}  // namespace sweetshop
