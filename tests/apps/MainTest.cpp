// The command line explains itself: a bad number says what is wrong in plain words, and a
// data directory that cannot hold the game's files gives one clear message, not one error for
// every file the game then fails to write.

#include "support/TempDataDir.h"

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sweetshop {
namespace {

// Each test starts with its own temporary directory, which holds the program's output and, for
// runs made through Run, its data directory.
class Program_CommandLine : public ::testing::Test {
 protected:
  test::TempDir dir_{"sweetshop-program"};
  // Appends the data directory after the arguments under test, so a case must not end in an option
  // still waiting for its value.
  test::ProgramResult Run(std::vector<std::string> args) {
    args.insert(args.end(), {"--data-dir", (dir_.path() / "data").string()});
    return test::RunProgram(args, dir_.path() / "output.txt");
  }
};

// Moves on one character after each match, so overlapping matches count too: "aa" is found twice
// in "aaa".
int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(Program_CommandLine, ABadNumberIsExplainedInPlainWords) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Each case needs at least three arguments, because the trace below prints the option and its
  // value from positions 1 and 2.
  const std::vector<Case> cases{
      {{"--headless", "--seconds", "abc"},
       "--seconds: 'abc' is not a number; give the game "
       "seconds to play"},
      {{"--headless", "--seconds", "-5"}, "-5 is out of range"},
      {{"--headless", "--seconds", "1e99"}, "1e99 is out of range"},
      {{"--headless", "--seconds", "nan"}, "'nan' is not a number"},
      {{"--headless", "--frames", "2.5"},
       "2.5 is out of range; give the frames to draw, a whole "
       "number from 1 to 1000000"},
      {{"--headless", "--width", "wide"}, "'wide' is not a number; give the width in pixels"},
      {{"--headless", "--seed", "x1"}, "'x1' is not a number; give the seed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const test::ProgramResult run = Run(c.args);
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    // This wording must not reach the player, even beside the right explanation.
    EXPECT_EQ(run.output.find("could not be converted"), std::string::npos) << run.output;
  }
}

TEST_F(Program_CommandLine, ADataDirectoryThatCannotHoldTheFilesGivesOneClearMessage) {
  // The inner braces close the stream, so the text is on disk before the program starts.
  const std::filesystem::path file = dir_.path() / "a-file";
  { std::ofstream(file) << "not a folder"; }
  struct Case {
    std::filesystem::path dataDir;
    std::string says;
  };
  // The file is first the data directory itself, then a parent of it. In the second case the
  // message must name the file in the way, not the longer path that was asked for.
  const std::vector<Case> cases{
      {file, "the data directory " + file.string() + " is a file, not a folder"},
      {file / "inside", "cannot be made: " + file.string() + " is a file, not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataDir.string());
    // Calls RunProgram directly because the fixture's Run would add a second --data-dir.
    const test::ProgramResult run =
        test::RunProgram({"--headless", "--seconds", "1", "--data-dir", c.dataDir.string()},
                         dir_.path() / "output.txt");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    // Counting the log's error tags catches follow-up errors that the text search above would let
    // through.
    EXPECT_EQ(CountOf(run.output, "[error]"), 1) << "one message, not a cascade:\n" << run.output;
    EXPECT_EQ(test::ReadText(file), "not a folder") << "the file in the way must stay as it was";
  }
}

}  // namespace
}  // namespace sweetshop
