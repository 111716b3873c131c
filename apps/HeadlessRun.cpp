#include "HeadlessRun.h"

#include "RunSummary.h"
#include "StopSignal.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Storage.h"
#include "game/Level.h"
#include "pilot/Autopilot.h"
#include "state/GameManager.h"
#include "state/GameStats.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string_view>

namespace sweetshop::app {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr std::int64_t kTimelineFrames = 600;  // one sample every 10 game seconds

}  // namespace

int RunHeadless(const RunOptions& options) {
  GameStats::Reset();
  Scene scene;
  scene.MakeCurrent();
  if (options.scene.empty()) {
    if (!LoadLevel(scene, options.level).ok) return 1;  // the reason is logged
    Log::Info("headless: playing level {} for {} game seconds", options.level, options.seconds);
  } else {
    const SceneLoadResult loaded = SceneFile::Load(scene, options.scene);
    SWEETSHOP_GUARD_V(loaded.ok, 1, Error, "headless: the scene cannot be played: {}",
                      loaded.error);
    Log::Info("headless: playing {} for {} game seconds", options.scene.string(), options.seconds);
  }

  RunFigures figures;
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
  std::int32_t money = 0;
  std::int64_t played = 0;
  for (; played < frames && !StopRequested(); ++played) {
    scene.Tick(kFrameSeconds);
    figures.liveObjectsMax = std::max(figures.liveObjectsMax, scene.liveObjectCount());
    // Between two shops there is no game manager for a frame; the money is what it was.
    if (const GameManager* game = GameManager::instance.Get()) money = game->playerMoney;
    if ((played + 1) % kTimelineFrames == 0)
      figures.timeline.push_back(TakeSample(static_cast<double>(played + 1) / 60.0, money));
  }
  figures.stoppedBySignal = StopSignal();
  figures.frames = played;
  figures.gameSeconds = static_cast<double>(played) / 60.0;
  figures.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  TakeSceneFigures(scene, pilotRef.Get(), figures);
  scene.SendApplicationQuit();
  Log::Info("headless: {} frames, {:.1f} game seconds in {:.2f} s ({:.0f}x real time)",
            figures.frames, figures.gameSeconds, figures.wallSeconds,
            figures.wallSeconds > 0.0 ? figures.gameSeconds / figures.wallSeconds : 0.0);

  if (!options.summary.empty() && !WriteSummary(options.summary, figures, "headless")) return 1;
  return StopExitCode();
}

}  // namespace sweetshop::app
