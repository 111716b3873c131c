#pragma once
// AITargetInfo: a work target, a place where a carrier is needed (a production machine whose
// goods wait, a full mixing machine, a dirty table), with the places its goods come from and
// go to. A plain record whose values are set in the scene on an AITargetTransform.
//
// Identity. A target is the scene object `aiTarget` that carries its record: stations copy the
// record from the AITargetTransform, and two copies with the same `aiTarget` are the same
// target (SameTarget). The staff manager compares targets that way.
//
// Main thread only.

#include "engine/core/GameObject.h"
#include "framework/GameTypes.h"

#include <vector>

namespace sweetshop {

struct AITargetInfo {
  // Filled in by the AITargetTransform that carries the record; none for a worker's own
  // start target.
  Ref<GameObject> aiTarget;
  // The good picked up here; Nothing for a worker's own start target.
  ItemType type = ItemType::Nothing;
  std::vector<Ref<GameObject>> preTargetList;   // places goods come from
  std::vector<Ref<GameObject>> nextTargetList;  // places goods picked up here are delivered to

  template <typename V>
  void Describe(V& v) {
    v("aiTarget", aiTarget);
    v("type", type);
    v("preTargetList", preTargetList);
    v("nextTargetList", nextTargetList);
  }

  // Both records stand for the same target object (identity, also once it is destroyed).
  bool SameTarget(const AITargetInfo& other) const { return aiTarget == other.aiTarget; }

  // A delivery place drawn at random among `nextTargetList`: up to 20 uniform draws, the first
  // place active in the scene wins. None (logged at error level) when the list is empty or no
  // draw hits an active place. Logs its steps at information level.
  GameObject* GetNextTarget() const;
  // The same over `preTargetList`, counting a place whose own active flag is set; errors only.
  GameObject* GetPreTarget() const;

  static constexpr int kMaxDraws = 20;
};

}  // namespace sweetshop
