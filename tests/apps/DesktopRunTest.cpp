// --summary works in the window and screenshot runs as in the headless one, with the frame
// times (tick, draw, swap and finish) beside the game's figures. Needs a display (Xvfb).

#include "support/TempDataDir.h"

#include "ProgramRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace sweetshop {
namespace {

// Both cases play 12 frames with the same seed, so one set of checks serves both; only
// firstFrameMs depends on the case.
TEST(Program_DesktopRun, WindowAndScreenshotRunsWriteTheirSummary) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display: run under xvfb-run -a";
  test::TempDir dir("sweetshop-desktop-run");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool window;
  };
  const std::vector<Case> cases{
      {"screenshot",
       {"--screenshot", (dir.path() / "shot.png").string(), "--width", "320", "--height", "180"},
       false},
      {"window", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Summary and data directory are named after the case, so the second run can't pass by reading
    // what the first one wrote.
    const std::filesystem::path summary = dir.path() / (std::string(c.name) + ".json");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--frames", "12", "--seed", "2", "--data-dir",
                             (dir.path() / c.name).string(), "--summary", summary.string()});
    const test::ProgramResult run = test::RunProgram(args, dir.path() / "output.txt", 120.0);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // With exceptions off, parse returns a discarded value for bad text. A missing file reads as
    // empty text, which is no JSON either, so both end at the assertion below with the program's
    // output.
    const nlohmann::json written = nlohmann::json::parse(test::ReadText(summary), nullptr, false);
    ASSERT_FALSE(written.is_discarded()) << "no summary:\n" << run.output;
    EXPECT_EQ(written.value("frames", 0), 12);
    EXPECT_EQ(written.value("seed", 0), 2);
    EXPECT_GT(written.value("gameSeconds", 0.0), 0.0);
    EXPECT_TRUE(written.contains("customersServed"));
    EXPECT_GT(written.value("frameMsMedian", 0.0), 0.0);
    // Equality is allowed: with only a dozen frames the two figures may coincide.
    EXPECT_GE(written.value("frameMsP99", 0.0), written.value("frameMsMedian", 0.0));
    // The key must be present in the window run and absent from the screenshot run.
    EXPECT_EQ(written.contains("firstFrameMs"), c.window);
  }
}

}  // namespace
}  // namespace sweetshop
