#include "DesktopRun.h"

#include "RunSummary.h"
#include "StopSignal.h"

#include "desktop/DesktopApp.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/prefs/Prefs.h"
#include "game/Level.h"
#include "game/ResetProgress.h"
#include "game/SettingsPanel.h"
#include "pilot/Autopilot.h"
#include "state/GameStats.h"

#include <chrono>
#include <random>

namespace sweetshop::app {
namespace {

// The level (or the scene file asked for) in a fresh current scene; false when it failed.
bool LoadPlayScene(Scene& scene, const RunOptions& options) {
  scene.MakeCurrent();
  if (options.scene.empty()) return LoadLevel(scene, options.level).ok;  // the reason is logged
  const SceneLoadResult loaded = SceneFile::Load(scene, options.scene);
  if (!loaded.ok) Log::Error("desktop: the scene cannot be played: {}", loaded.error);
  return loaded.ok;
}

Autopilot* MaybeAttachAutopilot(Scene& scene, const RunOptions& options, std::uint64_t seed) {
  if (!options.autoplay) return nullptr;
  return AttachAutopilot(scene, seed);
}

// What the settings panel asks of the window; defaults in a scene without one.
desktop::WindowRequests Requests(const Ref<SettingsPanel>& panel) {
  desktop::WindowRequests wanted;
  const SettingsPanel* live = panel.Get();
  if (live == nullptr) return wanted;
  const PlayerSettings& settings = live->settings();
  wanted.quit = live->quitRequested();
  wanted.restart = live->resetRequested();
  wanted.shadows = settings.shadowsOn;
  wanted.renderScale = static_cast<float>(settings.renderScale) / 100.0f;
  wanted.powerSaver = settings.powerSaver;
  return wanted;
}

// Whatever a run changed in memory and could not write yet goes out before the program ends.
void SavePreferences() {
  Prefs& prefs = Prefs::Instance();
  if (!prefs.saved()) prefs.Save();
}

bool MaybeWriteSummary(const RunOptions& options, RunFigures& figures, const Scene& scene,
                       const Autopilot* pilot) {
  if (options.summary.empty()) return true;
  TakeSceneFigures(scene, pilot, figures);
  figures.stoppedBySignal = StopSignal();
  return WriteSummary(options.summary, figures, "desktop");
}

// One window run on a fresh scene, which is gone when this returns. `restart`: the player
// asked for a reset.
int PlayOnce(const RunOptions& options, std::uint64_t seed, bool& restart) {
  GameStats::Reset();
  Scene scene;
  if (!LoadPlayScene(scene, options)) return 1;
  const Ref<Autopilot> pilot(MaybeAttachAutopilot(scene, options, seed));
  const Ref<SettingsPanel> panel(scene.FindObjectOfType<SettingsPanel>(true));
  desktop::WindowOptions window;
  window.fullscreen = options.fullscreen;
  window.width = options.width;
  window.height = options.height;
  if (options.framesGiven) window.maxFrames = options.frames;
  window.requests = [&panel] { return Requests(panel); };
  window.stopRequested = &StopRequested;
  window.startedAt = options.startedAt;
  desktop::WindowReport report;
  const int code = desktop::RunWindowed(scene, window, &report);
  SavePreferences();
  if (code != 0) return code;
  RunFigures figures;
  figures.seed = seed;
  figures.frames = static_cast<std::int64_t>(report.frames);
  figures.gameSeconds = report.gameSeconds;
  figures.wallSeconds = report.wallSeconds;
  figures.liveObjectsMax = scene.liveObjectCount();
  figures.frameMsMedian = report.medianMs;
  figures.frameMsP99 = report.p99Ms;
  figures.firstFrameMs = report.firstFrameMs;
  if (!MaybeWriteSummary(options, figures, scene, pilot.Get())) return 1;
  restart = report.restart;
  return StopExitCode();
}

}  // namespace

int RunDesktop(const RunOptions& options) {
  desktop::LeaveSignalsToCaller();
  const std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
  // A reset ends the window's run; the progress moves aside once that scene is gone (nothing of
  // it can write again) and the level starts again from nothing.
  RunOptions run = options;
  for (;;) {
    bool restart = false;
    const int code = PlayOnce(run, seed, restart);
    if (code != 0 || !restart) return code;
    if (!ResetProgress().ok) return 1;  // logged; the old files stay where they were
    run.level = 1;                      // a fresh start has reached only the first shop
  }
}

int RunScreenshot(const RunOptions& options) {
  desktop::LeaveSignalsToCaller();
  GameStats::Reset();
  const std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
  Scene scene;
  if (!LoadPlayScene(scene, options)) return 1;
  const Ref<Autopilot> pilot(MaybeAttachAutopilot(scene, options, seed));
  const Ref<SettingsPanel> panel(scene.FindObjectOfType<SettingsPanel>(true));
  const int frames = std::max(options.frames, 1);
  int frame = 0;
  // The menu opens on the last frame's tick, so the picture shows it over the running shop.
  const auto perFrame = [&](Scene& /*scene*/) {
    if (++frame == frames && options.openSettings) {
      if (SettingsPanel* live = panel.Get()) live->OpenMenu();
    }
  };
  const auto wallStart = std::chrono::steady_clock::now();
  desktop::ScreenshotReport report;
  const bool written = desktop::RenderScreenshot(scene, options.screenshot, frames, options.width,
                                                 options.height, perFrame, &StopRequested, &report,
                                                 [&panel] { return Requests(panel); });
  scene.SendApplicationQuit();
  SavePreferences();
  RunFigures figures;
  figures.seed = seed;
  figures.frames = static_cast<std::int64_t>(report.frames);
  figures.gameSeconds = scene.clock().time;
  figures.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  figures.liveObjectsMax = scene.liveObjectCount();
  figures.frameMsMedian = report.medianMs;
  figures.frameMsP99 = report.p99Ms;
  const bool summarised = MaybeWriteSummary(options, figures, scene, pilot.Get());
  if (report.stopped) {
    Log::Info("desktop: stopped by signal {} after {} frames; no picture written", StopSignal(),
              report.frames);
    return StopExitCode();
  }
  if (!written || !summarised) return 1;
  Log::Info("desktop: wrote {} after {} frames", options.screenshot.string(), frames);
  return 0;
}

}  // namespace sweetshop::app
