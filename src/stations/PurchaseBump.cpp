/*
 * Detects purchases by polling: each late update compares the recorded nodes' levels with those
 * stored a frame earlier. A rise starts two chained scale tweens on the newest level's object. A
 * periodic rescan adds new nodes and drops destroyed ones.
 */
#include "stations/PurchaseBump.h"

#include "engine/animation/Tween.h"
#include "engine/core/Scene.h"
#include "stations/StageNode.h"

#include <algorithm>

namespace sweetshop {

void PurchaseBump::Rescan() {
  std::erase_if(seen_, [](const Seen& s) { return !s.node; });
  scene().ForEachObjectOfType<StageNode>([&](StageNode& node) {
    const bool known = std::any_of(seen_.begin(), seen_.end(),
                                   [&](const Seen& s) { return s.node.Get() == &node; });
    // A purchase made before a node's first scan is already in the recorded level, so it gives no
    // bump.
    if (!known) seen_.push_back({Ref<StageNode>(&node), node.currentLevel});
  });
}

void PurchaseBump::LateUpdate() {
  untilRescan_ -= scene().clock().deltaTime;
  if (untilRescan_ <= 0.0f) {
    untilRescan_ = kRescanSeconds;
    Rescan();
  }
  for (Seen& s : seen_) {
    const StageNode* node = s.node.Get();
    if (node == nullptr) continue;
    // Entry i belongs to level i + 1: a rise from 1 to 2 bumps entry 1, and a jump of several
    // levels bumps only the last.
    if (node->currentLevel > s.level && node->currentLevel >= 1 &&
        static_cast<std::size_t>(node->currentLevel) <= node->nodeLevels.size()) {
      if (GameObject* level =
              node->nodeLevels[static_cast<std::size_t>(node->currentLevel) - 1].posStage.Get())
        Bump(*level);
    }
    s.level = node->currentLevel;
  }
}

void PurchaseBump::Bump(GameObject& station) {
  // A bump already under way settles first, so the size it returns to is the real one.
  Tweens::Kill(station, true);
  Transform& t = station.transform();
  const glm::vec3 rest = t.localScale();
  // The station may be destroyed during the upward tween, so the callback holds a Ref and checks
  // it.
  Ref<GameObject> target(&station);
  const float down = downSeconds;
  Tweens::DOScale(t, rest * (1.0f + std::max(swell, 0.0f)), upSeconds)
      .SetEase(Ease::OutQuad)
      .OnComplete([target, rest, down] {
        if (GameObject* object = target.Get())
          Tweens::DOScale(object->transform(), rest, down).SetEase(Ease::InOutQuad);
      });
}

}  // namespace sweetshop
