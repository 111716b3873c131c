#pragma once
// The browser front end: the game in a WebGL 2 canvas ("#canvas", filling the page), driven by
// the browser's animation frames with real frame times (the scene's fixed physics step and
// timers run as on the desktop). The first finger or the left mouse button is the floating
// joystick, keys go to Input. The canvas follows the page's size and rotation at the device
// pixel ratio, capped. A hidden page pauses the game (SendApplicationPause), lets go of the
// pointer and keys, and writes the data directory through to IndexedDB.
//
// The page talks to it through the functions exported in WebApp.cpp (pause, export and import
// of the save) and reads window.sweetshopSummary (web/PageSummary.h), refreshed every half
// second and at every pause.

#include <cstdint>
#include <optional>
#include <string>

namespace sweetshop::web {

struct WebOptions {
  // A scene file inside the assets ("scenes/samples/physics.json") instead of the level.
  std::string scene;
  bool autoplay = false;
  std::optional<std::uint64_t> seed;
  double pixelRatioCap = 2.0;
};

// Loads the level and starts the frame loop; returns at once (the loop runs on the browser's
// frames). False, with the reason logged and shown on the page, when there is no WebGL 2 or the
// level cannot be loaded.
bool StartInBrowser(const WebOptions& options);

}  // namespace sweetshop::web
