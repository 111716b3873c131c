#include "web/browser/WebApp.h"

#include "desktop/FrameTimes.h"
#include "desktop/Gl.h"
#include "desktop/GlContext.h"
#include "desktop/Renderer.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Storage.h"
#include "engine/ui/Input.h"
#include "game/Level.h"
#include "pilot/Autopilot.h"
#include "web/BrowserInput.h"
#include "web/CanvasSize.h"
#include "web/PageSummary.h"
#include "web/SaveTransfer.h"
#include "web/browser/OpenAlAudioBackend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <random>
#include <string>

// EM_ASM's JavaScript names its arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace sweetshop::desktop {

// WebGL names no renderer; the unmasked name tells SwiftShader (Chromium's CPU rasteriser).
bool CurrentContextIsSoftware() {
  return EM_ASM_INT({
           var gl = Module.ctx;
           var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
           var name = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
           // No regular expression: the preprocessor and clang-format space out its slashes.
           return name.indexOf("SwiftShader") >= 0 || name.indexOf("llvmpipe") >= 0 ? 1 : 0;
         }) != 0;
}

}  // namespace sweetshop::desktop

namespace sweetshop::web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kSummaryEveryMs = 500.0;  // between refreshes of the page's summary

struct App {
  Scene scene;
  WebOptions options;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  std::unique_ptr<desktop::Renderer> renderer;
  OpenAlAudioBackend* audio = nullptr;  // owned by Audio while set
  BrowserInput input;
  CanvasLayout layout;
  bool paused = false;
  bool stopped = false;  // after an import: the old game must not write the new save
  bool firstFrameShown = false;
  double lastFrameMs = -1.0;
  double lastSummaryMs = 0.0;
  std::int64_t frames = 0;
  desktop::FrameTimes intervals;
  desktop::FrameTimes work;
};

App* app = nullptr;  // one game per page, alive until the page goes

// The data directory lives in IndexedDB; each replaced file is written through (pre.js
// coalesces the writes and reports failures).
void SyncStorage() {
  EM_ASM({
    if (Module.sweetshopSync) Module.sweetshopSync();
  });
}

void Publish() {
  FrameFigures figures;
  figures.frames = app->frames;
  figures.paused = app->paused;
  figures.intervalMedianMs = app->intervals.Median();
  figures.intervalP99Ms = app->intervals.P99();
  figures.workMedianMs = app->work.Median();
  figures.workP99Ms = app->work.P99();
  const std::string json = SummaryJson(app->scene, figures);
  EM_ASM({ window.sweetshopSummary = JSON.parse(UTF8ToString($0)); }, json.c_str());
}

void SetPaused(bool on) {
  if (app->paused == on) return;
  app->paused = on;
  if (on) app->input.ReleaseAll();
  app->scene.SendApplicationPause(on);
  app->lastFrameMs = -1.0;  // the time away is not a frame
  if (on) SyncStorage();
  Publish();
}

// Canvas pixels of a point given in CSS pixels of the page (the canvas fills it from 0, 0).
glm::vec2 ToPixels(long cssX, long cssY) {
  return {static_cast<float>(static_cast<double>(cssX) * app->layout.ratio),
          static_cast<float>(static_cast<double>(cssY) * app->layout.ratio)};
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* /*user*/) {
  if (app->paused || app->stopped) return EM_FALSE;
  const glm::vec2 at = ToPixels(event->clientX, event->clientY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      app->input.MouseDown(event->button, at);
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      app->input.MouseMove(at);
      return EM_FALSE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      app->input.MouseUp(event->button, at);
      return EM_FALSE;
    default:
      return EM_FALSE;
  }
}

