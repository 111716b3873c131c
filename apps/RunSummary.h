#pragma once
// The JSON summary of a run (--summary), shared by the headless, window and screenshot runs.
//
//   gameSeconds, frames, wallSeconds, seed, money, moneyEarned, moneySpent,
//   earnedBy {counters, tables, offline, other},
//   stationsBought [{stageType, level, gameSeconds}], stationsLeft [stageType...],
//   level (the level played at the end), levels [{level, entered, completed (null while a
//   station is left), purchases [{stageType, level, gameSeconds}]}],
//   customersServed, goodsMade, goodsSold, saveWrites, prefsWrites,
//   staff [{name, hired, deliveries, lastDelivery, longestIdle}], errorsLogged,
//   warningsLogged, liveObjectsMax, autopilot {tasks, tasksFailed, padsBought,
//   upgradesBought, taps, roadsTaken} (with --autoplay),
//   timeline [{gameSeconds, level, money, moneyEarned, moneySpent, earnedBy, customersServed,
//   stationsBought}] (headless runs),
//   frameMsMedian, frameMsP99, firstFrameMs (window and screenshot runs; milliseconds),
//   stoppedBySignal (when SIGINT or SIGTERM ended the run)

#include "state/GameStats.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {
class Autopilot;
class Scene;
}  // namespace sweetshop

namespace sweetshop::app {

// The shop's state at one moment of the run, for the balance report.
struct TimelineSample {
  double gameSeconds = 0.0;
  std::int32_t level = 0;
  std::int32_t money = 0;
  std::int64_t moneyEarned = 0;
  std::int64_t moneySpent = 0;
  std::array<std::int64_t, kMoneySourceCount> earnedBy{};
  std::int64_t customersServed = 0;
  std::size_t stationsBought = 0;
};

// The sample of this moment from the run's statistics; `money` is the player's.
TimelineSample TakeSample(double gameSeconds, std::int32_t money);

struct RunFigures {
  double gameSeconds = 0.0;
  std::int64_t frames = 0;
  double wallSeconds = 0.0;
  std::size_t liveObjectsMax = 0;
  std::uint64_t seed = 0;
  std::int32_t money = 0;
  std::vector<std::string> stationsLeft;
  std::vector<TimelineSample> timeline;
  const Autopilot* pilot = nullptr;
  // Window and screenshot runs: frame times (see desktop/DesktopApp.h), negative when none.
  double frameMsMedian = -1.0;
  double frameMsP99 = -1.0;
  double firstFrameMs = -1.0;
  // The signal that ended the run, 0 when it ran its course.
  int stoppedBySignal = 0;
};

// Names of the stations of the level played that are still to buy (StageManager::StationsLeft).
std::vector<std::string> StationsLeft(const Scene& scene);

// Fills money, stationsLeft and the pilot from `scene` (the level's managers).
void TakeSceneFigures(const Scene& scene, const Autopilot* pilot, RunFigures& figures);

// Writes the summary atomically; false (logged as "<front>: cannot write the summary: ...")
// when it failed.
bool WriteSummary(const std::filesystem::path& file, const RunFigures& figures,
                  std::string_view front);

}  // namespace sweetshop::app
