#include "HeadlessRun.h"

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneFile.h"
#include "platform/Storage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sweetshop::app {
namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;

struct RunFigures {
  double gameSeconds = 0.0;
  std::int64_t frames = 0;
  double wallSeconds = 0.0;
  std::size_t liveObjectsMax = 0;
};

bool WriteSummary(const std::filesystem::path& file, const RunFigures& figures) {
  nlohmann::ordered_json summary;
  summary["gameSeconds"] = figures.gameSeconds;
  summary["frames"] = figures.frames;
  summary["wallSeconds"] = figures.wallSeconds;
  summary["errorsLogged"] = Log::Count(LogLevel::Error);
  summary["warningsLogged"] = Log::Count(LogLevel::Warning);
  summary["liveObjectsMax"] = figures.liveObjectsMax;
  const WriteResult result = AtomicWriteFile(file, summary.dump(2) + "\n");
  if (!result.ok) Log::Error("headless: cannot write the summary: {}", result.error);
  return result.ok;
}

}  // namespace

int RunHeadless(const RunOptions& options) {
  Scene scene;
  scene.MakeCurrent();
  const SceneLoadResult loaded = SceneFile::Load(scene, options.scene);
  if (!loaded.ok) {
    Log::Error("headless: the scene cannot be played: {}", loaded.error);
    return 1;
  }
  Log::Info("headless: playing {} for {} game seconds", options.scene.string(), options.seconds);

  // Frames are counted, not accumulated, so long runs land on exactly seconds x 60 frames.
  const auto frames = static_cast<std::int64_t>(std::llround(options.seconds / kFrameSeconds));
  RunFigures figures;
  const auto wallStart = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < frames; ++i) {
    scene.Tick(kFrameSeconds);
    figures.liveObjectsMax = std::max(figures.liveObjectsMax, scene.liveObjectCount());
  }
  scene.SendApplicationQuit();
  figures.frames = frames;
  figures.gameSeconds = static_cast<double>(frames) / 60.0;
  figures.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  Log::Info("headless: {} frames, {:.1f} game seconds in {:.2f} s", figures.frames,
            figures.gameSeconds, figures.wallSeconds);

  if (!options.summary.empty() && !WriteSummary(options.summary, figures)) return 1;
  return 0;
}

}  // namespace sweetshop::app
