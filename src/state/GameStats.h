#pragma once
// GameStats: what happened during one run of the game, for run summaries (--summary), the
// balance runs and the whole-level tests. Game code bumps the counters where the event
// happens; nothing in the game reads them back, so they never change how the game plays.
//
// What each figure counts:
//   moneyEarned      money that reached playerMoney through GameManager::AddMoney (collected
//                    piles, the offline offer, debug hooks): the change actually made, so a
//                    saturated gain counts only what was added.
//   moneySpent       money taken through GameManager::UseMoney (purchase pads) and the
//                    upgrade panel's paid steps, again the change actually made.
//                    So playerMoney = money at start + moneyEarned - moneySpent, always.
//   stationsBought   every level a station node gained during the run (a pad paid or used),
//                    with the node's type, its new level and the scene's game time.
//   earnedBy         moneyEarned split by where it came from (MoneySource).
//   levels           every level entered during the run, in the order first entered: when it
//                    was first entered, when its last station was bought (-1 while any is
//                    left) and the station purchases made in it. Going back to a level
//                    continues its record.
//   customersServed  customers served at a checkout counter.
//   goodsMade        goods produced by machines and mixing machines.
//   goodsSold        goods paid for at a checkout counter (the served customer's goods).
//   saveWrites       times the save file was replaced.
//   prefsWrites      times the preferences file was replaced (PrefsWrites(): the writes of
//                    every store since Reset).
//   staff            per hired worker and the cleaner robot (by its station): when it was
//                    hired, how many deliveries it made (goods handed to a cabinet or a mixing
//                    machine's input; tables cleared for the robot), when it made the last one
//                    and the longest stretch it went without one, counted from its hiring.
//
// One record per process (the game runs one scene at a time); Reset() starts a new run.
// Main thread only.

#include "framework/GameTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sweetshop {

struct StationPurchase {
  StageType stageType = StageType::Counter_01;
  std::int32_t level = 0;    // the node's level after the purchase
  double gameSeconds = 0.0;  // game time of the scene when it happened

  friend bool operator==(const StationPurchase&, const StationPurchase&) = default;
};

// Where earned money comes from.
enum class MoneySource : std::uint8_t { Counters, Tables, Offline, Other };
inline constexpr std::size_t kMoneySourceCount = 4;

struct LevelVisit {
  std::int32_t level = 0;
  double enteredAt = 0.0;     // game seconds
  double completedAt = -1.0;  // game seconds; -1 while a station is left
  std::vector<StationPurchase> purchases;
};

struct StaffRecord {
  StageType station = StageType::Staff1;
  double hiredAt = 0.0;  // game seconds
  std::int64_t deliveries = 0;
  double lastDelivery = -1.0;  // game seconds; -1 before the first one
  double longestIdle = 0.0;    // game seconds between two deliveries (or hiring and the first)

  // The longest stretch without a delivery up to `now`, including the one still running.
  double LongestIdleUntil(double now) const;
};

struct GameStats {
  std::int64_t moneyEarned = 0;
  std::int64_t moneySpent = 0;
  std::array<std::int64_t, kMoneySourceCount> earnedBy{};  // by MoneySource
  std::vector<StationPurchase> stationsBought;
  std::vector<LevelVisit> levels;  // in the order first entered
  std::int32_t currentLevel = 0;   // the level entered last; 0 before any
  std::int64_t customersServed = 0;
  std::int64_t goodsMade = 0;
  std::int64_t goodsSold = 0;
  std::int64_t saveWrites = 0;
  std::vector<StaffRecord> staff;  // in hiring order
  // Prefs::fileWrites() when the run started.
  std::uint64_t prefsWritesAtStart = 0;

  // Preference file writes since the run started.
  std::int64_t PrefsWrites() const;

  // The process's record.
  static GameStats& Current();
  // Starts a new run: every figure back to zero.
  static void Reset();

  // A level gained by a station node now (game time from the current scene's clock); it counts
  // for the level entered last.
  static void StationBought(StageType type, std::int32_t newLevel);
  // Money that reached playerMoney (the change made), from `source`.
  static void Earned(MoneySource source, std::int64_t amount);
  // `level` starts playing now (a first entry opens its record; a later one continues it).
  static void LevelEntered(std::int32_t level);
  // The level entered last has no station left to buy (only the first call counts).
  static void LevelCompleted();
  // The record of `level`, or nullptr before it was entered.
  LevelVisit* Visit(std::int32_t level);
  // A worker or the cleaner robot of `station` is at work from now (a second call, e.g. after
  // a reload of its object, keeps the first record).
  static void StaffHired(StageType station);
  // It has made a delivery now.
  static void StaffDelivered(StageType station);
};

}  // namespace sweetshop
