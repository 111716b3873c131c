#pragma once
// StageManager: answers questions about the shop's stations as a whole, keeps the list of
// usable dining tables and makes the periodic advert offer.
//
// - Pads: a node's unlock pad may show once a node of its `preType` is bought
//   (IsShowArea); upgrade pads show only once the first counter is bought (IsUnlockCounter)
//   and the node's own `upgradePreType` is bought (IsUnlockStage).
//   After each purchase RefreshStageArea() lets every node re-decide and rebuilds the tables.
// - Chairs: GetChair() fills a table that already has customers before opening another, and
//   picks uniformly among the available empty ones otherwise.
// - Advert offer: while `canShowAreaAds` is set, every `maxAdsTime` seconds of game time the
//   two most expensive pads on which nothing has been paid (of nodes with two or more levels)
//   switch to advert mode, the dearer at once and the other 0.05 s later. Each returns to
//   money mode by itself after 30 s without the player.
//
// `instance` is set in the creation step; it reads empty once the component is destroyed.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "framework/GameTypes.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class Scene;

class Area;
class StageNode;
class TableController;

class StageManager : public Component {
 public:
  static inline Ref<StageManager> instance;

  Ref<GameObject> moneyTemplate;             // scene-set: the note the pads send from the player
  std::vector<Ref<TableController>> tables;  // active tables, rebuilt by UpdateTableList
  float maxAdsTime = 240.0f;                 // seconds between two offers; scene-set
  float adsTimer = 0.0f;                     // seconds since the last offer
  bool canShowAreaAds = false;               // scene-set

  template <typename V>
  void Describe(V& v) {
    v("moneyTemplate", moneyTemplate);
    v("maxAdsTime", maxAdsTime);
    v("canShowAreaAds", canShowAreaAds);
  }

  // Seconds between the two pads of one offer switching to advert mode.
  static constexpr float kOfferStagger = 0.05f;

  void Awake() override;
  void Start() override;
  void Update() override;

  // True once some active node of thisNode.preType is bought; true for a node that is its own
  // prerequisite.
  bool IsShowArea(const StageNode& thisNode) const;
  // isUnlock of the first active Counter_01 node; false when there is none.
  bool IsUnlockCounter() const;
  // isUnlock of the first active node of `type`; false when there is none.
  bool IsUnlockStage(StageType type) const;
  // RefreshArea() on every active node, then UpdateTableList(); tells the run's figures when no
  // station is left to buy.
  void RefreshStageArea();
  // The stations of `scene` still to buy: nodes (active or not) at level 0 whose first level
  // has a price other than -1 (a step sold by no pad). In the scene's enumeration order.
  static std::vector<StageType> StationsLeft(const Scene& scene);
  // Every TableController on an active object, in the scene's creation order.
  void UpdateTableList();
  // The next chair for a customer that has paid, or nullptr: no table is available.
  GameObject* GetChair();

  // Puts up to two pads into advert mode (see above).
  void FindAndSetAdsUnlockArea();
  Routine ChangeAreaAdsAnim(Ref<Area> area, Ref<Area> areaNext);
  Routine ChangeAreaAdsAnim(Ref<Area> area);
  Routine AdsAreaAnim(Ref<Area> area);
};

}  // namespace sweetshop
