/*
 * Plays a scene with no window by ticking it a set number of equal frames, then reports the run as
 * a log line and, when asked, a JSON file. RunHeadless gathers a RunFigures from the loop and the
 * scene, and WriteSummary joins it with the totals in GameStats and the log's counters. Those
 * totals are shared state, so they are reset before the level loads. The figures carry a bare
 * pointer to the pilot, so the summary must be written while the scene still exists.
 */
#include "HeadlessRun.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Storage.h"
#include "game/Level.h"
#include "pilot/Autopilot.h"
#include "state/GameManager.h"
#include "state/GameStats.h"
#include "stations/StageNode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string_view>

namespace sweetshop::app {
namespace {

// As a float this is slightly more than 1/60, which is why the frame count is rounded and the
// final game time is worked out from the count.
constexpr float kFrameSeconds = 1.0f / 60.0f;

// Filled in by RunHeadless once the loop is over, apart from the seed and the running maximum of
// live objects. The pilot is not owned and stays null without autoplay.
struct RunFigures {
  double gameSeconds = 0.0;
  std::int64_t frames = 0;
  double wallSeconds = 0.0;
  std::size_t liveObjectsMax = 0;
  std::uint64_t seed = 0;
  std::int32_t money = 0;
  std::vector<std::string> stationsLeft;
  const Autopilot* pilot = nullptr;
};

// Nodes still at level 0 whose first level can be bought (a price of exactly -1 cannot).
std::vector<std::string> StationsLeft(const Scene& scene) {
  std::vector<std::string> left;
  for (const StageNode* node : scene.FindObjectsOfType<StageNode>(true)) {
    // The empty check has to come before nodeLevels[0] is read.
    if (node->currentLevel != 0 || node->nodeLevels.empty() || node->nodeLevels[0].needMoney == -1)
      continue;
    left.push_back(EnumName(node->stageType));
  }
  return left;
}

// ordered_json writes keys in the order they are first assigned, so moving a line here moves the
// key in the file.
bool WriteSummary(const std::filesystem::path& file, const RunFigures& figures) {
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
  summary["prefsWrites"] = stats.PrefsWrites();
  nlohmann::ordered_json staff = nlohmann::ordered_json::array();
  // Three decimals: 100 frames are 1.6666... s and come out as 1.667. A lastDelivery of -1 stays
  // -1.
  const auto rounded = [](double seconds) { return std::round(seconds * 1000.0) / 1000.0; };
  for (const StaffRecord& record : stats.staff) {
    nlohmann::ordered_json entry;
    entry["name"] = EnumName(record.station);
    entry["hired"] = rounded(record.hiredAt);
    entry["deliveries"] = record.deliveries;
    entry["lastDelivery"] = rounded(record.lastDelivery);
    // Measured up to the end of the run, so that time since the last delivery can count too.
    entry["longestIdle"] = rounded(record.LongestIdleUntil(figures.gameSeconds));
    staff.push_back(std::move(entry));
  }
  summary["staff"] = std::move(staff);
  summary["errorsLogged"] = Log::Count(LogLevel::Error);
  summary["warningsLogged"] = Log::Count(LogLevel::Warning);
  summary["liveObjectsMax"] = figures.liveObjectsMax;
  // Without a pilot the key is left out altogether, so readers must not expect it.
  if (const Autopilot* pilot = figures.pilot) {
    const Autopilot::Counters& c = pilot->counters();
    summary["autopilot"] = {{"tasks", c.tasks},
                            {"tasksFailed", c.tasksFailed},
                            {"padsBought", c.padsBought},
                            {"upgradesBought", c.upgradesBought},
                            {"taps", c.taps}};
  }
  const WriteResult result = AtomicWriteFile(file, summary.dump(2) + "\n");
  if (!result.ok) Log::Error("headless: cannot write the summary: {}", result.error);
  return result.ok;
}

}  // namespace

int RunHeadless(const RunOptions& options) {
  GameStats::Reset();
  Scene scene;
  scene.MakeCurrent();
  if (options.scene.empty()) {
    if (!LoadLevel(scene, 1).ok) return 1;  // the reason is logged
    Log::Info("headless: playing level 1 for {} game seconds", options.seconds);
  } else {
    const SceneLoadResult loaded = SceneFile::Load(scene, options.scene);
    SWEETSHOP_GUARD_V(loaded.ok, 1, Error, "headless: the scene cannot be played: {}",
                      loaded.error);
    Log::Info("headless: playing {} for {} game seconds", options.scene.string(), options.seconds);
  }

  RunFigures figures;
  // A drawn seed is kept in the figures as well, so the summary names the seed that repeats the
  // run.
  figures.seed = options.seed ? *options.seed : std::random_device{}();
  Autopilot* pilot = options.autoplay ? AttachAutopilot(scene, figures.seed) : nullptr;
  // SWEETSHOP_PILOT_TRACE=1 logs the pilot's every task, for tuning the level with it.
  if (const char* trace = std::getenv("SWEETSHOP_PILOT_TRACE");
      pilot != nullptr && trace != nullptr)
    pilot->trace = std::string_view(trace) == "1";
  const Ref<Autopilot> pilotRef(pilot);

  // Frames are counted, not accumulated, so long runs land on exactly seconds x 60 frames.
  const auto frames = static_cast<std::int64_t>(std::llround(options.seconds / kFrameSeconds));
  const auto wallStart = std::chrono::steady_clock::now();
  // 60 seconds divided by the float step gives just under 3600, which llround makes 3600 ticks.
  // With 0 seconds the loop is skipped and liveObjectsMax stays 0.
  for (std::int64_t i = 0; i < frames; ++i) {
    scene.Tick(kFrameSeconds);
    figures.liveObjectsMax = std::max(figures.liveObjectsMax, scene.liveObjectCount());
  }
  figures.frames = frames;
  // Divides by an exact 60.0 instead of multiplying by the float step, so 3600 frames give exactly
  // 60 seconds.
  figures.gameSeconds = static_cast<double>(frames) / 60.0;
  figures.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  // Money and stations are read before the quit is sent, so they show the shop as the last tick
  // left it. Without a GameManager the money stays 0.
  if (const GameManager* game = GameManager::instance.Get()) figures.money = game->playerMoney;
  figures.stationsLeft = StationsLeft(scene);
  figures.pilot = pilotRef.Get();
  scene.SendApplicationQuit();
  Log::Info("headless: {} frames, {:.1f} game seconds in {:.2f} s ({:.0f}x real time)",
            figures.frames, figures.gameSeconds, figures.wallSeconds,
            figures.wallSeconds > 0.0 ? figures.gameSeconds / figures.wallSeconds : 0.0);

  // Comes after SendApplicationQuit, so saves counted in GameStats during the quit are part of the
  // summary.
  if (!options.summary.empty() && !WriteSummary(options.summary, figures)) return 1;
  return 0;
}

}  // namespace sweetshop::app
