#include "state/GameStats.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"

#include <algorithm>

namespace sweetshop {
namespace {

double Now() {
  const Scene* scene = Scene::Current();
  return scene != nullptr ? scene->clock().time : 0.0;
}

StaffRecord* FindStaff(StageType station) {
  for (StaffRecord& record : GameStats::Current().staff)
    if (record.station == station) return &record;
  return nullptr;
}

}  // namespace

double StaffRecord::LongestIdleUntil(double now) const {
  const double since = lastDelivery >= 0.0 ? lastDelivery : hiredAt;
  return std::max(longestIdle, now - since);
}

GameStats& GameStats::Current() {
  static GameStats stats;
  return stats;
}

void GameStats::Reset() {
  Current() = GameStats{};
  Current().prefsWritesAtStart = Prefs::fileWrites();
}

std::int64_t GameStats::PrefsWrites() const {
  return static_cast<std::int64_t>(Prefs::fileWrites() - prefsWritesAtStart);
}

void GameStats::StationBought(StageType type, std::int32_t newLevel) {
  const Scene* scene = Scene::Current();
  Current().stationsBought.push_back(
      StationPurchase{type, newLevel, scene != nullptr ? scene->clock().time : 0.0});
}

void GameStats::StaffHired(StageType station) {
  if (FindStaff(station) != nullptr) return;
  StaffRecord record;
  record.station = station;
  record.hiredAt = Now();
  Current().staff.push_back(record);
}

void GameStats::StaffDelivered(StageType station) {
  StaffRecord* record = FindStaff(station);
  if (record == nullptr) {
    StaffHired(station);
    record = FindStaff(station);
  }
  const double now = Now();
  record->longestIdle = record->LongestIdleUntil(now);
  record->lastDelivery = now;
  ++record->deliveries;
}

}  // namespace sweetshop
