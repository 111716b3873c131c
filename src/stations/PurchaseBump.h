#pragma once
// PurchaseBump: a short scale bump on a station when a level of it is bought: the level's
// scene object swells by `swell` and settles back (two scale tweens). It only ever grows, so a
// navigation mesh rebuilt in the middle of a bump stays on the safe side. One per level; it
// watches every station node (looked up again every kRescanSeconds) and takes the levels it
// finds at first sight (loaded from the save) as already there.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class StageNode;

class PurchaseBump : public Component {
 public:
  float swell = 0.15f;      // share of the size added at the top of the bump
  float upSeconds = 0.12f;  // game time
  float downSeconds = 0.22f;

  template <typename V>
  void Describe(V& v) {
    v("swell", swell);
    v("upSeconds", upSeconds);
    v("downSeconds", downSeconds);
  }

  static constexpr float kRescanSeconds = 2.0f;

  void LateUpdate() override;
  void Bump(GameObject& station);

 private:
  void Rescan();

  struct Seen {
    Ref<StageNode> node;
    std::int32_t level = 0;
  };
  std::vector<Seen> seen_;
  float untilRescan_ = 0.0f;
};

}  // namespace sweetshop
