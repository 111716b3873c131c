// The autopilot at the screen's windows: the upgrade panel (open it, pick the tab, press the
// steps it chose, close it) and the offline-earnings offer (press its button). Every press is
// a tap of the pointer on the button's rectangle, as a finger's.

#include "pilot/Autopilot.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"
#include "state/GameManager.h"
#include "stations/OfflineRewardPanel.h"
#include "stations/StageNode.h"
#include "stations/UIManager.h"

#include <algorithm>
#include <limits>

namespace sweetshop {
namespace {

// Seconds a visit to a window may take.
constexpr double kPanelSeconds = 6.0;
// Paid panel steps are bought while, with what was paid for steps since the last station, they
// cost at most this share of the cheapest pad in sight: a new player spends spare change on
// upgrades but saves up for the next station.
constexpr double kUpgradeShareOfPad = 0.35;
// A button whose press changed nothing is left alone this long (seconds).
constexpr double kDeadButtonSeconds = 60.0;

bool Shown(const Ref<Button>& button) {
  const Button* b = button.Get();
  return b != nullptr && b->gameObject().activeSelf();
}

}  // namespace

bool Autopilot::Dead(const Button* button) const {
  for (const auto& [ref, until] : deadButtons_) {
    if (ref.Get() == button && until > Now()) return true;
  }
  return false;
}

bool Autopilot::TryClaim(Job& job) {
  for (const Ref<OfflineRewardPanel>& ref : view_.offers) {
    OfflineRewardPanel* offer = ref.Get();
    if (offer == nullptr || !offer->isShowing || !Shown(offer->claimButton)) continue;
    job.task = Task::Claim;
    job.station = offer;
    job.button = offer->claimButton;
    job.deadline = Now() + kPanelSeconds;
    return true;
  }
  return false;
}

bool Autopilot::ChooseUpgrade(Job& job) {
  const UIManager* ui = UIManager::instance.Get();
  GameManager* game = GameManager::instance.Get();
  if (ui == nullptr || game == nullptr || !ui->opend) return false;
  const std::int32_t money = Money();
  const std::int64_t pad = CheapestPadPrice();
  const bool padInSight = pad != std::numeric_limits<std::int64_t>::max();

  Ref<Button> bestButton;
  Ref<StageNode> bestNode;
  bool bestSpeed = false;
  bool bestOffline = false;
  std::int64_t bestPrice = std::numeric_limits<std::int64_t>::max();
  auto consider = [&](const Ref<Button>& paid, const Ref<Button>& advert, StageNode* node,
                      bool speed, std::int64_t price, bool offline = false) {
    const Ref<Button>& button = price <= 0 && Shown(advert) ? advert : paid;
    if (!Shown(button) || Dead(button.Get()) || price >= bestPrice) return;
    if (price > 0) {
      if (price > money) return;
      if (padInSight && static_cast<double>(upgradeSpent_ + price) >
                            kUpgradeShareOfPad * static_cast<double>(pad))
        return;
    }
    bestButton = button;
    bestNode = node;
    bestSpeed = speed;
    bestOffline = offline;
    bestPrice = price;
  };

  for (const StateUpInfo& row : ui->stateUpInfos) {
    StageNode* node = row.stageNode.Get();
    if (node == nullptr) {
      // The player's own levels: free, taken one at a time.
      if (Now() - lastPlayerStep_ < kPlayerStepSeconds) continue;
      if (game->playerCapacityLevel < kPlayerLevelCap) {
        consider(row.capticalUpBtn, row.capticalAdsBtn, nullptr, false, 0);
      } else if (game->playerMoveSpeedLevel < kPlayerLevelCap) {
        consider(row.speedUpBtn, row.speedAdsBtn, nullptr, true, 0);
      }
      continue;
    }
    // A row the panel still shows as locked takes no presses (its cover swallows them).
    if (!node->isUnlock || (row.lockPanel && row.lockPanel->activeSelf())) continue;
    auto step = [&](const std::vector<StateLevel>& list, std::int32_t level, bool speed) {
      if (level < 0 || static_cast<std::size_t>(level) >= list.size()) return;
      const std::int64_t price = list[static_cast<std::size_t>(level)].needMoney;
      consider(speed ? row.speedUpBtn : row.capticalUpBtn,
               speed ? row.speedAdsBtn : row.capticalAdsBtn, node, speed,
               std::max<std::int64_t>(0, price));
    };
    step(node->capacityLevel, node->currentCapacityLevel, false);
    step(node->speedLevel, node->currentSpeedLevel, true);
  }
  if (!padInSight && GameManager::HasOffLineEarnings(game->currentLevel)) {
    const OfflineUpInfo& row = ui->offlineUpInfo;
    const std::int32_t level = game->GetOffLineMoneyLevel(game->currentLevel);
    if (level >= 0 && static_cast<std::size_t>(level) < ui->offlineLevel.size()) {
      const std::int64_t price = ui->offlineLevel[static_cast<std::size_t>(level)].needMoney;
      consider(row.upBtn, row.adsBtn, nullptr, false, std::max<std::int64_t>(0, price), true);
    }
  }
  if (!bestButton) return false;
  job.button = bestButton;
  job.node = bestNode;
  job.speedStep = bestSpeed;
  job.offlineStep = bestOffline;
  job.price = bestPrice;
  if (bestOffline) {
    job.startValue = game->GetOffLineMoneyLevel(game->currentLevel);
  } else if (StageNode* node = bestNode.Get()) {
    job.startValue = bestSpeed ? node->currentSpeedLevel : node->currentCapacityLevel;
  } else {
    job.startValue = bestSpeed ? game->playerMoveSpeedLevel : game->playerCapacityLevel;
  }
  return true;
}

bool Autopilot::TryUpgrade(Job& job) {
  if (!ChooseUpgrade(job)) return false;
  job.task = Task::Upgrade;
  job.deadline = Now() + kPanelSeconds;
  return true;
}

bool Autopilot::TapSettled() const {
  // The release of a tap is fed in one frame; the button clicks in the next one, after this
  // component's Update, so its effect shows two frames after the release.
  return !input_.tapPending() && Time::frameCount() >= releaseFrame_ + 2;
}

bool Autopilot::StepClaim() {
  const auto* offer = dynamic_cast<const OfflineRewardPanel*>(job_.station.Get());
  if (offer == nullptr || !offer->isShowing) return true;
  if (!TapSettled()) return false;
  input_.Stop();
  const Button* button = job_.button.Get();
  if (button == nullptr || !button->gameObject().activeInHierarchy()) return true;
  input_.Tap(button->WorldRect().center());
  return false;
}

bool Autopilot::StepUpgrade() {
  UIManager* ui = UIManager::instance.Get();
  GameManager* game = GameManager::instance.Get();
  if (ui == nullptr || game == nullptr) return true;
  const bool open = ui->mainPanel && ui->mainPanel->activeSelf();
  if (!TapSettled()) return false;
  input_.Stop();

  auto tap = [&](const Button& button) { input_.Tap(button.WorldRect().center()); };
  auto levelNow = [&]() {
    if (job_.offlineStep) return game->GetOffLineMoneyLevel(game->currentLevel);
    if (const StageNode* node = job_.node.Get())
      return job_.speedStep ? node->currentSpeedLevel : node->currentCapacityLevel;
    return job_.speedStep ? game->playerMoveSpeedLevel : game->playerCapacityLevel;
  };

  switch (job_.phase) {
    case 0:  // open the panel
      if (open) {
        job_.phase = 1;
      } else if (Button* button = ui->opend.Get()) {
        tap(*button);
        job_.phase = 1;
      } else {
        return true;
      }
      return false;
    case 1: {  // show the tab that holds the row, then press the step's button
      if (!open) return false;
      Button* button = job_.button.Get();
      if (button == nullptr) return true;
      if (!button->gameObject().activeInHierarchy()) {
        const std::pair<const Ref<GameObject>*, const Ref<Button>*> tabs[] = {
            {&ui->staffPanel, &ui->staffBtn},
            {&ui->machinePanel, &ui->machineBtn},
            {&ui->itemPanel, &ui->itemBtn}};
        for (const auto& [panel, tabButton] : tabs) {
          const GameObject* tab = panel->Get();
          if (tab == nullptr || tab->activeSelf()) continue;
          for (const Transform* t = &button->transform(); t != nullptr; t = t->parent()) {
            if (&t->gameObject() == tab && tabButton->Get() != nullptr) {
              tap(**tabButton);
              return false;
            }
          }
        }
        job_.phase = 3;  // the button cannot be shown: close
        return false;
      }
      tap(*button);
      job_.phase = 2;
      return false;
    }
    case 2:  // see what the press did, then perhaps another step
      if (trace) {
        Log::Info("pilot: {:.2f} pressed {}: level {} -> {}", Now(),
                  job_.button ? job_.button->gameObject().Path() : std::string("-"),
                  job_.startValue, levelNow());
      }
      if (levelNow() > job_.startValue) {
        ++counters_.upgradesBought;
        upgradeSpent_ += job_.price;
        if (job_.node.Get() == nullptr && !job_.offlineStep) lastPlayerStep_ = Now();
      } else {
        deadButtons_.emplace_back(job_.button, Now() + kDeadButtonSeconds);
      }
      if (++job_.bought < kMaxUpgradesPerVisit) {
        Job next;
        if (ChooseUpgrade(next)) {
          job_.button = next.button;
          job_.node = next.node;
          job_.speedStep = next.speedStep;
          job_.offlineStep = next.offlineStep;
          job_.price = next.price;
          job_.startValue = next.startValue;
          job_.phase = 1;
          return false;
        }
      }
      job_.phase = 3;
      return false;
    case 3:  // close the panel
      if (!open) return true;
      if (Button* button = ui->closed.Get()) {
        tap(*button);
        job_.phase = 4;
        return false;
      }
      return true;
    default:
      return !open;
  }
}

}  // namespace sweetshop
