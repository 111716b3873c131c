#pragma once
// The JSON summary of a run (--summary), shared by the headless, window and screenshot runs.
//
//   gameSeconds, frames, wallSeconds, seed, money, moneyEarned, moneySpent,
//   stationsBought [{stageType, level, gameSeconds}], stationsLeft [stageType...],
//   customersServed, goodsMade, goodsSold, saveWrites,
//   staff [{name, hired, deliveries, lastDelivery, longestIdle}], errorsLogged,
//   warningsLogged, liveObjectsMax, autopilot {...} (with --autoplay),
//   frameMsMedian, frameMsP99, firstFrameMs (window and screenshot runs; milliseconds),
//   stoppedBySignal (when SIGINT or SIGTERM ended the run)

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

struct RunFigures {
  double gameSeconds = 0.0;
  std::int64_t frames = 0;
  double wallSeconds = 0.0;
  std::size_t liveObjectsMax = 0;
  std::uint64_t seed = 0;
  std::int32_t money = 0;
  std::vector<std::string> stationsLeft;
  const Autopilot* pilot = nullptr;
  // Window and screenshot runs: frame times (see desktop/DesktopApp.h), negative when none.
  double frameMsMedian = -1.0;
  double frameMsP99 = -1.0;
  double firstFrameMs = -1.0;
  // The signal that ended the run, 0 when it ran its course.
  int stoppedBySignal = 0;
};

// Nodes still at level 0 whose first level can be bought (a price of exactly -1 cannot).
std::vector<std::string> StationsLeft(const Scene& scene);

// Fills money, stationsLeft and the pilot from `scene` (the level's managers).
void TakeSceneFigures(const Scene& scene, const Autopilot* pilot, RunFigures& figures);

// Writes the summary atomically; false (logged as "<front>: cannot write the summary: ...")
// when it failed.
bool WriteSummary(const std::filesystem::path& file, const RunFigures& figures,
                  std::string_view front);

}  // namespace sweetshop::app
