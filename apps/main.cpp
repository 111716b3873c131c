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
#include "game/Level.h"
#include "state/InterruptedWrites.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "samples/SampleComponents.h"

namespace {

using sweetshop::app::RunOptions;

// Both sets go in before Run asks about a level or starts a front end, so a scene read after that
// can name the components of either set.
void RegisterEverything() {
  sweetshop::RegisterGameComponents();
  sweetshop::samples::RegisterSampleComponents();
}

// "1280x720" -> (1280, 720); each side 16 to 8192 pixels.
std::optional<std::pair<int, int>> ParseWindowSize(std::string_view text) {
  // The first x splits the text: "1280x720" gives "1280" and "720". A second x stays in the right
  // part and makes it fail there.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto side = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars accepts a leading number and stops at the rest, so the test on end is what
    // refuses "720p". An empty half, as in "x720", comes back as an error.
    if (error != std::errc() || end != digits.data() + digits.size() || value < 16 || value > 8192)
      return std::nullopt;
    return value;
  };
  const auto w = side(text.substr(0, x));
  const auto h = side(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::make_pair(*w, *h);
}

// --level N: true when the road has reached level N and it has a scene; else says why on
// stderr.
bool LevelCanStart(int level) {
  try {
    // An empty text means the level may start. A refusal and an exception both end in false, so a
    // failed lookup counts as a refusal and Run returns 2 for either.
    const std::string refusal = sweetshop::LevelRefusal(level);
    if (refusal.empty()) return true;
    std::fprintf(stderr, "sweetshop: cannot start in level %d: %s\n", level, refusal.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sweetshop: cannot start in level %d: %s\n", level, e.what());
  }
  return false;
}

// Checks a number on the command line and says in plain words what is wrong with it: `what`
// names the quantity ("the game seconds to play"), `example` a good value.
CLI::Validator NumberIn(double low, double high, bool whole, const std::string& what,
                        const std::string& example) {
  // Captures by value because the validator is called during parsing, after the strings passed to
  // NumberIn may be gone.
  auto check = [=](std::string& text) -> std::string {
    const auto range = [&] {
      // Without the fixed format, the seed's upper bound of about 1.8e19 would print in exponent
      // form.
      return whole ? fmt::format("a whole number from {:.0f} to {:.0f}", low, high)
                   : fmt::format("a number from {} to {}", low, high);
    };
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // Reads the text as a double for whole numbers too; the floor test below then turns away 2.5.
    // from_chars also understands "inf" and "nan", hence the isfinite test.
    const auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc() || end != last || !std::isfinite(value))
      return fmt::format("'{}' is not a number; give {}, {} (for example {})", text, what, range(),
                         example);
    // Both ends of the range are allowed: with 16 to 8192, 16 passes and 15 does not.
    if ((whole && value != std::floor(value)) || value < low || value > high)
      return fmt::format("{} is out of range; give {}, {} (for example {})", text, what, range(),
                         example);
    // An empty string is how a CLI11 check reports success; other text becomes the error message.
    return {};
  };
  return CLI::Validator(check, "");
}

// The whole start: parses the command line and hands over to a front end.
int Run(int argc, char** argv) {
  // Taken before anything else, so that the time spent parsing and checking counts as part of the
  // start.
  const auto startedAt = std::chrono::steady_clock::now();
  sweetshop::IgnoreFileSizeSignal();
  RunOptions options;
  CLI::App cli{"Sweetshop - run a dessert shop."};
  cli.add_flag("--headless", options.headless, "Run without a window at a fixed 1/60 s step");
  cli.add_option("--scene", options.scene, "Play this scene file instead of the built-in level")
      ->check(CLI::ExistingFile);
  auto* level =
      cli.add_option("--level", options.level,
                     "Start in this level (one reached already; default: the last played)");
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
  // CLI11 keeps references to the variables bound to options, so this string and `options` must
  // live until parse has run.
  std::string windowSize;
  auto* window = cli.add_option("--window", windowSize,
                                "Window (and screenshot) size as WxH, e.g. 480x800; default "
                                "1280x720")
                     ->check([](const std::string& value) -> std::string {
                       if (ParseWindowSize(value)) return {};
                       return "expected WIDTHxHEIGHT in pixels, each 16 to 8192 (like 1280x720), "
                              "not '" +
                              value + "'";
                     });
  cli.add_flag("--open-settings", options.openSettings,
               "Open the settings panel before the screenshot (for the documentation)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);  // --help prints and returns 0; a bad value explains itself and fails
  }
  // The counts tell a value that was typed from a default that happens to be equal, which the
  // value alone cannot show.
  options.secondsGiven = seconds->count() > 0;
  options.framesGiven = frames->count() > 0;
  // --window wins over --width and --height: "--window 480x800 --width 1000" gives a width of 480.
  // The option's check has already accepted the text, so size holds a value here.
  if (window->count() > 0) {
    const auto size = ParseWindowSize(windowSize);
    options.width = size->first;
    options.height = size->second;
  }

  options.startedAt = startedAt;

  // Must come before PrintBooks and ResolveDataDirectory, or they would work without the folder
  // given on the command line.
  if (!options.dataDir.empty()) sweetshop::SetDataDirectoryOverride(options.dataDir);
  // Leaves before RecoverInterruptedWrites, so the report is made without that recovery having run
  // first.
  if (options.printBooks) return sweetshop::app::PrintBooks();
  if (const auto problem =
          sweetshop::app::DataDirectoryProblem(sweetshop::ResolveDataDirectory())) {
    sweetshop::Log::Error("sweetshop: {}", *problem);
    return 1;
  }
  sweetshop::app::InstallStopSignals();
  // Comes before the level questions below and before a front end starts, so they run after the
  // recovery.
  sweetshop::RecoverInterruptedWrites();
  if (!options.booksTrace.empty()) sweetshop::app::TraceBooks(options.booksTrace);
  // Tests whether a seed was given, not its value, so --seed 0 seeds too. It precedes the front
  // ends so that their global random draws follow the seed.
  if (options.seed) sweetshop::Random::SeedGlobal(*options.seed);
  RegisterEverything();
  if (level->count() > 0) {
    // A scene file replaces the built-in level, so asking for both is a usage error. It returns 2,
    // like a refused level, while a data directory problem returns 1.
    if (!options.scene.empty()) {
      std::fprintf(stderr, "sweetshop: --level and --scene cannot be used together\n");
      return 2;
    }
    if (!LevelCanStart(options.level)) return 2;
  } else {
    // Also runs when --scene is given, so options.level is filled in either way.
    options.level = sweetshop::LastPlayedLevel();
  }

  // The order settles combined flags: --screenshot goes first, even together with --headless.
  if (!options.screenshot.empty()) return sweetshop::app::RunScreenshot(options);
  if (!options.headless) return sweetshop::app::RunDesktop(options);
  return sweetshop::app::RunHeadless(options);
}

}  // namespace

// Nothing may leave main as an exception: a start-up that throws (out of memory, a library's
// error) says so and fails.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sweetshop: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "sweetshop: stopped by an unknown error\n");
  }
  return 1;
}
