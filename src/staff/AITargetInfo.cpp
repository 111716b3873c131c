/*
 * Picks a random place from a target's lists by drawing until one passes an activity test. Both
 * getters check for an empty list first, because the draw needs at least one entry to choose from.
 */
#include "staff/AITargetInfo.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace sweetshop {
namespace {

// Up to kMaxDraws uniform draws over `places`; the first one that `counts` wins.
template <typename Counts>
GameObject* DrawActive(const std::vector<Ref<GameObject>>& places, Counts counts) {
  const auto count = static_cast<std::int32_t>(places.size());
  // Draws may repeat, so an active place can be missed: with one active among 20, all 20 draws
  // miss about 36% of the time.
  for (int draw = 0; draw < AITargetInfo::kMaxDraws; ++draw) {
    GameObject* place = places[static_cast<std::size_t>(Random::Global().Range(0, count))].Get();
    if (place != nullptr && counts(*place)) return place;
  }
  return nullptr;
}

}  // namespace

GameObject* AITargetInfo::GetNextTarget() const {
  Log::Info("下一个节点");
  if (nextTargetList.empty()) {
    Log::Error("AITarget missing nextTarget");
    Log::Info("Null");
    return nullptr;
  }
  GameObject* place =
      DrawActive(nextTargetList, [](const GameObject& o) { return o.activeInHierarchy(); });
  SWEETSHOP_GUARD_NOT_NULL_V(place, nullptr, Error, "未查到激活状态的节点");
  Log::Info(place->name());
  return place;
}

GameObject* AITargetInfo::GetPreTarget() const {
  SWEETSHOP_GUARD_V(!preTargetList.empty(), nullptr, Error, "AITarget missing preTarget");
  // Tests only the place's own flag, so one under an inactive parent still counts here, unlike in
  // GetNextTarget.
  GameObject* place = DrawActive(preTargetList, [](const GameObject& o) { return o.activeSelf(); });
  if (place == nullptr) Log::Error("未查到激活状态的节点");
  return place;
}

}  // namespace sweetshop
