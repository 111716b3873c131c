/*
 * Turns button presses into upgrades and redraws the upgrade screen. Listeners bound in Awake lead
 * to LevelUp or OffLineLevelUp, and a step that goes through ends in a full redraw by
 * InitializeLevelUp. Levels are read afresh from the stations and the game manager each time, so a
 * change made elsewhere needs only another refresh. Both purchase paths check the lock and the end
 * of the price list, then take money through Pay, then raise the level. Widgets may be absent: the
 * small helpers skip empty references.
 */
#include "stations/UIManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"
#include "framework/GameSounds.h"
#include "player/PlayerController.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "state/Money.h"
#include "state/SaveData.h"
#include "stations/StageNode.h"

namespace sweetshop {

namespace {

void SetShown(const Ref<Button>& button, bool shown) {
  // Switches the button's whole object, so its caption child goes with it. An empty reference is
  // skipped, which lets a row leave out a step.
  if (Button* b = button.Get()) b->gameObject().SetActive(shown);
}

void SetLabel(const Ref<Text>& label, std::string text) {
  if (Text* t = label.Get()) t->SetText(std::move(text));
}

std::string LevelText(std::int32_t level) {
  return "Lv." + std::to_string(level);
}

// A station not bought yet takes no step, paid or free.
bool Locked(const StageNode& node) {
  return !node.isUnlock || node.currentLevel < 1;
}

void SetTabColor(const Ref<Button>& button, const glm::vec4& color) {
  if (Button* b = button.Get()) {
    if (auto* image = b->gameObject().GetComponent<Image>()) image->color = color;
  }
}

// Binds a button to an operation of the panel; the handler checks that the panel still lives.
template <typename F>
void Bind(const Ref<Button>& button, UIManager* panel, F&& action) {
  if (Button* b = button.Get()) {
    // The listener holds a Ref, not the raw pointer, so a press after the panel is gone finds null
    // and does nothing.
    b->AddListener([self = Ref<UIManager>(panel), action = std::forward<F>(action)] {
      if (UIManager* live = self.Get()) action(*live);
    });
  }
}

}  // namespace

// Handlers are bound once, so the widget fields and stateUpInfos must be filled before this runs;
// a row appended later gets no listeners. MarkTabs colours the tab buttons from whichever tab was
// left active.
void UIManager::Awake() {
  instance = this;
  Bind(opend, this, [](UIManager& ui) { ui.SetMainLevelUpPanel(true); });
  Bind(closed, this, [](UIManager& ui) { ui.SetMainLevelUpPanel(false); });
  Bind(staffBtn, this, [](UIManager& ui) { ui.SetPanelActive(ui.staffPanel.Get()); });
  Bind(machineBtn, this, [](UIManager& ui) { ui.SetPanelActive(ui.machinePanel.Get()); });
  Bind(itemBtn, this, [](UIManager& ui) { ui.SetPanelActive(ui.itemPanel.Get()); });
  for (std::size_t row = 0; row < stateUpInfos.size(); ++row) BindRow(row);
  Bind(offlineUpInfo.upBtn, this, [](UIManager& ui) { ui.UsedMoneyOffLineLevelUp(); });
  Bind(offlineUpInfo.adsBtn, this, [](UIManager& ui) { ui.AdsOffLineLevelUp(); });
  MarkTabs();
}

void UIManager::BindRow(std::size_t row) {
  // The row's station is read at the click, so a row re-pointed later acts on its new station.
  auto onRow = [row](void (UIManager::*operation)(StageNode*)) {
    // Captures the row's index rather than its address, since the vector may reallocate; the
    // bounds check covers a list that has become shorter since binding.
    return [row, operation](UIManager& ui) {
      if (row < ui.stateUpInfos.size()) (ui.*operation)(ui.stateUpInfos[row].stageNode.Get());
    };
  };
  const StateUpInfo& info = stateUpInfos[row];
  Bind(info.speedUpBtn, this, onRow(&UIManager::UsedMoneySpeedLevelUp));
  Bind(info.speedAdsBtn, this, onRow(&UIManager::AdsSpeedLevelUp));
  Bind(info.capticalUpBtn, this, onRow(&UIManager::UsedMoneyCapticalLevelUp));
  Bind(info.capticalAdsBtn, this, onRow(&UIManager::AdsCapticalLevelUp));
}

void UIManager::Start() {
  // By then the game manager has loaded the money and every station's levels.
  Timers::After(
      kFirstMoneyDelay,
      [this] {
        ChangeMoney();
        InitializeLevelUp();
      },
      this);
}

void UIManager::ChangeMoney() {
  const GameManager* game = GameManager::instance.Get();
  SetLabel(moneyTxt, std::to_string(game != nullptr ? game->playerMoney : 0));
}

void UIManager::DebugAddMoney() {
  if (GameManager* game = GameManager::instance.Get()) game->AddMoney(1000);
  ChangeMoney();
}

void UIManager::SetPanelActive(GameObject* panel) {
  // All three go off first, so no two of them stay shown together. A null panel leaves none shown
  // and no button highlighted.
  for (const Ref<GameObject>& tab : {staffPanel, machinePanel, itemPanel}) {
    if (tab) tab->SetActive(false);
  }
  if (panel != nullptr) panel->SetActive(true);
  MarkTabs();
}

void UIManager::MarkTabs() {
  const std::pair<const Ref<GameObject>*, const Ref<Button>*> tabs[] = {
      {&staffPanel, &staffBtn}, {&machinePanel, &machineBtn}, {&itemPanel, &itemBtn}};
  for (const auto& [tab, button] : tabs) {
    // Reads the tab's own flag, not whether it is visible, so the right button is marked even
    // while the enclosing main panel is hidden.
    const GameObject* shown = tab->Get();
    SetTabColor(*button, shown != nullptr && shown->activeSelf() ? selectedTabColor : tabColor);
  }
}

void UIManager::SetMainLevelUpPanel(bool isOpen) {
  if (PlayerController* player = PlayerController::instance.Get()) player->isMove = !isOpen;
  if (isOpen) {
    // Stations bought, levels loaded or money changed since the last look show at once.
    InitializeLevelUp();
    ChangeMoney();
  }
  if (mainPanel) mainPanel->SetActive(isOpen);
}

// Draws one half of a row: step picks the list, level and widgets, and the rest is shared.
// list[level] prices the move from level to level + 1. With prices {0, 100, 250}, level 0 offers
// the advert button, level 1 the paid button at 100, and level 3 is past the end and shows MAX.
void UIManager::RefreshStep(const StateUpInfo& row, const StageNode& node, Step step) {
  const bool speed = step == Step::Speed;
  const std::vector<StateLevel>& list = speed ? node.speedLevel : node.capacityLevel;
  const std::int32_t level = speed ? node.currentSpeedLevel : node.currentCapacityLevel;
  const Ref<Button>& paidButton = speed ? row.speedUpBtn : row.capticalUpBtn;
  const Ref<Button>& advertButton = speed ? row.speedAdsBtn : row.capticalAdsBtn;
  const Ref<Text>& levelLabel = speed ? row.speedLevel : row.capticalLevel;
  const Ref<Text>& priceLabel = speed ? row.speedNeedMoney : row.capticalNeedMoney;
  // Refers to the panel's own speedMoney or capticalMoney, which each station row overwrites in
  // turn. LevelUp takes its price from the station's list, not from here.
  std::int32_t& price = speed ? speedMoney : capticalMoney;

  if (Locked(node)) {
    // Nothing under the lock cover: its text alone shows.
    price = 0;
    SetLabel(levelLabel, "");
    SetShown(paidButton, false);
    SetShown(advertButton, false);
    SetLabel(priceLabel, "");
    return;
  }
  SetLabel(levelLabel, LevelText(level));
  // A negative level is treated like the end of the list and also shows MAX; with it ruled out,
  // the cast to size_t keeps the value.
  if (level < 0 || static_cast<std::size_t>(level) >= list.size()) {
    // No further step exists.
    price = 0;
    SetShown(paidButton, false);
    SetShown(advertButton, false);
    SetLabel(priceLabel, std::string(kMaxText));
    return;
  }
  price = list[static_cast<std::size_t>(level)].needMoney;
  if (price <= 0) {
    SetShown(advertButton, true);
    SetShown(paidButton, false);
  } else {
    SetShown(advertButton, false);
    SetShown(paidButton, true);
    SetLabel(priceLabel, std::to_string(price));
  }
}

void UIManager::InitializeLevelUp() {
  const GameManager* game = GameManager::instance.Get();
  for (const StateUpInfo& row : stateUpInfos) {
    const StageNode* node = row.stageNode.Get();
    if (row.lockPanel) row.lockPanel->SetActive(node != nullptr && Locked(*node));
    if (node == nullptr) {
      // The player's own levels: the buttons stay as the scene has them.
      if (game != nullptr) {
        SetLabel(row.speedLevel, LevelText(game->playerMoveSpeedLevel));
        SetLabel(row.capticalLevel, LevelText(game->playerCapacityLevel));
      }
      continue;
    }
    RefreshStep(row, *node, Step::Speed);
    RefreshStep(row, *node, Step::Capacity);
  }
  RefreshOffLine();
}

void UIManager::RefreshOffLine() {
  const OfflineUpInfo& row = offlineUpInfo;
  if (!row.upBtn && !row.adsBtn && !row.level && !row.earnings) return;  // no such row
  GameManager* game = GameManager::instance.Get();
  const std::int32_t levelId = game != nullptr ? game->currentLevel : 0;
  // False without a game manager, so past the !kept return below game is known to be non-null and
  // is used unchecked.
  const bool kept = game != nullptr && GameManager::HasOffLineEarnings(levelId);
  if (row.lockPanel) row.lockPanel->SetActive(!kept);
  if (!kept) {
    // Nothing under the lock cover.
    SetLabel(row.level, "");
    SetLabel(row.earnings, "");
    SetLabel(row.needMoney, "");
    SetShown(row.upBtn, false);
    SetShown(row.adsBtn, false);
    return;
  }
  const std::int32_t level = game->GetOffLineMoneyLevel(levelId);
  SetLabel(row.level, LevelText(level));
  SetLabel(row.earnings, std::to_string(game->GetOffLineMoneyRatio(levelId)) + "/min, max " +
                             std::to_string(game->GetOffLineMoneyMax(levelId)));
  if (level < 0 || static_cast<std::size_t>(level) >= offlineLevel.size()) {
    SetShown(row.upBtn, false);
    SetShown(row.adsBtn, false);
    SetLabel(row.needMoney, std::string(kMaxText));
    return;
  }
  // The end of the list was handled above, so the index is valid. Exactly one of the two buttons
  // is meant to show from here on.
  const std::int32_t price = offlineLevel[static_cast<std::size_t>(level)].needMoney;
  SetShown(row.adsBtn, price <= 0);
  SetShown(row.upBtn, price > 0);
  SetLabel(row.needMoney, price > 0 ? std::to_string(price) : "");
}

// Callers clamp the price to 0 or more, since a negative one would add money. The amount counted
// as spent is the measured change in playerMoney, so it matches what was really taken: with 500
// and a price of 200, 300 remains and moneySpent grows by 200.
bool UIManager::Pay(std::int32_t price) {
  GameManager* game = GameManager::instance.Get();
  if (game == nullptr || game->playerMoney < price) return false;
  const std::int32_t before = game->playerMoney;
  game->playerMoney = SaturatingSub(game->playerMoney, price);
  GameStats::Current().moneySpent += std::int64_t{before} - game->playerMoney;
  ChangeMoney();
  return true;
}

// Shared by both away-earnings buttons; paid only decides whether Pay runs. Unlike LevelUp, it
// raises the level inside the callback given to SaveGameData.
void UIManager::OffLineLevelUp(bool paid) {
  GameManager* game = GameManager::instance.Get();
  if (game == nullptr) return;
  const std::int32_t levelId = game->currentLevel;
  if (!GameManager::HasOffLineEarnings(levelId)) return;
  const std::int32_t level = game->GetOffLineMoneyLevel(levelId);
  if (level < 0 || static_cast<std::size_t>(level) >= offlineLevel.size()) return;
  // A step priced 0 or less is the advert button's; paying for it takes nothing.
  const std::int32_t moneyBefore = game->playerMoney;
  if (paid &&
      !Pay(std::max<std::int32_t>(0, offlineLevel[static_cast<std::size_t>(level)].needMoney)))
    return;
  // The step lives in the save file only, so it is written with its price in one write: a
  // crash between two writes would give it away, and a failed write must not keep the price.
  const bool saved = game->SaveGameData([levelId](SaveData& data) {
    if (GameLevel* record = data.Level(levelId))
      record->offlineMoneyLevel = SaturatingAdd(record->offlineMoneyLevel, 1);
  });
  if (!saved) {
    // Undoes Pay. From 500 with a price of 200, the difference is 500 - 300 = 200, which comes off
    // moneySpent. This has to precede restoring the money, which would make the difference 0.
    GameStats::Current().moneySpent -= std::int64_t{moneyBefore} - game->playerMoney;
    game->playerMoney = moneyBefore;
    ChangeMoney();
  } else {
    GameSounds::Play(GameSounds::kUpgrade);
  }
  InitializeLevelUp();
}

void UIManager::UsedMoneyOffLineLevelUp() {
  OffLineLevelUp(true);
}
void UIManager::AdsOffLineLevelUp() {
  OffLineLevelUp(false);
}

// Has no price and no list end; the saturating add is the only limit. The reference changes the
// game manager's own field, so the new level is in place before the save and UpdatePlayerLevel.
void UIManager::RaisePlayerLevel(Step step) {
  GameManager* game = GameManager::instance.Get();
  if (game == nullptr) return;
  std::int32_t& level =
      step == Step::Speed ? game->playerMoveSpeedLevel : game->playerCapacityLevel;
  level = SaturatingAdd(level, 1);
  GameSounds::Play(GameSounds::kUpgrade);
  game->SaveGameData(Flush::ContentAndName);
  // The character runs and carries by the new level at once.
  if (PlayerController* player = PlayerController::instance.Get()) player->UpdatePlayerLevel();
  InitializeLevelUp();
}

// Common path of the four row buttons. A null stage means the player's own levels, and paid is
// ignored there. The lock and list checks repeat those of the display, because the public wrappers
// can be called without a visible button. Money is taken before the level rises, so a player who
// cannot pay leaves both untouched.
void UIManager::LevelUp(StageNode* stage, Step step, bool paid) {
  if (stage == nullptr) {
    RaisePlayerLevel(step);
    return;
  }
  if (Locked(*stage)) return;
  const bool speed = step == Step::Speed;
  const std::vector<StateLevel>& list = speed ? stage->speedLevel : stage->capacityLevel;
  const std::int32_t level = speed ? stage->currentSpeedLevel : stage->currentCapacityLevel;
  if (level < 0 || static_cast<std::size_t>(level) >= list.size()) return;

  GameManager* game = GameManager::instance.Get();
  // A step priced 0 or less is the advert button's; paying for it takes nothing.
  if (paid && !Pay(std::max<std::int32_t>(0, list[static_cast<std::size_t>(level)].needMoney)))
    return;
  if (speed) {
    stage->SpeedLevelUp();
  } else {
    stage->CapticalLevelUp();
  }
  GameSounds::Play(GameSounds::kUpgrade);
  InitializeLevelUp();
  // Comes last, once both the money and the level have changed.
  if (game != nullptr) game->SaveGameData();
}

void UIManager::UsedMoneySpeedLevelUp(StageNode* stage) {
  LevelUp(stage, Step::Speed, true);
}
void UIManager::UsedMoneyCapticalLevelUp(StageNode* stage) {
  LevelUp(stage, Step::Capacity, true);
}
void UIManager::AdsSpeedLevelUp(StageNode* stage) {
  LevelUp(stage, Step::Speed, false);
}
void UIManager::AdsCapticalLevelUp(StageNode* stage) {
  LevelUp(stage, Step::Capacity, false);
}

}  // namespace sweetshop
