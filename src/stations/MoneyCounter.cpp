/*
 * Rolls the money label towards the player's balance, one eased step per late phase. Counting
 * waits until the label already equals the balance; from then on `written_` tells its own text
 * from the panel's.
 */
#include "stations/MoneyCounter.h"

#include "engine/animation/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"
#include "state/GameManager.h"

#include <cmath>

namespace sweetshop {

void MoneyCounter::LateUpdate() {
  Text* label = GetComponent<Text>();
  const GameManager* game = GameManager::instance.Get();
  if (label == nullptr || game == nullptr) return;
  const std::int64_t money = game->playerMoney;
  if (!started_) {
    if (label->text != std::to_string(money)) return;  // not shown yet
    started_ = true;
    from_ = to_ = shown_ = money;
    written_ = label->text;
    return;
  }
  if (money != to_) {
    from_ = shown_;
    to_ = money;
    elapsed_ = 0.0f;
  }
  if (shown_ != to_) {
    elapsed_ += scene().clock().deltaTime;
    const float t = seconds > 0.0f ? std::min(elapsed_ / seconds, 1.0f) : 1.0f;
    const double eased = Evaluate(Ease::OutQuad, t);
    // Going from 100 to 200, at half the time t is 0.5, OutQuad gives 0.75 and the label shows
    // 175. The end takes `to_` itself, so rounding leaves no difference behind.
    shown_ = t >= 1.0f ? to_
                       : from_ + static_cast<std::int64_t>(
                                     std::llround(static_cast<double>(to_ - from_) * eased));
  }
  // The panel writes the true figure on every change; the figure on show wins.
  if (label->text != written_ || written_ != std::to_string(shown_)) {
    written_ = std::to_string(shown_);
    label->SetText(written_);
  }
}

}  // namespace sweetshop
