/*
 * Sells a station node's next level on a floor pad, for money or for standing still in advert
 * mode. The trigger callbacks turn the player's arrival, rest and departure into `isSpend`, and
 * Update reads that flag while running one of the two modes. In money mode ProcessSpend moves
 * money from the game manager to the node's `spentMoney`, then ProcessSpendUnlock raises the node
 * once nothing is owed. Both ways of buying clear `isSpend`, so the player must step off and on
 * again to buy another level.
 */
#include "stations/Area.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>

#include "engine/animation/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Widgets.h"
#include "framework/GameSounds.h"
#include "player/Joystick.h"
#include "shop/MoneyFollowPlayer.h"
#include "state/GameManager.h"
#include "state/Money.h"
#include "stations/StageManager.h"
#include "stations/StageNode.h"

#include <glm/gtc/quaternion.hpp>

namespace sweetshop {

namespace {

constexpr std::string_view kPlayerTag = "Player";

std::int32_t PlayerMoney() {
  GameManager* game = GameManager::instance.Get();
  return game != nullptr ? game->playerMoney : 0;
}

}  // namespace

std::int64_t Area::RemainingPrice() const {
  const StageNode* node = stageNode.Get();
  return node != nullptr ? static_cast<std::int64_t>(node->currentMoney) - node->spentMoney : 0;
}

void Area::Start() {
  animBool = false;
  // A step that is sold by advert only opens in advert mode, whatever the node set before;
  // in money mode it could be neither paid (its price is negative) nor used.
  const StageNode* node = stageNode.Get();
  if (node != nullptr && node->NextLevelIsAdvertOnly()) {
    SetAdsUnlock();
  } else if (isAdsUnlock) {
    isAdsUnlock = false;
    ShowMoneyVisual(false);
  }
  Invoke("SetSlide", kFirstSlideDelay, [this] { SetSlide(); });
}

void Area::Update() {
  StageNode* node = stageNode.Get();
  if (node == nullptr) return;
  const float dt = scene().clock().deltaTime;

  if (isAdsUnlock) {
    // Standing on the pad pauses the offer's countdown without resetting it. Leaving clears
    // `animTimer`, so the standing time has to be reached in one visit.
    if (isSpend) {
      animTimer += dt;
      if (animTimer >= kAdvertUseSeconds) {
        animTimer = 0.0f;
        AdsUnlockArea();
      }
    } else {
      adsTimer += dt;
      // An offer lapses; an advert-only step never does.
      if (adsTimer >= kOfferSeconds && node->currentMoney != -1) EndAdsUnlock();
    }
    return;
  }

  ProcessSpend();
  animTimer += dt;
  if (animTimer > kNoteInterval && animBool) {
    if (PlayerMoney() != 0) {
      MoneyAnim();
      animTimer = 0.0f;
    } else {
      animBool = false;
    }
  }
}

void Area::ProcessSpend() {
  StageNode* node = stageNode.Get();
  GameManager* game = GameManager::instance.Get();
  // A price of -1 must stop here: RemainingPrice would be below 1, the loop would end without a
  // step and ProcessSpendUnlock would give the level away. Returning before the timer is reduced
  // also keeps a wait without money from piling up steps to be taken in a burst.
  if (!isSpend || node == nullptr || game == nullptr || node->currentMoney == -1 ||
      game->playerMoney < 1)
    return;

  spendTimer -= scene().clock().deltaTime;
  if (spendTimer > 0.0f) return;

  // Steps, each paid for with one interval of game time, until the time owed is used up.
  std::int32_t cnt = 0;
  // `cnt` is the frame's running total, not yet booked anywhere, so each pass subtracts it from
  // the price itself. With 40 owed, enough money, a timer at 0 and a 0.02 s frame, the timer goes
  // -0.02, -0.012, -0.004, 0.004: three steps, with 0.004 s carried over.
  for (;;) {
    if (cnt >= game->playerMoney) {
      animBool = false;
      break;
    }
    const std::int64_t need = RemainingPrice() - cnt;
    if (need < 1) {
      animBool = false;
      break;
    }
    const std::int32_t needNow = SaturateToInt32(need);
    countAnimSpeed = CalcuSpeed(needNow);
    animBool = true;
    cnt = SpendCntNum(needNow, cnt);
    spendTimer += countAnimSpeed;
    if (spendTimer > 0.0f) break;
  }

  // Booked on the node before the label and the unlock check, since both read RemainingPrice,
  // which knows nothing of `cnt`.
  node->spentMoney = SaturatingAdd(node->spentMoney, cnt);
  game->UseMoney(cnt);
  ShowPurchaseAmount();
  ProcessSpendUnlock();
}

void Area::ProcessSpendUnlock() {
  StageNode* node = stageNode.Get();
  if (node == nullptr || RemainingPrice() > 0) return;
  node->AreaUnlock();
  GameSounds::Play(GameSounds::kPurchase);
  isSpend = false;
  SetSlide();
  if (StageManager* manager = StageManager::instance.Get()) manager->UpdateTableList();
  animBool = false;
}

float Area::CalcuSpeed(std::int32_t needMoney) {
  if (needMoney > 300) return 0.0005f;
  if (needMoney > 200) return 0.005f;
  if (needMoney > 100) return 0.006f;
  if (needMoney > 50) return 0.007f;
  return 0.008f;
}

// Returns the frame's new total, not the size of the step. With 64000 owed k is 20, so a total of
// 0 becomes 20 + 20 = 40; the next pass, with 63960 owed and k 19, makes it 19 + 40 + 19 = 78. The
// final cap lets the money run down to exactly 0, where ProcessSpend stops stepping.
std::int32_t Area::SpendCntNum(std::int32_t needMoney, std::int32_t currentSpendCnt) {
  // Large prices take bigger bites: k per step from 6400 owed, and above 32000 the frame's
  // running amount climbs towards needMoney / 160.
  const std::int64_t need = needMoney;
  const std::int64_t k = need / 3200;
  std::int64_t count = currentSpendCnt;
  if (need > 32000) count = std::min(need / 160, k + (count < k ? 0 : count));
  count += std::max<std::int64_t>(1, k);
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, PlayerMoney()));
}

