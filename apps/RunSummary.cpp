/*
 * Turns the figures of a run into its JSON summary. The caller fills a RunFigures with times and
 * counts, TakeSceneFigures adds what only the live scene knows, and WriteSummary combines both
 * with the process-wide GameStats and log counters. TakeSample copies the same statistics at one
 * moment, for a timeline the caller collects. GameStats is read at the time of writing, so the
 * summary has to be written before the next run resets it, and while the pilot the figures point
 * to is still alive.
 */
#include "RunSummary.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "pilot/Autopilot.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "stations/StageManager.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace sweetshop::app {

namespace {

// Keeps three decimals of whatever unit comes in: 1.66666 seconds become 1.667, and a frame time
// of 16.6674 ms becomes 16.667.
double Rounded(double seconds) {
  return std::round(seconds * 1000.0) / 1000.0;
}

// The keys are spelled out by hand, so a new MoneySource appears in the summary only once it gets
// a line here.
nlohmann::ordered_json EarnedByJson(const std::array<std::int64_t, kMoneySourceCount>& earned) {
  return {{"counters", earned[static_cast<std::size_t>(MoneySource::Counters)]},
          {"tables", earned[static_cast<std::size_t>(MoneySource::Tables)]},
          {"offline", earned[static_cast<std::size_t>(MoneySource::Offline)]},
          {"other", earned[static_cast<std::size_t>(MoneySource::Other)]}};
}

// Used for the list of the whole run and for the list of each level visit, which keeps the two in
// the same shape.
nlohmann::ordered_json PurchaseJson(const StationPurchase& purchase) {
  nlohmann::ordered_json entry;
  entry["stageType"] = EnumName(purchase.stageType);
  entry["level"] = purchase.level;
  // Rounded to the frame, so the text does not depend on the last bits of a double.
  entry["gameSeconds"] = Rounded(purchase.gameSeconds);
  return entry;
}

}  // namespace

// StageManager decides what is still to buy; this only turns the types into names, in the order it
// gives them.
std::vector<std::string> StationsLeft(const Scene& scene) {
  std::vector<std::string> left;
  for (const StageType type : StageManager::StationsLeft(scene)) left.push_back(EnumName(type));
  return left;
}

// The totals are running ones, not amounts since the last sample, so a rate comes from subtracting
// two samples: 500 earned at 60 s and 800 at 120 s make 300 in that minute.
TimelineSample TakeSample(double gameSeconds, std::int32_t money) {
  const GameStats& stats = GameStats::Current();
  TimelineSample sample;
  sample.gameSeconds = gameSeconds;
  sample.level = stats.currentLevel;
  sample.money = money;
  sample.moneyEarned = stats.moneyEarned;
  sample.moneySpent = stats.moneySpent;
  sample.earnedBy = stats.earnedBy;
  sample.customersServed = stats.customersServed;
  sample.stationsBought = stats.stationsBought.size();
  return sample;
}

// `front` goes only into the log message, never into the file.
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
  summary["earnedBy"] = EarnedByJson(stats.earnedBy);
  nlohmann::ordered_json bought = nlohmann::ordered_json::array();
  for (const StationPurchase& purchase : stats.stationsBought)
    bought.push_back(PurchaseJson(purchase));
  summary["stationsBought"] = std::move(bought);
  summary["stationsLeft"] = figures.stationsLeft;
  summary["level"] = stats.currentLevel;
  nlohmann::ordered_json levels = nlohmann::ordered_json::array();
  for (const LevelVisit& visit : stats.levels) {
    nlohmann::ordered_json entry;
    entry["level"] = visit.level;
    entry["entered"] = Rounded(visit.enteredAt);
    // A negative completedAt means the level is not finished, and the empty json value is written
    // as null. A time of exactly 0 counts as finished.
    entry["completed"] = visit.completedAt < 0.0
                             ? nlohmann::ordered_json()
                             : nlohmann::ordered_json(Rounded(visit.completedAt));
    nlohmann::ordered_json purchases = nlohmann::ordered_json::array();
    for (const StationPurchase& purchase : visit.purchases)
      purchases.push_back(PurchaseJson(purchase));
    entry["purchases"] = std::move(purchases);
    levels.push_back(std::move(entry));
  }
  summary["levels"] = std::move(levels);
  summary["customersServed"] = stats.customersServed;
  summary["goodsMade"] = stats.goodsMade;
  summary["goodsSold"] = stats.goodsSold;
  summary["saveWrites"] = stats.saveWrites;
  summary["prefsWrites"] = stats.PrefsWrites();
  nlohmann::ordered_json staff = nlohmann::ordered_json::array();
  for (const StaffRecord& record : stats.staff) {
    nlohmann::ordered_json entry;
    entry["name"] = EnumName(record.station);
    entry["hired"] = Rounded(record.hiredAt);
    entry["deliveries"] = record.deliveries;
    entry["lastDelivery"] = Rounded(record.lastDelivery);
    // The end of the run is passed in, so the wait still going on then can be counted.
    entry["longestIdle"] = Rounded(record.LongestIdleUntil(figures.gameSeconds));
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
                            {"taps", c.taps},
                            {"roadsTaken", c.roadsTaken}};
  }
  // A negative median means no frames were timed, and all three keys are left out. The first frame
  // has its own check because a screenshot run sets the median but leaves firstFrameMs at -1.
  if (figures.frameMsMedian >= 0.0) {
    summary["frameMsMedian"] = Rounded(figures.frameMsMedian);
    summary["frameMsP99"] = Rounded(figures.frameMsP99);
    if (figures.firstFrameMs >= 0.0) summary["firstFrameMs"] = Rounded(figures.firstFrameMs);
  }
  if (figures.stoppedBySignal != 0) summary["stoppedBySignal"] = figures.stoppedBySignal;
  // A run that took no samples gets no timeline key, rather than an empty list.
  if (!figures.timeline.empty()) {
    nlohmann::ordered_json timeline = nlohmann::ordered_json::array();
    for (const TimelineSample& sample : figures.timeline) {
      nlohmann::ordered_json entry;
      entry["gameSeconds"] = Rounded(sample.gameSeconds);
      entry["level"] = sample.level;
      entry["money"] = sample.money;
      entry["moneyEarned"] = sample.moneyEarned;
      entry["moneySpent"] = sample.moneySpent;
      entry["earnedBy"] = EarnedByJson(sample.earnedBy);
      entry["customersServed"] = sample.customersServed;
      entry["stationsBought"] = sample.stationsBought;
      timeline.push_back(std::move(entry));
    }
    summary["timeline"] = std::move(timeline);
  }
  const WriteResult result = AtomicWriteFile(file, summary.dump(2) + "\n");
  if (!result.ok) Log::Error("{}: cannot write the summary: {}", front, result.error);
  return result.ok;
}

// Call it while the scene is alive and before WriteSummary. Without a GameManager the money keeps
// the value already in `figures`, and a null pilot leaves the autopilot key out of the summary.
void TakeSceneFigures(const Scene& scene, const Autopilot* pilot, RunFigures& figures) {
  if (const GameManager* game = GameManager::instance.Get()) figures.money = game->playerMoney;
  figures.stationsLeft = StationsLeft(scene);
  figures.pilot = pilot;
}

}  // namespace sweetshop::app
