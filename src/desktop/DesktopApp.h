#pragma once
// The desktop front end's entry points. The caller builds and loads the Scene; these run it.
//
//   RunWindowed      a resizable window with the game: real frame times, mouse or finger as
//                    the primary pointer, keys fed to Input, sound on the device.
//                    F11 toggles fullscreen. Minimising or hiding (and, with the power
//                    saver on, losing focus) pauses: the scene hears
//                    SendApplicationPause(true), stops ticking, nothing is drawn and every
//                    held key and the pointer are released; coming back resumes with
//                    SendApplicationPause(false). Closing the window, a quit or
//                    restart the game asks for, or `stopRequested` (a signal) sends
//                    SendApplicationQuit() and returns 0.
//   RenderScreenshot ticks and draws `frames` frames at a fixed 1/60 s step into an offscreen
//                    target of width x height pixels and writes the last one as a PNG. Works
//                    under Xvfb with software GL. Audio stays on the null backend.
//
// Frame times (the log line and WindowReport) run from the start of a frame's tick to the end
// of its drawing: after the buffer swap and a glFinish, so a software rasteriser's work, which
// happens at the swap, is counted. A power-saver pause to hold 30 frames a second comes after
// and is not counted.
//
// Both make `scene` current, set the screen size for the widgets and the camera, and return
// with the GL context gone. Errors (no display, no 3.3 context, unwritable file) are logged
// with the "desktop: " prefix.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sweetshop {
class Scene;
}

namespace sweetshop::desktop {

// What the game asks of the window, read after every tick.
struct WindowRequests {
  bool quit = false;     // end the run as closing the window does
  bool restart = false;  // end the run and report restart (the caller builds a new scene)
  bool shadows = true;
  float renderScale = 1.0f;  // share of the window's pixels the 3D scene is drawn at, 0.25..1
  bool powerSaver = false;   // at most 30 frames a second
};

// What a window run did, for summaries.
struct WindowReport {
  std::size_t frames = 0;
  double medianMs = 0.0;  // frame times as described above
  double p99Ms = 0.0;
  double firstFrameMs = -1.0;  // from `startedAt` to the first frame on screen; -1 without
  double gameSeconds = 0.0;
  double wallSeconds = 0.0;
  bool restart = false;
  bool stopped = false;  // `stopRequested` ended it
  bool paused = false;   // it was paused (hidden, or unfocused with the power saver) at times
};

struct WindowOptions {
  std::string title = "Sweetshop";
  int width = 1280;  // window size in screen points
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  bool audio = true;  // false keeps the null backend
  int samples = 4;    // multisampling of the frame; 1 = off. Always off on software GL.
  // Called before every tick, after the frame's input has been fed (debug hooks, autopilot).
  std::function<void(Scene&)> perFrame;
  // Stops after this many seconds of real time, or this many drawn frames, when above 0
  // (demos, smoke tests); the scene still hears SendApplicationQuit().
  double maxSeconds = 0.0;
  int maxFrames = 0;
  // Logs the median and 99th percentile of the frame times at the end.
  bool reportFrameTimes = true;
  std::function<WindowRequests()> requests;
  // Polled once a frame (also while paused); true ends the run cleanly.
  std::function<bool()> stopRequested;
  // When the program started, for the time to the first frame.
  std::optional<std::chrono::steady_clock::time_point> startedAt;
};

// 0 after the window was closed (or a quit, a restart or a stop); 1 when no window could be
// opened. `report`, when given, receives the run's figures.
int RunWindowed(Scene& scene, const WindowOptions& options = {}, WindowReport* report = nullptr);

struct ScreenshotReport {
  std::size_t frames = 0;  // frames drawn
  double medianMs = 0.0;   // tick, draw and glFinish of each frame
  double p99Ms = 0.0;
  bool stopped = false;  // `stopRequested` ended it before the last frame: no PNG written
};

// True when the PNG was written. `frames` below 1 counts as 1; sizes are clamped to
// 16..8192. `perFrame` runs before each tick; `stopRequested` is polled before each frame;
// `requests` (read after each tick) gives the shadows and the render scale, as in a window.
bool RenderScreenshot(Scene& scene, const std::filesystem::path& file, int frames, int width,
                      int height, const std::function<void(Scene&)>& perFrame = {},
                      const std::function<bool()>& stopRequested = {},
                      ScreenshotReport* report = nullptr,
                      const std::function<WindowRequests()>& requests = {});

// Leaves SIGINT and SIGTERM to the program's own handlers: SDL would otherwise turn them into
// a quit event that only a window's event loop reads. Call before the first window.
void LeaveSignalsToCaller();

}  // namespace sweetshop::desktop
