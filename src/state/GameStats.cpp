#include "state/GameStats.h"

#include "platform/Clock.h"
#include "platform/Scene.h"

namespace sweetshop {

GameStats& GameStats::Current() {
  static GameStats stats;
  return stats;
}

void GameStats::Reset() {
  Current() = GameStats{};
}

void GameStats::StationBought(StageType type, std::int32_t newLevel) {
  const Scene* scene = Scene::Current();
  Current().stationsBought.push_back(
      StationPurchase{type, newLevel, scene != nullptr ? scene->clock().time : 0.0});
}

}  // namespace sweetshop
