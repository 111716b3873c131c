#pragma once
// MoneyCounter: the money label counts up and down to the player's money over a short time
// instead of jumping. It sits on the label's object and rewrites the label in the late phase,
// after the frame's money changes; it starts once the upgrade panel has first shown the money
// (so the label appears when it always did) and from then on follows GameManager::playerMoney.
// Each change restarts the count from the figure shown, eased out over `seconds`.

#include "engine/core/Component.h"

#include <cstdint>
#include <string>

namespace sweetshop {

class MoneyCounter : public Component {
 public:
  float seconds = 0.45f;  // game time of one count

  template <typename V>
  void Describe(V& v) {
    v("seconds", seconds);
  }

  void LateUpdate() override;

  // The figure on show (for tests).
  std::int64_t shown() const { return shown_; }

 private:
  bool started_ = false;
  std::int64_t from_ = 0;
  std::int64_t to_ = 0;
  std::int64_t shown_ = 0;
  float elapsed_ = 0.0f;
  std::string written_;
};

}  // namespace sweetshop
