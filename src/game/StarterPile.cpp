/*
 * Each look asks Shortfall what the cheapest showing pad still lacks and NothingEarns whether any
 * income is in sight. Only an unbroken run of stuck looks, timed in stuckFor_, fills the MoneyArea
 * on the same object; one look that is not stuck starts the timing again. Both questions read the
 * scene afresh and change nothing.
 */
#include "game/StarterPile.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "shop/CustomerController.h"
#include "shop/MoneyArea.h"
#include "state/GameManager.h"
#include "stations/StageNode.h"

#include <algorithm>
#include <limits>

namespace sweetshop {

void StarterPile::Start() {
  SWEETSHOP_GUARD_NOT_NULL(GetComponent<MoneyArea>(), Warning,
                           "game: starter pile '{}' has no MoneyArea; a stuck shop cannot restart",
                           gameObject().Path());
  InvokeRepeating("Check", kCheckPeriod, kCheckPeriod, [this] { Check(); });
}

bool StarterPile::NothingEarns() const {
  for (const MoneyArea* pile : scene().FindObjectsOfType<MoneyArea>())
    if (pile->moneyCount > 0) return false;
  return scene().FindObjectOfType<CustomerController>() == nullptr;
}

std::int32_t StarterPile::Shortfall() const {
  const GameManager* game = GameManager::instance.Get();
  const std::int64_t money = game != nullptr ? game->playerMoney : 0;
  std::int64_t cheapest = std::numeric_limits<std::int64_t>::max();
  for (const StageNode* node : scene().FindObjectsOfType<StageNode>()) {
    if (!node->isShowArea || node->currentLevel >= 1) continue;
    // -1: an advert step, free.
    const std::int64_t left =
        node->currentMoney < 0 ? 0 : std::int64_t{node->currentMoney} - node->spentMoney;
    // An overpaid pad counts as 0, not as a negative price.
    cheapest = std::min(cheapest, std::max<std::int64_t>(left, 0));
  }
  if (cheapest == std::numeric_limits<std::int64_t>::max()) return -1;
  // A pad priced 50 with 20 paid leaves 30: a player holding 10 lacks 20, one holding 100 lacks 0.
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(cheapest - money, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t StarterPile::Check() {
  const std::int32_t shortfall = Shortfall();
  // Both -1 (no pad shows) and 0 (one is payable) end the run here.
  if (shortfall <= 0 || !NothingEarns()) {
    stuckFor_ = 0.0f;
    return 0;
  }
  stuckFor_ += kCheckPeriod;
  // Looks add 1 s each, so the third stuck look in a row reaches the 3 s limit.
  if (stuckFor_ < kStuckSeconds) return 0;
  stuckFor_ = 0.0f;
  MoneyArea* pile = GetComponent<MoneyArea>();
  if (pile == nullptr) return 0;
  Log::Info("game: nothing earns and no pad can be paid for; the starting pile offers {}",
            shortfall);
  pile->GenerateMoney(shortfall);
  return shortfall;
}

}  // namespace sweetshop
