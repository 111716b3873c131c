#pragma once
// PadProgress: what a purchase pad shows while it is paid. A ring on the pad (an Image with a
// radial fill) fills with the share of the price already paid; while the player stands on
// the pad its price label floats above the player's head, over whatever the player carries,
// so the baker's body never hides it; every quarter second a "-N" pop-up tells how much went
// in. The pad's rules stay in Area; this only reads them.
//
// Sits on the pad's object beside its Area. Runs in the late phase, after the payment of the
// frame and the player's move.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace sweetshop {

class Area;
class Image;

class PadProgress : public Component {
 public:
  Ref<Image> fill;             // scene-set: the ring, Radial360
  Ref<GameObject> priceLabel;  // scene-set: the canvas of the price label
  float headHeight = 2.7f;     // world units above the player's feet for the lifted label
  float overStack = 1.15f;     // above the top of the carried pile, clear of a MAX sign there

  template <typename V>
  void Describe(V& v) {
    v("fill", fill);
    v("priceLabel", priceLabel);
    v("headHeight", headHeight);
    v("overStack", overStack);
  }

  static constexpr float kPopupInterval = 0.25f;  // seconds between two "-N" pop-ups

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

  // The share of the price paid, 0..1 (0 for a free or bought-out step).
  float PaidShare() const;

 private:
  void PlaceLabel(bool overPlayer);
  // Adds up what was paid since the last call; shows it every kPopupInterval, or now.
  void CountPayment(float dt, bool flush);

  GameObject* Player();

  Ref<Area> area_;
  Ref<GameObject> player_;  // the object tagged "Player", once found
  glm::vec3 restLocal_{0.0f};
  bool haveRest_ = false;
  bool paying_ = false;         // isSpend as of the last frame
  std::int64_t lastMoney_ = 0;  // the player's money as of the last frame
  std::int64_t unshown_ = 0;    // paid since the last pop-up
  float sincePopup_ = 0.0f;
};

}  // namespace sweetshop
