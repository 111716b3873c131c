#include "DesktopRun.h"

#include "desktop/DesktopApp.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "game/Level.h"
#include "pilot/Autopilot.h"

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

void MaybeAttachAutopilot(Scene& scene, const RunOptions& options) {
  if (!options.autoplay) return;
  AttachAutopilot(scene, options.seed ? *options.seed : std::random_device{}());
}

}  // namespace

int RunDesktop(const RunOptions& options) {
  Scene scene;
  if (!LoadPlayScene(scene, options)) return 1;
  MaybeAttachAutopilot(scene, options);
  desktop::WindowOptions window;
  window.fullscreen = options.fullscreen;
  window.width = options.width;
  window.height = options.height;
  if (options.framesGiven) window.maxFrames = options.frames;
  return desktop::RunWindowed(scene, window);
}

int RunScreenshot(const RunOptions& options) {
  Scene scene;
  if (!LoadPlayScene(scene, options)) return 1;
  MaybeAttachAutopilot(scene, options);
  const bool written = desktop::RenderScreenshot(scene, options.screenshot, options.frames,
                                                 options.width, options.height);
  if (!written) return 1;
  Log::Info("desktop: wrote {} after {} frames", options.screenshot.string(), options.frames);
  return 0;
}

}  // namespace sweetshop::app
