#pragma once
// The headless front end: no window, a fixed 1/60 s frame, as fast as the machine allows.
//
// Plays `options.scene`, or level `options.level` when no scene is given, for `options.seconds`
// game seconds; with `options.autoplay` the autopilot plays (seeded with --seed, else with a seed
// from the system). With `options.summary` it writes a JSON summary of the run:
//   gameSeconds, frames, wallSeconds, seed, money, moneyEarned, moneySpent,
//   earnedBy {counters, tables, offline, other},
//   stationsBought [{stageType, level, gameSeconds}], stationsLeft [stageType...],
//   level (the level played at the end), levels [{level, entered, completed (null while a
//   station is left), purchases [{stageType, level, gameSeconds}]}],
//   customersServed, goodsMade, goodsSold, saveWrites,
//   staff [{name, hired, deliveries, lastDelivery, longestIdle}] (game seconds; lastDelivery
//   -1 before the first), errorsLogged, warningsLogged, liveObjectsMax, autopilot {tasks,
//   tasksFailed, padsBought, upgradesBought, taps, roadsTaken},
//   timeline [{gameSeconds, level, money, moneyEarned, moneySpent, earnedBy, customersServed,
//   stationsBought}] (a sample every 10 game seconds)
// stationsLeft names the nodes of the level played at the end still at level 0 that it can
// sell (every node with a first level whose price is not the unsellable -1). Apart from wallSeconds
// the summary is the same for two runs with the same seed on a fresh data directory.

#include "RunOptions.h"

namespace sweetshop::app {

// Returns the process exit code: 0 on success, 1 when the scene could not be loaded or the
// summary could not be written (the reason is logged at error level).
int RunHeadless(const RunOptions& options);

}  // namespace sweetshop::app
