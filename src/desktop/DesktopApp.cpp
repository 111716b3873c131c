#include "desktop/DesktopApp.h"

#include "desktop/EventRouter.h"
#include "desktop/FrameTimes.h"
#include "desktop/GlContext.h"
#include "desktop/InputBridge.h"
#include "desktop/Offscreen.h"
#include "desktop/Renderer.h"
#include "desktop/SdlAudioBackend.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace sweetshop::desktop {

namespace {

constexpr float kFixedStep = 1.0f / 60.0f;

double Seconds(Uint64 from, Uint64 to) {
  return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Restores the null audio backend however the run ends.
struct AudioSession {
  explicit AudioSession(bool enabled) {
    if (!enabled) return;
    if (auto backend = SdlAudioBackend::Open()) {
      Audio::SetBackend(std::move(backend));
      active = true;
    }
  }
  ~AudioSession() {
    if (active) Audio::SetBackend(nullptr);
  }
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;
  bool active = false;
};

std::unique_ptr<GlContext> OpenWindow(const WindowOptions& options) {
  ContextOptions context;
  context.title = options.title;
  context.width = options.width;
  context.height = options.height;
  context.fullscreen = options.fullscreen;
  context.vsync = options.vsync;
  return GlContext::Create(context);
}

// Where the frame is drawn: straight into the window, or into a multisampled target of the
// window's size that is resolved into it. Multisampling multiplies a software rasteriser's
// work, so there the window is drawn into directly.
class WindowTarget {
 public:
  WindowTarget(int samples, bool software) : samples_(software ? 1 : std::clamp(samples, 1, 16)) {
    if (software && samples > 1) Log::Info("desktop: software GL, multisampling off");
  }
  // A smaller 3D pass (`sceneScale` below 1) is stretched into the window itself: a lower
  // quality setting has no use for multisampling, and a stretched copy cannot go into it.
  void Begin(glm::ivec2 size, float sceneScale) {
    if (sceneScale < 1.0f) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      direct_ = true;
      return;
    }
    direct_ = false;
    if (samples_ > 1 && (!target_ || target_->size() != size)) {
      target_.reset();
      target_ = OffscreenTarget::Create(size, samples_);
      if (!target_) samples_ = 1;  // logged; draw straight into the window from now on
    }
    if (target_) {
      target_->Bind();
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
  }
  void End(glm::ivec2 size) {
    if (target_ && !direct_) target_->Present(0, size);
  }
  void Release() { target_.reset(); }

 private:
  int samples_;
  bool direct_ = false;
  std::unique_ptr<OffscreenTarget> target_;
};

}  // namespace

int RunWindowed(Scene& scene, const WindowOptions& options, WindowReport* report) {
  scene.MakeCurrent();
  // One pointer: SDL's touch-made mouse events and mouse-made touches would feed it twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  std::unique_ptr<GlContext> window = OpenWindow(options);
  if (!window) return 1;
  std::unique_ptr<Renderer> renderer = Renderer::Create();
  if (!renderer) return 1;
  WindowTarget target(options.samples, window->software());
  // Opened after the first frame is on screen: making the clips takes longer than the frame.
  std::optional<AudioSession> audio;
  InputBridge input;
  EventRouter events(scene, input);
  FrameTimes times;
  times.Reserve(1 << 14);
  WindowReport figures;

  const Uint64 started = SDL_GetPerformanceCounter();
  const double startGameTime = scene.clock().time;
  Uint64 last = started;
  for (;;) {
    const glm::ivec2 drawable = window->DrawableSize();
    const glm::ivec2 points = window->WindowSize();
    const glm::vec2 scale(
        points.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(points.x) : 1.0f,
        points.y > 0 ? static_cast<float>(drawable.y) / static_cast<float>(points.y) : 1.0f);
    const bool wasPaused = events.paused();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) events.Handle(event, scale, drawable);
    if (events.quitRequested()) break;
    if (options.stopRequested && options.stopRequested()) {
      figures.stopped = true;
      break;
    }
    if (events.TakeFullscreenToggle()) window->SetFullscreen(!window->fullscreen());
    if (options.maxSeconds > 0.0 &&
        Seconds(started, SDL_GetPerformanceCounter()) >= options.maxSeconds)
      break;
    if (options.maxFrames > 0 && static_cast<int>(times.count()) >= options.maxFrames) break;
    if (events.paused() || drawable.x < 1 || drawable.y < 1) {
      figures.paused = figures.paused || events.paused();
      SDL_Delay(30);
      continue;
    }
    if (wasPaused) last = SDL_GetPerformanceCounter();  // the time away is not a frame

    const Uint64 now = SDL_GetPerformanceCounter();
    const auto dt = static_cast<float>(Seconds(last, now));
    last = now;
    Input::SetScreenSize(drawable.x, drawable.y);
    if (options.perFrame) options.perFrame(scene);
    scene.Tick(dt);
    const WindowRequests wanted = options.requests ? options.requests() : WindowRequests{};
    events.SetPauseWhenUnfocused(wanted.powerSaver);
    renderer->meshSettings().shadows = wanted.shadows;
    target.Begin(drawable, wanted.renderScale);
    renderer->Render(scene, drawable, wanted.renderScale);
    target.End(drawable);
    window->Present();
    // The swap only queues the frame; a software rasteriser draws it then. Wait for it, so the
    // time is the frame's whole cost.
    glFinish();
    const Uint64 done = SDL_GetPerformanceCounter();
    times.Add(Seconds(now, done) * 1000.0);
    if (figures.firstFrameMs < 0.0 && options.startedAt) {
      figures.firstFrameMs = std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - *options.startedAt)
                                 .count();
      Log::Info("desktop: first frame on screen {:.0f} ms after start", figures.firstFrameMs);
    }
    if (!audio) audio.emplace(options.audio);
    if (wanted.quit) break;
    if (wanted.restart) {
      figures.restart = true;
      break;
    }
    if (wanted.powerSaver) {
      constexpr double kPowerSaverFrame = 1.0 / 30.0;
      const double spent = Seconds(now, SDL_GetPerformanceCounter());
      if (spent < kPowerSaverFrame)
        SDL_Delay(static_cast<Uint32>((kPowerSaverFrame - spent) * 1000.0));
    }
  }
  scene.SendApplicationQuit();
  figures.frames = times.count();
  figures.medianMs = times.Median();
  figures.p99Ms = times.P99();
  figures.gameSeconds = scene.clock().time - startGameTime;
  figures.wallSeconds = Seconds(started, SDL_GetPerformanceCounter());
  if (options.reportFrameTimes && times.count() > 0) {
    Log::Info(
        "desktop: {} frames, frame time (tick, draw, swap and finish) median {:.2f} ms, 99th "
        "percentile {:.2f} ms",
        times.count(), times.Median(), times.P99());
  }
  if (report != nullptr) *report = figures;
  target.Release();  // GL objects go before the context they live in
  renderer.reset();
  return 0;
}

