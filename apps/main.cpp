// The `sweetshop` executable: parses the command line and hands over to a front end.

#include "BooksReport.h"
#include "DataDirectoryCheck.h"
#include "DesktopRun.h"
#include "HeadlessRun.h"
#include "RunOptions.h"
#include "StopSignal.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Storage.h"
#include "game/GameComponents.h"
#include "state/InterruptedWrites.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "samples/SampleComponents.h"

namespace {

using sweetshop::app::RunOptions;

void RegisterEverything() {
  sweetshop::RegisterGameComponents();
  sweetshop::samples::RegisterSampleComponents();
}

// Checks a number on the command line and says in plain words what is wrong with it: `what`
// names the quantity ("the game seconds to play"), `example` a good value.
CLI::Validator NumberIn(double low, double high, bool whole, const std::string& what,
                        const std::string& example) {
  auto check = [=](std::string& text) -> std::string {
    const auto range = [&] {
      return whole ? fmt::format("a whole number from {:.0f} to {:.0f}", low, high)
                   : fmt::format("a number from {} to {}", low, high);
    };
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc() || end != last || !std::isfinite(value))
      return fmt::format("'{}' is not a number; give {}, {} (for example {})", text, what, range(),
                         example);
    if ((whole && value != std::floor(value)) || value < low || value > high)
      return fmt::format("{} is out of range; give {}, {} (for example {})", text, what, range(),
                         example);
    return {};
  };
  return CLI::Validator(check, "");
}

int Run(int argc, char** argv) {
  const auto startedAt = std::chrono::steady_clock::now();
  sweetshop::IgnoreFileSizeSignal();
  RunOptions options;
  CLI::App cli{"Sweetshop - run a dessert shop."};
  cli.add_flag("--headless", options.headless, "Run without a window at a fixed 1/60 s step");
  cli.add_option("--scene", options.scene, "Play this scene file instead of the built-in level")
      ->check(CLI::ExistingFile);
  auto* seconds = cli.add_option("--seconds", options.seconds, "Game seconds of a headless run")
                      ->check(NumberIn(0.001, 1.0e7, false, "the game seconds to play", "600"));
  cli.add_option("--seed", options.seed, "Seed of the random source, for a repeatable run")
      ->check(NumberIn(0.0, 18446744073709551615.0, true, "the seed of the random source", "1"));
  cli.add_option("--data-dir", options.dataDir, "Folder for the save file and preferences");
  cli.add_option("--summary", options.summary, "Write a JSON summary of the run to this file");
  cli.add_flag("--autoplay", options.autoplay, "Let the autopilot play (through the input path)");
  cli.add_flag("--fullscreen", options.fullscreen, "Start in fullscreen (F11 toggles)");
  cli.add_flag("--print-books", options.printBooks,
               "Print the money the data directory's files hold and exit (for scripts/crash-test)");
  cli.add_option(
      "--books-trace", options.booksTrace,
      "Append the money books to this file after every file written (for scripts/crash-test)");
  cli.add_option("--screenshot", options.screenshot, "Render --frames frames to this PNG and quit");
  auto* frames = cli.add_option("--frames", options.frames,
                                "Frames to render before the screenshot (or to play in the window)")
                     ->check(NumberIn(1, 1000000, true, "the frames to draw", "600"));
  cli.add_option("--width", options.width, "Screenshot width in pixels")
      ->check(NumberIn(16, 8192, true, "the width in pixels", "1280"));
  cli.add_option("--height", options.height, "Screenshot height in pixels")
      ->check(NumberIn(16, 8192, true, "the height in pixels", "720"));
  cli.add_flag("--open-settings", options.openSettings,
               "Open the settings panel before the screenshot (for the documentation)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);  // --help prints and returns 0; a bad value explains itself and fails
  }
  options.secondsGiven = seconds->count() > 0;
  options.framesGiven = frames->count() > 0;

  options.startedAt = startedAt;

  if (!options.dataDir.empty()) sweetshop::SetDataDirectoryOverride(options.dataDir);
  if (options.printBooks) return sweetshop::app::PrintBooks();
  if (const auto problem =
          sweetshop::app::DataDirectoryProblem(sweetshop::ResolveDataDirectory())) {
    sweetshop::Log::Error("sweetshop: {}", *problem);
    return 1;
  }
  sweetshop::app::InstallStopSignals();
  sweetshop::RemoveInterruptedWrites();
  if (!options.booksTrace.empty()) sweetshop::app::TraceBooks(options.booksTrace);
  if (options.seed) sweetshop::Random::SeedGlobal(*options.seed);
  RegisterEverything();

  if (!options.screenshot.empty()) return sweetshop::app::RunScreenshot(options);
  if (!options.headless) return sweetshop::app::RunDesktop(options);
  return sweetshop::app::RunHeadless(options);
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing is meant to throw this far; if something does, say so in one line.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sweetshop: stopped by an unexpected error: %s\n", e.what());
    return 1;
  }
}
