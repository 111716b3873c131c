#pragma once
// UIManager: the game's screen interface. It keeps the money label current, opens and closes
// the upgrade panel (the player stands still while it is open), switches its three tabs
// (staff, machines, items) and carries the panel's rows.
//
// A row (StateUpInfo) belongs to one station, or to the player's own levels when it has no
// station. Each has a speed step and a capacity step: the paid button buys the next step at
// its price from the station's speedLevel / capacityLevel list; when that price is 0 or less
// the advert button shows instead and grants the step free. A step at the end of its list
// shows "MAX" and neither button. A row without a station raises the player's movement-speed
// or carrying-capacity level by one, free, from either button; the new level applies at once.
//
// Payments saturate at the 32-bit money range and are taken only when the player has at
// least the price. Rows are refreshed after every upgrade made here (InitializeLevelUp); the
// money label 0.05 s after start and after every money change.
//
// Handlers are bound in the creation step; a row's buttons act on the row's `stageNode` as it
// is at the moment of the click.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace sweetshop {

class Button;
class StageNode;
class Text;

struct StateUpInfo {
  Ref<GameObject> lockPanel;  // covers the row while its station is not bought
  Ref<Button> speedUpBtn;
  Ref<Button> capticalUpBtn;
  Ref<Button> speedAdsBtn;
  Ref<Button> capticalAdsBtn;
  Ref<Text> speedLevel;  // "Lv.<n>"
  Ref<Text> capticalLevel;
  Ref<Text> speedNeedMoney;  // price of the next step, or "MAX"
  Ref<Text> capticalNeedMoney;
  Ref<StageNode> stageNode;  // none: the player's own levels

  template <typename V>
  void Describe(V& v) {
    v("lockPanel", lockPanel);
    v("speedUpBtn", speedUpBtn);
    v("capticalUpBtn", capticalUpBtn);
    v("speedAdsBtn", speedAdsBtn);
    v("capticalAdsBtn", capticalAdsBtn);
    v("speedLevel", speedLevel);
    v("capticalLevel", capticalLevel);
    v("speedNeedMoney", speedNeedMoney);
    v("capticalNeedMoney", capticalNeedMoney);
    v("stageNode", stageNode);
  }
};

class UIManager : public Component {
 public:
  static inline Ref<UIManager> instance;

  Ref<GameObject> mainPanel;
  Ref<GameObject> staffPanel;
  Ref<GameObject> machinePanel;
  Ref<GameObject> itemPanel;
  std::vector<StateUpInfo> stateUpInfos;
  std::int32_t speedMoney = 0;     // price of the speed step of the row being refreshed
  std::int32_t capticalMoney = 0;  // price of the capacity step of the row being refreshed
  Ref<Button> closed;
  Ref<Button> opend;
  Ref<Button> staffBtn;
  Ref<Button> machineBtn;
  Ref<Button> itemBtn;
  Ref<Text> moneyTxt;

  template <typename V>
  void Describe(V& v) {
    v("mainPanel", mainPanel);
    v("staffPanel", staffPanel);
    v("machinePanel", machinePanel);
    v("itemPanel", itemPanel);
    v("stateUpInfos", stateUpInfos);
    v("closed", closed);
    v("opend", opend);
    v("staffBtn", staffBtn);
    v("machineBtn", machineBtn);
    v("itemBtn", itemBtn);
    v("moneyTxt", moneyTxt);
  }

  static constexpr float kFirstMoneyDelay = 0.05f;  // by then the game manager has loaded
  static constexpr std::string_view kMaxText = "MAX";

  void Awake() override;
  void Start() override;

  // Writes playerMoney into the money label, in plain decimal.
  void ChangeMoney();
  void DebugAddMoney();
  // Hides the three tabs, then shows `panel`.
  void SetPanelActive(GameObject* panel);
  // Opens (the player stops) or closes (the player may move again) the upgrade panel.
  void SetMainLevelUpPanel(bool isOpen);
  // Refreshes every row from its station's levels.
  void InitializeLevelUp();
  void UsedMoneySpeedLevelUp(StageNode* stage);
  void UsedMoneyCapticalLevelUp(StageNode* stage);
  void AdsSpeedLevelUp(StageNode* stage);
  void AdsCapticalLevelUp(StageNode* stage);

 private:
  enum class Step : std::uint8_t { Speed, Capacity };
  void BindRow(std::size_t row);
  void LevelUp(StageNode* stage, Step step, bool paid);
  void RaisePlayerLevel(Step step);
  void RefreshStep(const StateUpInfo& row, const StageNode& node, Step step);
};

}  // namespace sweetshop
