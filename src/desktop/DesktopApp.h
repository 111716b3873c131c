#pragma once
// The desktop front end's entry points. The caller builds and loads the Scene; these run it.
//
//   RunWindowed      a resizable window with the game: real frame times, mouse or finger as
//                    the primary pointer, keys fed to Input, sound on the device.
//                    F11 toggles fullscreen, M toggles mute. Losing focus (or minimising)
//                    pauses: the scene hears SendApplicationPause(true), stops ticking and
//                    gets every held key and the pointer released; regaining focus resumes
//                    with SendApplicationPause(false). Closing the window sends
//                    SendApplicationQuit() and returns 0.
//   RenderScreenshot ticks and draws `frames` frames at a fixed 1/60 s step into an offscreen
//   target
//                    of width x height pixels and writes the last one as a PNG. Works under
//                    Xvfb with software GL. Audio stays on the null backend.
//
// Both make `scene` current, set the screen size for the widgets and the camera, and return
// with the GL context gone. Errors (no display, no 3.3 context, unwritable file) are logged
// with the "desktop: " prefix.

#include <filesystem>
#include <functional>
#include <string>

namespace sweetshop {
class Scene;
}

namespace sweetshop::desktop {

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
  // Logs the median and 99th percentile of the frame work (tick + draw) at the end.
  bool reportFrameTimes = true;
};

// 0 after the window was closed; 1 when no window could be opened.
int RunWindowed(Scene& scene, const WindowOptions& options = {});

// True when the PNG was written. `frames` below 1 counts as 1; sizes are clamped to
// 16..8192. `perFrame` runs before each tick.
bool RenderScreenshot(Scene& scene, const std::filesystem::path& file, int frames, int width,
                      int height, const std::function<void(Scene&)>& perFrame = {});

}  // namespace sweetshop::desktop
