/*
 * Exercises the profile store against a real data directory: it loads when the component is added,
 * writes on pause, quit or an explicit save, and is cleared on request. Each test first puts the
 * disk in some state, then creates the store in a scene and drives it through scene messages or
 * direct calls. The outcome is read from file bytes, folder listings and the captured log, so both
 * what was written and what was left alone are checked.
 */
#include "state/SaveManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "state/SaveData.h"
#include "support/BoundedChild.h"
#include "support/TempDataDir.h"

namespace sweetshop {
namespace {

class SaveManager_ProfileStore : public test::DataDirTest {
 protected:
  std::filesystem::path ProfileFile() const { return dir_ / "SaveData" / "GameData.json"; }
  // The component belongs to the scene; tests borrow the pointer and do not delete it. Loading
  // happens inside this call, so any profile file a test needs must be on disk before it.
  SaveManager* Create() { return scene_.CreateObject("SaveManager")->AddComponent<SaveManager>(); }
  Scene scene_;
};

TEST_F(SaveManager_ProfileStore,
       AFirstPauseCreatesTheFolderAndWritesAnEmptyRecordAndResumingWritesNothing) {
  SaveManager* store = Create();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "SaveData"));
  scene_.SendApplicationPause(true);
  EXPECT_EQ(ReadBytes(ProfileFile()), "{}");
  EXPECT_TRUE(log_.Contains(LogLevel::Info, dir_.string()));

  // With the file removed, a write on resuming would show as the file coming back. The quit that
  // follows does bring it back, although nothing in the record changed since the pause.
  std::filesystem::remove(ProfileFile());
  scene_.SendApplicationPause(false);
  EXPECT_FALSE(std::filesystem::exists(ProfileFile()));
  scene_.SendApplicationQuit();
  EXPECT_EQ(ReadBytes(ProfileFile()), "{}");
  EXPECT_EQ(store, SaveManager::Instance());
}

TEST_F(SaveManager_ProfileStore, ABrokenProfileFileIsMovedAsideAndTheStoreStartsFresh) {
  struct Case {
    const char* what;
    const char* text;
    const char* expectedLog;
  };
  const Case cases[] = {
      {"empty", "", "No Json Load"},
      {"not JSON", "{\"a\":", "is not valid JSON"},
      {"an array", "[]", "is not a JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one data directory, and a file moved aside by the previous case would break
    // the check for exactly one name.
    std::filesystem::remove_all(dir_ / "SaveData");
    std::filesystem::create_directories(dir_ / "SaveData");
    WriteBytes(ProfileFile(), c.text);
    log_.Clear();
    // Each case needs a new component, because the load under test runs when it is added.
    Scene scene;
    scene.CreateObject("SaveManager")->AddComponent<SaveManager>();
    EXPECT_TRUE(log_.Contains(LogLevel::Error, c.expectedLog));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "moved the broken profile file"));
    std::vector<std::string> names = Names(dir_ / "SaveData");
    // One name means the broken file was renamed, not copied, and that loading alone wrote no
    // fresh profile beside it.
    ASSERT_EQ(names.size(), 1u);
    // `rfind` with position 0 tests for a prefix; what follows "broken-" is left open.
    EXPECT_EQ(names[0].rfind("GameData.json.broken-", 0), 0u) << names[0];
    EXPECT_EQ(ReadBytes(dir_ / "SaveData" / names[0]), c.text);
  }
}

TEST_F(SaveManager_ProfileStore, AFifoInPlaceOfTheProfileIsLeftAsItIsAndNeverWritten) {
  std::filesystem::create_directories(dir_ / "SaveData");
  ASSERT_EQ(::mkfifo(ProfileFile().c_str(), 0644), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so the first load runs
  // under a time bound and a stall fails the test instead of hanging it.
  ASSERT_TRUE(test::FinishesInBoundedChild([this] {
    Create();
    return true;
  })) << "loading the profile stalled";
  SaveManager* store = Create();
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "state: refusing to read " + ProfileFile().string() +
                                                 ": it is a FIFO (named pipe)"));
  store->SaveData();
  scene_.SendApplicationQuit();
  // `symlink_status` looks at the entry itself without opening it, so this check cannot block on
  // the pipe.
  EXPECT_EQ(std::filesystem::symlink_status(ProfileFile()).type(),
            std::filesystem::file_type::fifo);
  EXPECT_EQ(Names(dir_ / "SaveData"), std::vector<std::string>{"GameData.json"});
  EXPECT_FALSE(log_.Contains(LogLevel::Error, "Write Save Data Failed!"));
}

TEST_F(SaveManager_ProfileStore, AFileWhereTheProfileFolderShouldBeIsNamedAndNothingIsMoved) {
  WriteBytes(dir_ / "SaveData", "not a folder");
  SaveManager* store = Create();
  store->SaveData();
  EXPECT_TRUE(log_.Contains(LogLevel::Error, (dir_ / "SaveData").string() + " is not a folder"));
  EXPECT_FALSE(log_.Contains(LogLevel::Error, "moved aside"));
  EXPECT_FALSE(log_.Contains(LogLevel::Error, "broken"));
  EXPECT_FALSE(log_.Contains(LogLevel::Error, "Write Save Data Failed!"));
  EXPECT_EQ(ReadBytes(dir_ / "SaveData"), "not a folder");
}

TEST_F(SaveManager_ProfileStore, AnObjectWithMembersTheRecordDoesNotHaveReadsQuietly) {
  std::filesystem::create_directories(dir_ / "SaveData");
  // Valid JSON with an unknown member is not a broken profile: no error is logged and the file
  // keeps its name.
  WriteBytes(ProfileFile(), R"({"coins":5})");
  Create();
  EXPECT_EQ(log_.Count(LogLevel::Error), 0);
  EXPECT_EQ(Names(dir_ / "SaveData"), std::vector<std::string>{"GameData.json"});
}

TEST_F(SaveManager_ProfileStore, AFailedWriteIsReportedAndKeepsThePreviousFile) {
  SaveManager* store = Create();
  // Creating the store writes nothing and the save below fails, so the "{}" read at the end must
  // come from this call.
  store->RequestSave();
  {
    ScopedWriteFailure failure;
    store->SaveData();
  }
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "Write Save Data Failed!"));
  EXPECT_EQ(ReadBytes(ProfileFile()), "{}");
}

TEST_F(SaveManager_ProfileStore, ClearingUserDataWipesPreferencesAndTheProfileButNotTheProgress) {
  SaveData progress;
  progress.playerMoney = 77;
  SaveData::WriteSaveData(progress);
  Prefs::Instance().SetString("lastStartTime", "12/23/2026 07:15:00");
  Prefs::Instance().SetInt("LoadingScene", 1);
  SaveManager::ClearUserData();  // no profile file yet
  EXPECT_FALSE(Prefs::Instance().HasKey("lastStartTime"));
  EXPECT_FALSE(Prefs::Instance().HasKey("LoadingScene"));

  Create()->SaveData();
  Prefs::Instance().SetInt("MoneyArea", 3);
  SaveManager::ClearUserData();
  EXPECT_FALSE(std::filesystem::exists(ProfileFile()));
  EXPECT_FALSE(Prefs::Instance().HasKey("MoneyArea"));
  // Progress is kept apart from both the profile and the preferences, so the 77 written at the top
  // survives both clearings.
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 77);

  Prefs::Instance().SetInt("MoneyArea", 3);
  Create();
  SaveManager::ClearPreferences();
  EXPECT_FALSE(Prefs::Instance().HasKey("MoneyArea"));
}

}  // namespace
}  // namespace sweetshop
