/*
 * Offers the level's offline earnings in a window at Start and has the game manager pay them on a
 * click. Offer records the level and the sum, and Claim hides the window before asking for
 * payment. Visibility changes go through SetShown, which also holds and releases the player.
 */
#include "stations/OfflineRewardPanel.h"

#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"
#include "player/PlayerController.h"
#include "state/GameManager.h"

#include <fmt/format.h>

namespace sweetshop {

void OfflineRewardPanel::Awake() {
  if (Button* button = claimButton.Get()) {
    // The listener holds a Ref, not `this`, so a click after the panel is gone finds nothing to
    // call.
    button->AddListener([self = Ref<OfflineRewardPanel>(this)] {
      if (OfflineRewardPanel* panel = self.Get()) panel->Claim();
    });
  }
  SetShown(false);
}

void OfflineRewardPanel::Start() {
  Offer();
}

void OfflineRewardPanel::Offer() {
  GameManager* game = GameManager::instance.Get();
  SWEETSHOP_GUARD_NOT_NULL(game, Warning,
                           "stations: '{}' found no game manager; no offline earnings offered",
                           gameObject().Path());
  const std::int32_t level = game->currentLevel;
  const std::int32_t money = game->GetOffLineMoney(level);
  if (money <= 0) return;
  offeredLevel = level;
  offeredMoney = money;
  if (Text* amount = amountText.Get()) amount->SetText(fmt::format("+{}", money));
  if (Text* detail = detailText.Get()) {
    detail->SetText(DetailText(money, game->GetOffLineMoneyRatio(level),
                               game->GetLevelOffLineTime(level), game->GetOffLineMoneyMax(level)));
  }
  SetShown(true);
}

void OfflineRewardPanel::Claim() {
  if (!isShowing) return;
  // Hidden first: a second click in the same frame finds no offer.
  SetShown(false);
  // The sum is kept only for the message below. The payment itself is up to ClaimOffLineMoney,
  // which is given the level and not the sum.
  const std::int32_t money = offeredMoney;
  offeredMoney = 0;
  GameManager* game = GameManager::instance.Get();
  if (game == nullptr) {
    Log::Warning("stations: '{}' found no game manager; the offline earnings stay saved",
                 gameObject().Path());
    return;
  }
  // One write pays and clears, so a crash can neither pay twice nor clear without paying.
  const std::int32_t paid = game->ClaimOffLineMoney(offeredLevel);
  if (paid == 0) {
    Log::Warning(
        "stations: the offline earnings of {} could not be paid; they stay saved and are offered "
        "again at the next start",
        money);
  }
}

void OfflineRewardPanel::SetShown(bool shown) {
  PlayerController* player = PlayerController::instance.Get();
  // Only a real change of state touches `isMove`: saving it again while the window shows would
  // store the false set here and leave the player stuck after closing. A player who was already
  // held stays held.
  if (shown && !isShowing && player != nullptr) {
    playerCouldMove_ = player->isMove;
    player->isMove = false;
  } else if (!shown && isShowing && player != nullptr) {
    player->isMove = playerCouldMove_;
  }
  isShowing = shown;
  if (GameObject* shownObject = window.Get()) shownObject->SetActive(shown);
}

// 7500 s is 125 whole minutes and gives "2 h 05 min"; 3599 s gives "59 min".
std::string OfflineRewardPanel::AwayText(std::int32_t seconds) {
  const std::int32_t minutes = seconds > 0 ? seconds / 60 : 0;
  if (minutes < 60) return fmt::format("{} min", minutes);
  return fmt::format("{} h {:02} min", minutes / 60, minutes % 60);
}

std::string OfflineRewardPanel::DetailText(std::int32_t money, std::int32_t ratio,
                                           std::int32_t seconds, std::int32_t cap) {
  const std::string away = AwayText(seconds);
  // Earnings that land exactly on the maximum also read as capped.
  if (money >= cap) {
    return fmt::format("Away {}: {} a minute, capped at the shop's maximum of {}.", away, ratio,
                       cap);
  }
  return fmt::format("Away {}: {} a minute while you were gone (maximum {}).", away, ratio, cap);
}

}  // namespace sweetshop
