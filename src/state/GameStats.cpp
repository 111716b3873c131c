/*
 * Collects figures about the current run in one shared record that the static methods update as
 * things happen. Times come from the current scene's clock. LevelEntered has to precede purchases
 * and completion, because both are filed under the visit of the level entered last.
 */
#include "state/GameStats.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"

#include <algorithm>

namespace sweetshop {
namespace {

double Now() {
  const Scene* scene = Scene::Current();
  // Without a current scene the time reads 0, so events can still be recorded.
  return scene != nullptr ? scene->clock().time : 0.0;
}

// The pointer leads into the staff list, so do not keep it across a call that adds a record.
StaffRecord* FindStaff(StageType station) {
  for (StaffRecord& record : GameStats::Current().staff)
    if (record.station == station) return &record;
  return nullptr;
}

}  // namespace

double StaffRecord::LongestIdleUntil(double now) const {
  // A negative lastDelivery means none yet, and the wait then counts from hiring. With a last
  // delivery at 40, a longest wait of 12 and now 60, the result is max(12, 20) = 20.
  const double since = lastDelivery >= 0.0 ? lastDelivery : hiredAt;
  return std::max(longestIdle, now - since);
}

GameStats& GameStats::Current() {
  static GameStats stats;
  return stats;
}

void GameStats::Reset() {
  Current() = GameStats{};
  // Taken after the record is replaced, which would otherwise wipe it; PrefsWrites subtracts this
  // starting count.
  Current().prefsWritesAtStart = Prefs::fileWrites();
}

std::int64_t GameStats::PrefsWrites() const {
  return static_cast<std::int64_t>(Prefs::fileWrites() - prefsWritesAtStart);
}

void GameStats::StationBought(StageType type, std::int32_t newLevel) {
  GameStats& stats = Current();
  const StationPurchase purchase{type, newLevel, Now()};
  stats.stationsBought.push_back(purchase);
  // Before any level was entered there may be no visit; the purchase is then kept in the run's
  // list only.
  if (LevelVisit* visit = stats.Visit(stats.currentLevel)) visit->purchases.push_back(purchase);
}

void GameStats::Earned(MoneySource source, std::int64_t amount) {
  GameStats& stats = Current();
  stats.moneyEarned += amount;
  stats.earnedBy.at(static_cast<std::size_t>(source)) += amount;
}

LevelVisit* GameStats::Visit(std::int32_t level) {
  for (LevelVisit& visit : levels)
    if (visit.level == level) return &visit;
  return nullptr;
}

void GameStats::LevelEntered(std::int32_t level) {
  GameStats& stats = Current();
  stats.currentLevel = level;
  // Coming back to a level keeps its first visit, with its entry time and purchases.
  if (stats.Visit(level) != nullptr) return;
  LevelVisit visit;
  visit.level = level;
  visit.enteredAt = Now();
  stats.levels.push_back(std::move(visit));
}

void GameStats::LevelCompleted() {
  GameStats& stats = Current();
  LevelVisit* visit = stats.Visit(stats.currentLevel);
  // Only the first completion sets the time; later calls find it at 0 or above and change nothing.
  if (visit != nullptr && visit->completedAt < 0.0) visit->completedAt = Now();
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
    // Looked up again because the hire has just added the record. Its hiring time is now, so this
    // delivery adds no idle time.
    record = FindStaff(station);
  }
  const double now = Now();
  // Must precede the update of lastDelivery, or the wait that just ended would measure as 0.
  record->longestIdle = record->LongestIdleUntil(now);
  record->lastDelivery = now;
  ++record->deliveries;
}

}  // namespace sweetshop