// Handled touches keep the browser from scrolling, zooming and making up mouse events.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* /*user*/) {
  if (app->paused || app->stopped) return EM_TRUE;
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    if (touch.isChanged == 0) continue;
    const glm::vec2 at = ToPixels(touch.clientX, touch.clientY);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        app->input.TouchStart(touch.identifier, at);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        app->input.TouchMove(touch.identifier, at);
        break;
      default:  // end, cancel
        app->input.TouchEnd(touch.identifier, at);
        break;
    }
  }
  return EM_TRUE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* /*user*/) {
  if (app->paused || app->stopped) return EM_FALSE;
  const std::string_view code = event->code;
  const bool known =
      type == EMSCRIPTEN_EVENT_KEYDOWN ? app->input.KeyDown(code) : app->input.KeyUp(code);
  // Arrows and space would scroll the page; other keys keep their browser meaning (F5, F11).
  return known && (code.substr(0, 5) == "Arrow" || code == "Space") ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnVisibility(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* /*user*/) {
  SetPaused(event->hidden != 0);
  return EM_FALSE;
}

void FitCanvas() {
  double cssWidth = 0.0;
  double cssHeight = 0.0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  app->layout = LayoutCanvas({cssWidth, cssHeight}, emscripten_get_device_pixel_ratio(),
                             app->options.pixelRatioCap);
  int width = 0;
  int height = 0;
  emscripten_get_canvas_element_size(kCanvas, &width, &height);
  if (width != app->layout.pixels.x || height != app->layout.pixels.y)
    emscripten_set_canvas_element_size(kCanvas, app->layout.pixels.x, app->layout.pixels.y);
}

EM_BOOL Frame(double nowMs, void* /*user*/) {
  if (app->stopped) return EM_FALSE;
  FitCanvas();
  if (app->paused) return EM_TRUE;
  const float dt = app->lastFrameMs < 0.0 ? 1.0f / 60.0f
                                          : static_cast<float>((nowMs - app->lastFrameMs) / 1000.0);
  if (app->lastFrameMs >= 0.0) app->intervals.Add(nowMs - app->lastFrameMs);
  app->lastFrameMs = nowMs;
  const glm::ivec2 size = app->layout.pixels;
  Input::SetScreenSize(size.x, size.y);
  const double started = emscripten_get_now();
  app->scene.Tick(dt);
  if (app->audio != nullptr) app->audio->Pump();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  app->renderer->Render(app->scene, size);
  app->work.Add(emscripten_get_now() - started);
  ++app->frames;
  if (!app->firstFrameShown) {
    app->firstFrameShown = true;
    EM_ASM({
      if (Module.sweetshopFirstFrame) Module.sweetshopFirstFrame();
    });
  }
  if (nowMs - app->lastSummaryMs >= kSummaryEveryMs) {
    app->lastSummaryMs = nowMs;
    Publish();
  }
  return EM_TRUE;
}

// The level, or the scene file asked for; false (logged) when it cannot be played.
bool LoadPlayScene(Scene& scene, const std::string& file) {
  if (file.empty()) return LoadLevel(scene, 1).ok;
  const std::optional<std::filesystem::path> path = Resources::Resolve(file);
  if (!path) return false;
  const SceneLoadResult loaded = SceneFile::Load(scene, *path);
  if (!loaded.ok) Log::Error("web: the scene cannot be played: {}", loaded.error);
  return loaded.ok;
}

void ShowProblem(const char* text) {
  EM_ASM(
      {
        if (Module.sweetshopProblem) Module.sweetshopProblem(UTF8ToString($0));
      },
      text);
}

}  // namespace

bool StartInBrowser(const WebOptions& options) {
  app = new App();  // lives as long as the page
  app->options = options;
  app->intervals.Reserve(1 << 14);
  app->work.Reserve(1 << 14);
  app->scene.MakeCurrent();

  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_TRUE;
  attributes.antialias = EM_FALSE;  // the canvas is at the screen's own pixels, up to the cap
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  app->context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (app->context <= 0) {
    Log::Error("web: this browser offers no WebGL 2");
    ShowProblem("This browser offers no WebGL 2, which the game needs.");
    return false;
  }
  emscripten_webgl_make_context_current(app->context);
  FitCanvas();
  Input::SetScreenSize(app->layout.pixels.x, app->layout.pixels.y);

  desktop::RenderSettings settings;
  settings.font = "/fonts/DejaVuSans.ttf";
  app->renderer = desktop::Renderer::Create(settings);
  if (!app->renderer) {
    ShowProblem("The game's shaders could not be built on this browser.");
    return false;
  }
  if (!LoadPlayScene(app->scene, options.scene)) {  // the reason is logged
    ShowProblem("The level could not be loaded.");
    return false;
  }
  if (auto backend = OpenAlAudioBackend::Open()) {
    app->audio = backend.get();
    Audio::SetBackend(std::move(backend));
  }
  if (options.autoplay)
    AttachAutopilot(app->scene, options.seed ? *options.seed : std::random_device{}());

  SetReplaceObserver([](const std::filesystem::path&, std::uint64_t) { SyncStorage(); });
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnMouse);
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  Publish();
  emscripten_request_animation_frame_loop(Frame, nullptr);
  return true;
}

}  // namespace sweetshop::web

// The page's side. Strings returned stay valid until the next call of the same function.
extern "C" {

EMSCRIPTEN_KEEPALIVE void sweetshop_pause(int on) {
  if (sweetshop::web::app != nullptr) sweetshop::web::SetPaused(on != 0);
}

// The save file's text, or nullptr with the reason in sweetshop_message().
EMSCRIPTEN_KEEPALIVE const char* sweetshop_export_save();
EMSCRIPTEN_KEEPALIVE int sweetshop_import_save(const char* text);
EMSCRIPTEN_KEEPALIVE const char* sweetshop_message();
}

namespace {
std::string exported;
std::string message;
}  // namespace

const char* sweetshop_export_save() {
  std::optional<std::string> bytes = sweetshop::web::ExportSave(&message);
  if (!bytes) return nullptr;
  exported = std::move(*bytes);
  return exported.c_str();
}

// 1 when the save was replaced: the game then stops for good (the page reloads once the
// data directory has reached IndexedDB), so it cannot write its old record over the new one.
int sweetshop_import_save(const char* text) {
  using sweetshop::web::app;
  const sweetshop::web::ImportResult result =
      sweetshop::web::ImportSave(text != nullptr ? text : "");
  message = result.message;
  if (result.ok && app != nullptr) {
    sweetshop::web::SetPaused(true);
    app->stopped = true;
  }
  return result.ok ? 1 : 0;
}

const char* sweetshop_message() {
  return message.c_str();
}
