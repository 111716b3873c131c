#pragma once
// The headless front end: no window, a fixed 1/60 s frame, as fast as the machine allows.
//
// Plays `options.scene`, or level 1 when no scene is given, for `options.seconds` game
// seconds; with `options.autoplay` the autopilot plays (seeded with --seed, else with a seed
// from the system). With `options.summary` it writes a JSON summary of the run:
//   gameSeconds, frames, wallSeconds, seed, money, moneyEarned, moneySpent,
//   stationsBought [{stageType, level, gameSeconds}], stationsLeft [stageType...],
//   customersServed, goodsMade, goodsSold, saveWrites, prefsWrites,
//   staff [{name, hired, deliveries, lastDelivery, longestIdle}] (game seconds; lastDelivery
//   -1 before the first), errorsLogged, warningsLogged, liveObjectsMax, autopilot {tasks,
//   tasksFailed, padsBought, upgradesBought, taps}
// stationsLeft names the nodes still at level 0 that the level can sell (every node with a
// first level whose price is not the unsellable -1). Apart from wallSeconds the summary is the
// same for two runs with the same seed on a fresh data directory.

#include "RunOptions.h"

namespace sweetshop::app {

// Returns the process exit code: 0 on success, 1 when the scene could not be loaded or the
// summary could not be written (the reason is logged at error level).
int RunHeadless(const RunOptions& options);

}  // namespace sweetshop::app