bool RenderScreenshot(Scene& scene, const std::filesystem::path& file, int frames, int width,
                      int height, const std::function<void(Scene&)>& perFrame,
                      const std::function<bool()>& stopRequested, ScreenshotReport* report,
                      const std::function<WindowRequests()>& requests) {
  scene.MakeCurrent();
  std::unique_ptr<OffscreenRenderer> offscreen = OffscreenRenderer::Create(width, height, 4);
  if (!offscreen) return false;
  const glm::ivec2 size = offscreen->size();
  frames = std::max(frames, 1);
  bool singleSampled = false;
  FrameTimes times;
  times.Reserve(static_cast<std::size_t>(frames));
  ScreenshotReport figures;
  for (int i = 0; i < frames; ++i) {
    if (stopRequested && stopRequested()) {
      figures.stopped = true;
      break;
    }
    const Uint64 start = SDL_GetPerformanceCounter();
    Input::SetScreenSize(size.x, size.y);
    if (perFrame) perFrame(scene);
    scene.Tick(kFixedStep);
    const WindowRequests wanted = requests ? requests() : WindowRequests{};
    // A smaller 3D pass is stretched into a single-sampled target, as in the window.
    if (wanted.renderScale < 1.0f && !singleSampled) {
      offscreen.reset();
      offscreen = OffscreenRenderer::Create(width, height, 1);
      if (!offscreen) return false;
      singleSampled = true;
    }
    offscreen->renderer().meshSettings().shadows = wanted.shadows;
    offscreen->Render(scene, wanted.renderScale);
    offscreen->Finish();
    times.Add(Seconds(start, SDL_GetPerformanceCounter()) * 1000.0);
  }
  figures.frames = times.count();
  figures.medianMs = times.Median();
  figures.p99Ms = times.P99();
  if (report != nullptr) *report = figures;
  if (times.count() > 0) {
    Log::Info(
        "desktop: {} frames, frame time (tick, draw and finish) median {:.2f} ms, 99th "
        "percentile {:.2f} ms",
        times.count(), times.Median(), times.P99());
  }
  if (figures.stopped) return false;
  const bool ok = WritePng(file, offscreen->Read());
  if (ok) Log::Info("desktop: wrote {} ({}x{}, {} frames)", file.string(), size.x, size.y, frames);
  return ok;
}

void LeaveSignalsToCaller() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

}  // namespace sweetshop::desktop
