/*
 * Compares each known pile's value with the one remembered from the frame before and shows the
 * difference when it grew.
 */
#include "shop/MoneyPopups.h"

#include "engine/core/Scene.h"
#include "shop/MoneyArea.h"
#include "shop/WorldPopups.h"

#include <algorithm>
#include <string>

namespace sweetshop {

// Mark and sweep: known piles keep their remembered value, and entries the walk did not meet are
// dropped.
void MoneyPopups::Rescan() {
  for (Seen& s : seen_) s.present = false;
  scene().ForEachObjectOfType<MoneyArea>([&](MoneyArea& pile) {
    auto it = std::find_if(seen_.begin(), seen_.end(),
                           [&](const Seen& s) { return s.pile.Get() == &pile; });
    if (it == seen_.end()) {
      seen_.push_back({Ref<MoneyArea>(&pile), pile.moneyCount, true});
    } else {
      it->present = true;
    }
  });
  std::erase_if(seen_, [](const Seen& s) { return !s.present; });
}

void MoneyPopups::LateUpdate() {
  untilRescan_ -= scene().clock().deltaTime;
  if (untilRescan_ <= 0.0f) {
    untilRescan_ = kRescanSeconds;
    Rescan();
  }
  for (Seen& s : seen_) {
    const MoneyArea* pile = s.pile.Get();
    if (pile == nullptr || !pile->gameObject().activeInHierarchy()) continue;
    if (pile->moneyCount > s.moneyCount) {
      const std::int64_t gained = static_cast<std::int64_t>(pile->moneyCount) - s.moneyCount;
      WorldPopups::Show(pile->transform().position() + glm::vec3(0.0f, height, 0.0f),
                        "+" + std::to_string(gained), WorldPopups::kGain);
    }
    // Taken over after a fall too: a pile collected from 50 to 0 that then gets 3 shows +3, where
    // a kept 50 would hide it.
    s.moneyCount = pile->moneyCount;
  }
}

}  // namespace sweetshop
