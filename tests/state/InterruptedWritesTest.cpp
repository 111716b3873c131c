#include "state/InterruptedWrites.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "StateTestSupport.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "state/SaveData.h"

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

  RecoverInterruptedWrites();
  EXPECT_EQ(Names(), (std::vector<std::string>{".GameData.json.tmp-" + gone + "-1", "SaveData",
                                               "SaveData.json", "prefs.json"}));
  EXPECT_EQ(Names(dir_ / "SaveData"), std::vector<std::string>{"GameData.json"});
}

// A power cut during a quick deferred write may leave the save or the preferences torn; the next
// start puts back what last reached the disk, and the game reads that.
TEST_F(InterruptedWrites, ASaveAndPreferencesTornByAPowerCutComeBackAsLastFlushed) {
  // The session that was cut short, in a process of its own as it would be.
  const pid_t session = ::fork();
  if (session == 0) {
    SaveData record;
    record.playerMoney = 321;
    bool ok = SaveData::WriteSaveData(record, Flush::Deferred);
    Prefs::Instance().SetInt("pile", 25);
    ok = ok && FlushDeferredWrites();
    record.playerMoney = 330;  // a payment after the flush: the cut may take it
    ok = ok && SaveData::WriteSaveData(record, Flush::Deferred);
    Prefs::Instance().SetInt("pile", 30);
    std::_Exit(ok ? 0 : 1);
  }
  ASSERT_GT(session, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(session, &status, 0), session);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string save = ReadBytes(SaveFile());
  ASSERT_NE(save.find("330"), std::string::npos) << save;
  WriteBytes(SaveFile(), save.substr(0, save.size() / 2));
  WriteBytes(dir_ / Prefs::kFileName, "");

  RecoverInterruptedWrites();
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 321);
  EXPECT_EQ(nlohmann::json::parse(ReadBytes(dir_ / Prefs::kFileName), nullptr, false),
            nlohmann::json({{"pile", 25}}));
  int aside = 0;
  for (const std::string& name : Names())
    aside += name.starts_with("SaveData.json.broken-") || name.starts_with("prefs.json.broken-");
  EXPECT_EQ(aside, 2) << "both torn files are kept for the player";
}

}  // namespace
}  // namespace sweetshop
