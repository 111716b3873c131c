#pragma once
// MoneyPopups: a "+N" pop-up over a money pile whenever the pile grows (a sale at a counter, a
// meal at a table). It watches every active MoneyArea of the scene, so piles need nothing of
// their own: the list of piles is looked up every kRescanSeconds (walking the scene is too dear
// for every frame) and the piles on it are compared each frame. A pile it sees for the first
// time (loaded with stored money, or appearing with a station bought) only sets its baseline.
// Collecting a pile shows nothing.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class MoneyArea;

class MoneyPopups : public Component {
 public:
  float height = 1.7f;  // world units above the pile's base

  template <typename V>
  void Describe(V& v) {
    v("height", height);
  }

  static constexpr float kRescanSeconds = 0.5f;

  void LateUpdate() override;

 private:
  struct Seen {
    Ref<MoneyArea> pile;
    std::int32_t moneyCount = 0;
    bool present = false;
  };
  void Rescan();

  std::vector<Seen> seen_;
  float untilRescan_ = 0.0f;
};

}  // namespace sweetshop
