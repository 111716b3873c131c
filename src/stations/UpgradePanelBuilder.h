#pragma once
// Builds the game's screen interface in code: the money label, the button that opens the
// upgrade panel, and the panel with its three tabs and one row per station (or one for the
// player's own levels), all as platform widgets with a UIManager wired to them. Level
// bootstraps and tests use it; a scene file may describe the same tree instead.
//
// Object names are stable, so the autopilot and tests can find every control by path:
//   UI                                    (UIManager)
//   UI/MoneyLabel/Text                    moneyTxt (after the panel: drawn over it)
//   UI/OpenButton                         opend
//   UI/UpgradePanel                       mainPanel (hidden at first)
//   UI/UpgradePanel/CloseButton           closed
//   UI/UpgradePanel/StaffTab, MachineTab, ItemTab          the tab buttons
//   UI/UpgradePanel/StaffPanel, MachinePanel, ItemPanel    the tabs (StaffPanel shown)
//   UI/UpgradePanel/<Tab>Panel/Row_<name>/                 one row:
//       Title, SpeedLevel, SpeedNeedMoney, SpeedUpBtn, SpeedAdsBtn,
//       CapticalLevel, CapticalNeedMoney, CapticalUpBtn, CapticalAdsBtn, LockPanel
//   the away-earnings row (UpgradeRowSpec::offline):
//       Title, Level, Earnings, NeedMoney, UpBtn, AdsBtn, LockPanel
// Rows of a tab fill a first column of eight, then a second. The lock cover spans a row's
// controls, not its title.
//
// Until the first refresh (0.05 s after start, or when the panel opens) rows show "Lv.0",
// no price, the paid buttons and no lock cover.

#include "engine/core/GameObject.h"

#include <span>
#include <string>

namespace sweetshop {

class Scene;
class StageNode;
class UIManager;

enum class UpgradeTab : int { Staff = 0, Machine = 1, Item = 2 };

struct UpgradeRowSpec {
  std::string name;          // the row object is "Row_<name>"
  std::string title;         // shown at the row's left
  Ref<StageNode> stageNode;  // none: the player's own levels
  UpgradeTab tab = UpgradeTab::Machine;
  bool offline = false;  // the away-earnings row (stageNode unused); at most one
};

// Creates the tree under a new top-level object "UI" and returns its UIManager (already
// created: its handlers are bound).
UIManager* BuildUpgradeUI(Scene& scene, std::span<const UpgradeRowSpec> rows);

}  // namespace sweetshop
