#include "RunSummary.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "pilot/Autopilot.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "stations/StageNode.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace sweetshop::app {

std::vector<std::string> StationsLeft(const Scene& scene) {
  std::vector<std::string> left;
  for (const StageNode* node : scene.FindObjectsOfType<StageNode>(true)) {
    if (node->currentLevel != 0 || node->nodeLevels.empty() || node->nodeLevels[0].needMoney == -1)
      continue;
    left.push_back(EnumName(node->stageType));
  }
  return left;
}

bool WriteSummary(const std::filesystem::path& file, const RunFigures& figures,
                  std::string_view front) {
  const GameStats& stats = GameStats::Current();
  nlohmann::ordered_json summary;
  summary["gameSeconds"] = figures.gameSeconds;
  summary["frames"] = figures.frames;
  summary["wallSeconds"] = figures.wallSeconds;
  summary["seed"] = figures.seed;
  summary["money"] = figures.money;
  summary["moneyEarned"] = stats.moneyEarned;
  summary["moneySpent"] = stats.moneySpent;
  nlohmann::ordered_json bought = nlohmann::ordered_json::array();
  for (const StationPurchase& purchase : stats.stationsBought) {
    nlohmann::ordered_json entry;
    entry["stageType"] = EnumName(purchase.stageType);
    entry["level"] = purchase.level;
    // Rounded to the frame, so the text does not depend on the last bits of a double.
    entry["gameSeconds"] = std::round(purchase.gameSeconds * 1000.0) / 1000.0;
    bought.push_back(std::move(entry));
  }
  summary["stationsBought"] = std::move(bought);
  summary["stationsLeft"] = figures.stationsLeft;
  summary["customersServed"] = stats.customersServed;
  summary["goodsMade"] = stats.goodsMade;
  summary["goodsSold"] = stats.goodsSold;
  summary["saveWrites"] = stats.saveWrites;
  nlohmann::ordered_json staff = nlohmann::ordered_json::array();
  const auto rounded = [](double seconds) { return std::round(seconds * 1000.0) / 1000.0; };
  for (const StaffRecord& record : stats.staff) {
    nlohmann::ordered_json entry;
    entry["name"] = EnumName(record.station);
    entry["hired"] = rounded(record.hiredAt);
    entry["deliveries"] = record.deliveries;
    entry["lastDelivery"] = rounded(record.lastDelivery);
    entry["longestIdle"] = rounded(record.LongestIdleUntil(figures.gameSeconds));
    staff.push_back(std::move(entry));
  }
  summary["staff"] = std::move(staff);
  summary["errorsLogged"] = Log::Count(LogLevel::Error);
  summary["warningsLogged"] = Log::Count(LogLevel::Warning);
  summary["liveObjectsMax"] = figures.liveObjectsMax;
  if (const Autopilot* pilot = figures.pilot) {
    const Autopilot::Counters& c = pilot->counters();
    summary["autopilot"] = {{"tasks", c.tasks},
                            {"tasksFailed", c.tasksFailed},
                            {"padsBought", c.padsBought},
                            {"upgradesBought", c.upgradesBought},
                            {"taps", c.taps}};
  }
  if (figures.frameMsMedian >= 0.0) {
    const auto ms = [](double value) { return std::round(value * 1000.0) / 1000.0; };
    summary["frameMsMedian"] = ms(figures.frameMsMedian);
    summary["frameMsP99"] = ms(figures.frameMsP99);
    if (figures.firstFrameMs >= 0.0) summary["firstFrameMs"] = ms(figures.firstFrameMs);
  }
  if (figures.stoppedBySignal != 0) summary["stoppedBySignal"] = figures.stoppedBySignal;
  const WriteResult result = AtomicWriteFile(file, summary.dump(2) + "\n");
  if (!result.ok) Log::Error("{}: cannot write the summary: {}", front, result.error);
  return result.ok;
}

void TakeSceneFigures(const Scene& scene, const Autopilot* pilot, RunFigures& figures) {
  if (const GameManager* game = GameManager::instance.Get()) figures.money = game->playerMoney;
  figures.stationsLeft = StationsLeft(scene);
  figures.pilot = pilot;
}

}  // namespace sweetshop::app
