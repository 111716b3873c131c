// Ctrl+C and SIGTERM end a run the way closing the window does: the run stops after the frame
// it is in, the summary of what was played and the preferences are written whole, and the exit
// code says which signal stopped it. The window and screenshot runs need a display (Xvfb).

#include "support/TempDataDir.h"

#include "ProgramRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

struct Mode {
  const char* name;
  std::vector<std::string> args;
  std::string runningLine;  // printed once the game is running
  bool needsDisplay;
};

class Program_StopSignal : public ::testing::Test {
 protected:
  test::TempDir dir_{"sweetshop-signal"};

  // Runs `mode` until it prints `runningLine`, sends `signal` and checks the clean end.
  void StopsCleanly(const Mode& mode, int signal) {
    SCOPED_TRACE(std::string(mode.name) + (signal == SIGINT ? " SIGINT" : " SIGTERM"));
    const std::filesystem::path data = dir_.path() / (std::string(mode.name) + "-data");
    const std::filesystem::path summary = dir_.path() / (std::string(mode.name) + ".json");
    std::vector<std::string> args = mode.args;
    args.insert(args.end(), {"--data-dir", data.string(), "--summary", summary.string(),
                             "--autoplay", "--seed", "1"});
    const test::ProgramResult run =
        test::RunProgramAndSignal(args, dir_.path() / "output.txt", signal, mode.runningLine, 90.0);
    ASSERT_TRUE(run.signalSent) << "the run never started:\n" << run.output;
    ASSERT_TRUE(run.finished) << "still running long after the signal:\n" << run.output;
    ASSERT_TRUE(run.exited) << "ended by signal " << run.killedBy << ", not by itself:\n"
                            << run.output;
    EXPECT_EQ(run.exitCode, 128 + signal);
    // The summary is whole and says why the run ended.
    const nlohmann::json written = nlohmann::json::parse(test::ReadText(summary), nullptr, false);
    ASSERT_FALSE(written.is_discarded()) << "no summary, or a torn one";
    EXPECT_EQ(written.value("stoppedBySignal", 0), signal);
    EXPECT_GT(written.value("frames", 0), 0);
    // Every file of the data directory is whole; no temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "a half-written file: " << name;
      if (entry.path().extension() == ".json") {
        EXPECT_FALSE(
            nlohmann::json::parse(test::ReadText(entry.path()), nullptr, false).is_discarded())
            << name << " is torn";
      }
    }
    EXPECT_TRUE(std::filesystem::exists(data / "prefs.json")) << "the preferences were not written";
  }
};

TEST_F(Program_StopSignal, EveryRunEndsCleanlyOnCtrlCAndOnSigterm) {
  const std::vector<Mode> modes{
      // The game manager's first start, inside the first frame: a signal sent on "headless:
      // playing" can land before any frame is played, and then nothing is written at all.
      {"headless", {"--headless", "--seconds", "100000"}, "Offline Time", false},
      {"screenshot",
       {"--screenshot", (dir_.path() / "shot.png").string(), "--frames", "1000000", "--width",
        "320", "--height", "180"},
       "Offline Time",  // the game manager's first start: frames are being drawn
       true},
      {"window", {}, "desktop: first frame on screen", true},
  };
  const bool display = std::getenv("DISPLAY") != nullptr;
  for (const Mode& mode : modes) {
    if (mode.needsDisplay && !display) {
      std::cout << "skipping the " << mode.name << " run: no display (run under xvfb-run -a)\n";
      continue;
    }
    for (int signal : {SIGINT, SIGTERM}) StopsCleanly(mode, signal);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "shot.png"))
      << "a stopped screenshot run must not leave a picture of an unfinished run";
}

}  // namespace
}  // namespace sweetshop
