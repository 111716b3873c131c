#pragma once
// MixedMachine: a mixing machine. It has one input pile per kind of raw good (`rawsInfos`);
// every production tick that finds each input holding a good and room on the output consumes
// one good of every input and stacks one `product` on the output pile. The player and staff
// workers unload raw goods into the inputs by standing in this object's trigger volume (one
// good per carrier per physics step, inputs tried in list order); products are taken at the
// output side's own volume (MixedTrigger). Releasing the Escape key gives one extra tick.
//
// Levels come from its station node (INodeBase): capacity = maxCount + maxCountLevelIncrease x
// capacity level, for every input and the output alike; interval = speed + speedIncrease x
// speed level, restarting the production clock ("Produce"). A bad interval (0 or less) is
// logged and held at kMinInterval. While the output is full, every tick offers it to the
// staff as work (AddAITarget).
//
// Creation step: attaches to `stageNode`, reads the work target from `aiTargetTransform`.
// Start: `needCount` = number of inputs. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/GameTypes.h"
#include "goods/CarryItemCtrl.h"
#include "goods/RawsInfo.h"
#include "staff/AITargetInfo.h"
#include "stations/INodeBase.h"
#include "stations/StageNode.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class Collider;

class MixedMachine : public Component, public INodeBase {
 public:
  static constexpr float kMinInterval = 0.05f;

  Ref<GameObject> product;                   // scene-set template (ItemTypes of productType)
  ItemType productType = ItemType::Nothing;  // scene-set: the product's kind (pile spacing)
  Ref<GameObject> productPos;                // scene-set: base of the output pile
  std::int32_t maxProductNum = 0;            // output capacity (set by CapticalLevelUp)
  GoodsStack productStack;                   // the output pile; top = back
  std::vector<RawsInfo> rawsInfos;           // scene-set: the inputs, in order
  std::int32_t maxRawNum = 0;                // capacity of every input (set by CapticalLevelUp)
  std::int32_t needCount = 0;                // inputs a product needs; set at start
  Ref<StageNode> stageNode;                  // scene-set
  float speed = 3.0f;                        // scene-set: seconds per product at speed level 0
  float currentSpeed = 0.0f;                 // interval in force
  float speedIncrease = 0.0f;                // scene-set: seconds per speed level
  std::int32_t maxCount = 5;                 // scene-set: capacity at capacity level 0
  std::int32_t maxCountLevelIncrease = 0;    // scene-set: capacity per capacity level
  Ref<GameObject> aiTargetTransform;         // scene-set: carries the output's work target
  AITargetInfo aiTargetInfo;                 // read at creation
  bool staffIsLeave = false;                 // an emptied worker was released; none left since

  template <typename V>
  void Describe(V& v) {
    v("product", product);
    v("productType", productType);
    v("productPos", productPos);
    v("maxProductNum", maxProductNum);
    v("rawsInfos", rawsInfos);
    v("maxRawNum", maxRawNum);
    v("stageNode", stageNode);
    v("speed", speed);
    v("speedIncrease", speedIncrease);
    v("maxCount", maxCount);
    v("maxCountLevelIncrease", maxCountLevelIncrease);
    v("aiTargetTransform", aiTargetTransform);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void LevelUp(int level) override;
  void CapticalLevelUp(int level) override;
  void SpeedLevelUp(int level) override;

  // One production attempt: CanCreat, then ProductItem.
  void Produce();
  // The recipe: false (and the output offered as work) when the output is full; false when an
  // input is empty (nothing consumed); otherwise one good of each input is destroyed, true.
  bool CanCreat();
  // Destroys the top good of input `index`.
  void UseRaw(int index);
  // One product on top of the output pile.
  GameObject* ProductItem();

  // The output side (MixedTrigger): gives the top product to `carrier` at once (IntoList).
  // False when the output is empty or the carrier full.
  bool GiveProduct(CarryItemCtrl& carrier);

 private:
  // Walks the inputs for the first one with room whose kind `carrier` holds and moves one good
  // there; true when a good moved.
  bool TakeRaw(CarryItemCtrl& carrier);
  static void PlaceOnInput(RawsInfo& input, GameObject& good);
};

}  // namespace sweetshop