// 12949 gives 12999 / 100 = 129 and "12.9K"; 12950 gives 130 and "13.0K". Negative figures stay
// plain.
std::string Area::MoneyTextConvert(std::int32_t money) {
  if (money < 10000) return std::to_string(money);
  // Thousands to the nearest tenth, a half going away from zero, in exact integer arithmetic.
  const std::int64_t tenths = (static_cast<std::int64_t>(money) + 50) / 100;
  return fmt::format("{}.{}K", tenths / 10, tenths % 10);
}

void Area::SetLabel(std::int64_t money) {
  if (Text* label = moneyText.Get()) label->SetText(MoneyTextConvert(SaturateToInt32(money)));
}

void Area::SetSlide() {
  const StageNode* node = stageNode.Get();
  if (node == nullptr || node->currentLevel < 0 ||
      static_cast<std::size_t>(node->currentLevel) >= node->nodeLevels.size()) {
    return;
  }
  SetLabel(RemainingPrice());
}

// The clamped figure stays only when SetSlide returns early, as it does past the last level;
// otherwise SetSlide writes over it at once.
void Area::ShowPurchaseAmount() {
  SetLabel(std::max<std::int64_t>(0, RemainingPrice()));
  SetSlide();
}

void Area::MoneyAnim() {
  StageManager* manager = StageManager::instance.Get();
  GameObject* player = scene().FindWithTag(kPlayerTag);
  if (manager == nullptr || !manager->moneyTemplate || player == nullptr) return;
  const glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  GameObject* note =
      scene().Instantiate(*manager->moneyTemplate, player->transform().position(), turned);
  auto* follow = note->AddComponent<MoneyFollowPlayer>();
  follow->height = 1.0f;
  follow->target = &gameObject();
}

void Area::ChooseAnim(bool isBig) {
  Tweens::DOScale(transform(), isBig ? kBigScale : 1.0f, kScaleSeconds);
}

void Area::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  Tweens::DOScale(transform(), kBigScale, kScaleSeconds);
  firstTrigger = true;
  Log::Info("玩家进入");
}

void Area::OnTriggerStay(Collider& other) {
  if (!other.CompareTag(kPlayerTag) || !Joystick::IsStill()) return;
  ChooseAnim(false);
  // One entry starts one purchase: the flag is used up here, so standing on after a level is
  // bought does not set `isSpend` again.
  if (firstTrigger) {
    isSpend = true;
    firstTrigger = false;
  }
}

void Area::OnTriggerExit(Collider& other) {
  if (!other.CompareTag(kPlayerTag)) return;
  ChooseAnim(false);
  firstTrigger = false;
  isSpend = false;
  animBool = false;
  animTimer = 0.0f;
}

void Area::ShowMoneyVisual(bool advert) {
  if (adsUnlock) adsUnlock->SetActive(advert);
  if (moneyUnlock) moneyUnlock->SetActive(!advert);
}

void Area::SetAdsUnlock() {
  isAdsUnlock = true;
  ShowMoneyVisual(true);
  animTimer = 0.0f;
  adsTimer = 0.0f;
}

void Area::StartRandomAdsUnlock() {
  StartAdsUnlock();
}

bool Area::StartAdsUnlock() {
  // Refused during a payment, because Update would stop calling ProcessSpend and count the paying
  // player's standing time towards a free level.
  if (!adsUnlock || isSpend) return false;
  SetAdsUnlock();
  return true;
}

void Area::EndAdsUnlock() {
  isAdsUnlock = false;
  ShowMoneyVisual(false);
  SetSlide();
}

void Area::AdsUnlockArea() {
  StageNode* node = stageNode.Get();
  if (node == nullptr) return;
  node->AreaUnlock();
  GameSounds::Play(GameSounds::kPurchase);
  isSpend = false;
  if (StageManager* manager = StageManager::instance.Get()) manager->UpdateTableList();
  animBool = false;
  // The node has just put this pad back into advert mode when the next step is advert-only
  // too; leaving it would strand the pad in money mode with a price it cannot take.
  if (node->NextLevelIsAdvertOnly()) {
    SetAdsUnlock();
    SetSlide();
  } else {
    EndAdsUnlock();
  }
}

}  // namespace sweetshop
