#include "state/InterruptedWrites.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StateTestSupport.h"

namespace sweetshop {
namespace {

using InterruptedWrites = test::DataDirTest;

TEST_F(InterruptedWrites, LeftoversOfTheSavePreferencesAndProfileGoAtStartAndTheFilesStay) {
  const pid_t ended = ::fork();
  if (ended == 0) std::_Exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string gone = std::to_string(ended);
  std::filesystem::create_directories(dir_ / "SaveData");
  WriteBytes(SaveFile(), "{}");
  WriteBytes(dir_ / "prefs.json", "{}");
  WriteBytes(dir_ / "SaveData" / "GameData.json", "{}");
  for (const std::string& name :
       {".SaveData.json.tmp-" + gone + "-1", ".prefs.json.tmp-" + gone + "-7",
        ".SaveData.json.broken-20261223-071500.tmp-" + gone + "-2"})
    WriteBytes(dir_ / name, "{\"playerMo");
  WriteBytes(dir_ / "SaveData" / (".GameData.json.tmp-" + gone + "-1"), "{");
  WriteBytes(dir_ / (".GameData.json.tmp-" + gone + "-1"), "not the profile's folder");

  RemoveInterruptedWrites();
  EXPECT_EQ(Names(), (std::vector<std::string>{".GameData.json.tmp-" + gone + "-1", "SaveData",
                                               "SaveData.json", "prefs.json"}));
  EXPECT_EQ(Names(dir_ / "SaveData"), std::vector<std::string>{"GameData.json"});
}

}  // namespace
}  // namespace sweetshop
