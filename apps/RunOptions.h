#pragma once
// What the command line asked the `sweetshop` executable to do.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sweetshop::app {

struct RunOptions {
  bool headless = false;
  std::filesystem::path scene;  // a scene file to play instead of the built-in level
  double seconds = 60.0;        // game seconds of a headless run
  // When the program started, for the time to the first frame.
  std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
  bool secondsGiven = false;
  std::optional<std::uint64_t> seed;
  std::filesystem::path dataDir;
  std::filesystem::path summary;
  bool fullscreen = false;
  std::filesystem::path screenshot;  // render `frames` frames to this PNG and quit
  int frames = 60;
  bool framesGiven = false;  // a window run then stops after `frames` frames
  int level = 1;             // the level to play (--level, else the one played last)
  int width = 1280;
  int height = 720;
  bool autoplay = false;             // the autopilot plays through the input path
  bool printBooks = false;           // print the data directory's money books and exit
  bool openSettings = false;         // the screenshot shows the settings panel
  std::filesystem::path booksTrace;  // append the books here after every file replaced
};

}  // namespace sweetshop::app
