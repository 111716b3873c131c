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
//   customersServed  customers served at a checkout counter.
//   goodsMade        goods produced by machines and mixing machines.
//   goodsSold        goods paid for at a checkout counter (the served customer's goods).
//   saveWrites       times the save file was replaced.
//
// One record per process (the game runs one scene at a time); Reset() starts a new run.
// Main thread only.

#include "framework/GameTypes.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

struct StationPurchase {
  StageType stageType = StageType::Counter_01;
  std::int32_t level = 0;    // the node's level after the purchase
  double gameSeconds = 0.0;  // game time of the scene when it happened

  friend bool operator==(const StationPurchase&, const StationPurchase&) = default;
};

struct GameStats {
  std::int64_t moneyEarned = 0;
  std::int64_t moneySpent = 0;
  std::vector<StationPurchase> stationsBought;
  std::int64_t customersServed = 0;
  std::int64_t goodsMade = 0;
  std::int64_t goodsSold = 0;
  std::int64_t saveWrites = 0;

  // The process's record.
  static GameStats& Current();
  // Starts a new run: every figure back to zero.
  static void Reset();

  // A level gained by a station node now (game time from the current scene's clock).
  static void StationBought(StageType type, std::int32_t newLevel);
};

}  // namespace sweetshop
