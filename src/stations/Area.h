#pragma once
// Area: a purchase pad, the square on the floor through which the player buys the next level
// of a station node. The pad's object also carries a trigger volume.
//
// Money mode. The player walks on and stops (joystick released): paying begins and goes on
// while the player stays, even if it steers again. Each frame the pad takes payment steps,
// each of which costs one interval of game time (CalcuSpeed: 0.0005 s while more than 300 is
// owed, then 0.005 to 0.008 s), as many as fit into the frame; the remainder carries over in
// `spendTimer`, so the pace is the same at any frame rate. A price of 300 takes 300 steps of 1,
// about 1.85 s. The money taken in a frame goes through GameManager::UseMoney once. Paid money
// is kept on the node (`spentMoney`), so leaving a pad half-paid keeps the progress. When the
// price is paid the node rises one level; the player leaves and re-enters to pay for the next.
// Running out of money stops the steps but not paying: money that arrives while the player
// stays is taken at once. A note flies from the player into the pad every 0.2 s while paying.
//
// Advert mode. The pad shows its advert visual; standing on it for 1 s buys the level free.
// A pad opens in advert mode at its first frame when its node's next price is negative (such
// a step can be bought no other way); the stage manager's offer also switches pads, and an
// offer lapses after 30 s without the player on the pad.
//
// Label. The remaining price: plain below 10000 ("9999", "-1"), else thousands with one
// decimal ("10.0K", "123.5K").
//
// Only the collider tagged "Player" counts. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <cstdint>
#include <string>

namespace sweetshop {

class Collider;
class StageNode;
class Text;

class Area : public Component {
 public:
  Ref<StageNode> stageNode;     // scene-set: the node whose levels this pad sells
  Ref<Text> moneyText;          // scene-set: the remaining price
  bool isSpend = false;         // the player has come to rest: paying or using the advert
  float spendTimer = 0.0f;      // seconds until the next payment step (negative: owed)
  float countAnimSpeed = 0.1f;  // interval of the current step, seconds
  float animTimer = 0.0f;       // money: since the last note; advert: standing time
  bool animBool = false;        // payment steps are being taken
  Ref<GameObject> moneyUnlock;  // scene-set: the money-mode visual
  Ref<GameObject> adsUnlock;    // scene-set: the advert-mode visual, or none
  bool isAdsUnlock = false;     // advert mode
  float adsTimer = 0.0f;        // advert mode: seconds without the player on the pad
  bool firstTrigger = false;    // the player entered and has not yet come to rest

  template <typename V>
  void Describe(V& v) {
    v("stageNode", stageNode);
    v("moneyText", moneyText);
    v("moneyUnlock", moneyUnlock);
    v("adsUnlock", adsUnlock);
  }

  static constexpr float kAdvertUseSeconds = 1.0f;  // standing time that uses an advert pad
  static constexpr float kOfferSeconds = 30.0f;     // an unused offer lapses after this
  static constexpr float kNoteInterval = 0.2f;      // seconds between two flying notes
  static constexpr float kScaleSeconds = 0.3f;      // the pad's grow and shrink
  static constexpr float kBigScale = 1.2f;
  static constexpr float kFirstSlideDelay = 0.1f;

  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // Writes the remaining price into the label while the node has a next level.
  void SetSlide();
  // The remaining price (0 if negative) into the label, then SetSlide().
  void ShowPurchaseAmount();
  // One frame of payment (money mode).
  void ProcessSpend();
  // Levels the node up once nothing is owed.
  void ProcessSpendUnlock();
  // Interval of one payment step, seconds, by the price still owed.
  static float CalcuSpeed(std::int32_t needMoney);
  // The running amount taken this frame after one more step, never above the player's money.
  static std::int32_t SpendCntNum(std::int32_t needMoney, std::int32_t currentSpendCnt);
  static std::string MoneyTextConvert(std::int32_t money);
  // Sends one money note from the player into the pad.
  void MoneyAnim();
  // Grows the pad (isBig) or returns it to its normal size, over 0.3 s.
  void ChooseAnim(bool isBig);

  // Advert mode on (resets both advert timers).
  void SetAdsUnlock();
  // The stage manager's offer: advert mode unless the player is paying here or the pad has no
  // advert visual.
  void StartRandomAdsUnlock();
  // As StartRandomAdsUnlock; true when it switched.
  bool StartAdsUnlock();
  // Back to money mode.
  void EndAdsUnlock();
  // Buys the level for free and leaves advert mode, unless the next step is advert-only too.
  void AdsUnlockArea();

  // What the node still asks for (price minus what is paid), 0 without a node.
  std::int64_t RemainingPrice() const;

 private:
  void ShowMoneyVisual(bool advert);
  void SetLabel(std::int64_t money);
};

}  // namespace sweetshop
