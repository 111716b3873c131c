#pragma once
// UIManager: the game's screen interface. It keeps the money label current, opens and closes
// the upgrade panel (the player stands still while it is open), switches its three tabs
// (staff, machines, items; the tab shown has its button in `selectedTabColor`, the others in
// `tabColor`) and carries the panel's rows.
//
// A row (StateUpInfo) belongs to one station, or to the player's own levels when it has no
// station. Each has a speed step and a capacity step: the paid button buys the next step at
// its price from the station's speedLevel / capacityLevel list; when that price is 0 or less
// the advert button shows instead and grants the step free. A step at the end of its list
// shows "MAX" and neither button. A station not bought yet (level 0) is covered by the row's
// lock panel, shows no level, price or button under it and refuses every step, paid or free. A row
// without a station raises the player's movement-speed or carrying-capacity level by one, free,
// from either button; the new level applies at once. A row may leave out one of its steps (no
// widgets given): shelves have capacity steps only.
//
// The away-earnings row (`offlineUpInfo`) raises the offline-earnings level of the level
// being played (its offlineMoneyLevel, kept in the save file and written there with the
// price in one write), which raises both
// the money earned per minute away and its cap; `offlineLevel` prices its steps like a
// station's list. It shows the rate and cap of the level reached. A level number that keeps
// no offline earnings covers the row.
//
// Payments saturate at the 32-bit money range and are taken only when the player has at
// least the price. Every row is refreshed (InitializeLevelUp) when the panel opens, after
// every step bought here, after every station bought on a pad and 0.05 s after start, with
// the money label; the money label also after every money change. The money label stays in
// sight over the open panel.
//
// Handlers are bound in the creation step; a row's buttons act on the row's `stageNode` as it
// is at the moment of the click.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "stations/StageNode.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace sweetshop {

class Button;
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

// The away-earnings row: one step at a time raises the offline-earnings level.
struct OfflineUpInfo {
  Ref<GameObject> lockPanel;  // covers the row when the level keeps no offline earnings
  Ref<Button> upBtn;          // buys the next step for money
  Ref<Button> adsBtn;         // takes a step priced 0 or less through the advert button
  Ref<Text> level;            // "Lv.<n>"
  Ref<Text> earnings;         // "<rate>/min, max <cap>" at the level reached
  Ref<Text> needMoney;        // price of the next step, or "MAX"

  template <typename V>
  void Describe(V& v) {
    v("lockPanel", lockPanel);
    v("upBtn", upBtn);
    v("adsBtn", adsBtn);
    v("level", level);
    v("earnings", earnings);
    v("needMoney", needMoney);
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
  OfflineUpInfo offlineUpInfo;                    // scene-set; absent widgets: no away-earnings row
  std::vector<StateLevel> offlineLevel;           // scene-set: prices of the away-earnings steps
  glm::vec4 tabColor{0.45f, 0.33f, 0.27f, 1.0f};  // scene-set: tabs not shown
  glm::vec4 selectedTabColor{0.96f, 0.35f, 0.04f, 1.0f};  // scene-set: the tab shown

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
    v("offlineUpInfo", offlineUpInfo);
    v("offlineLevel", offlineLevel);
    v("tabColor", tabColor);
    v("selectedTabColor", selectedTabColor);
  }

  static constexpr float kFirstMoneyDelay = 0.05f;  // by then the game manager has loaded
  static constexpr std::string_view kMaxText = "MAX";

  void Awake() override;
  void Start() override;

  // Writes playerMoney into the money label, in plain decimal.
  void ChangeMoney();
  void DebugAddMoney();
  // Hides the three tabs, then shows `panel` and marks its tab button.
  void SetPanelActive(GameObject* panel);
  // Opens (the player stops; rows and money refreshed) or closes (the player may move again)
  // the upgrade panel.
  void SetMainLevelUpPanel(bool isOpen);
  // Refreshes every row from its station's levels, and the away-earnings row.
  void InitializeLevelUp();
  void UsedMoneySpeedLevelUp(StageNode* stage);
  void UsedMoneyCapticalLevelUp(StageNode* stage);
  void AdsSpeedLevelUp(StageNode* stage);
  void AdsCapticalLevelUp(StageNode* stage);
  // The away-earnings row's buttons.
  void UsedMoneyOffLineLevelUp();
  void AdsOffLineLevelUp();

 private:
  enum class Step : std::uint8_t { Speed, Capacity };
  void BindRow(std::size_t row);
  void LevelUp(StageNode* stage, Step step, bool paid);
  void RaisePlayerLevel(Step step);
  void RefreshStep(const StateUpInfo& row, const StageNode& node, Step step);
  void RefreshOffLine();
  void OffLineLevelUp(bool paid);
  void MarkTabs();
  // Takes `price` from the player when it has that much; false (nothing taken) otherwise.
  bool Pay(std::int32_t price);
};

}  // namespace sweetshop
