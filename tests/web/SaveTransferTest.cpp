/*
 * Takes a save out of the game's data directory as text and puts one back, comparing the bytes on
 * disk. An import first checks the text, then sets the old save aside under another name, and only
 * then writes the new one in the game's own form. A failure in either of the first two steps
 * leaves the old save byte for byte as it was.
 */
#include "web/SaveTransfer.h"

#include "engine/core/Storage.h"
#include "state/SaveData.h"

#include <gtest/gtest.h>

#include "support/TempDataDir.h"

namespace sweetshop::web {
namespace {

// A small save with one level; a different amount of money gives different bytes, which tells the
// old save from the new.
SaveData Record(std::int32_t money) {
  SaveData data;
  data.playerMoney = money;
  data.levelCount = 1;
  data.level1.levelId = 1;
  return data;
}

class SaveTransfer_InADataDir : public test::DataDirTest {};

TEST_F(SaveTransfer_InADataDir, ExportGivesTheSaveFilesBytesOrSaysThereIsNone) {
  std::string error;
  // Runs before any save is written, so the empty result and its message come from the missing
  // file.
  EXPECT_FALSE(ExportSave(&error));
  EXPECT_EQ(error, "there is no save yet");
  WriteBytes(SaveFile(), SaveData::ToJson(Record(42)));
  EXPECT_EQ(ExportSave(&error), SaveData::ToJson(Record(42)));
}

TEST_F(SaveTransfer_InADataDir, ImportReplacesTheSaveAndKeepsTheOldOneBesideIt) {
  const std::string old = SaveData::ToJson(Record(7));
  WriteBytes(SaveFile(), old);
  // Spaces and another member order, as an edited file may have: stored in the game's form.
  const ImportResult result = ImportSave(
      R"({ "levelCount": 1, "playerMoney": 1234, "currentLevel": 0, "playerMoveSpeedLevel": 0,
           "playerCapacityLevel": 0, "level1": {"levelId": 1, "offlineTime": 0,
           "offlineMoneyLevel": 0}, "level2": {"levelId": 0, "offlineTime": 0,
           "offlineMoneyLevel": 0}, "level3": {"levelId": 0, "offlineTime": 0,
           "offlineMoneyLevel": 0} })");
  ASSERT_TRUE(result.ok) << result.message;
  const std::optional<SaveData> now = SaveData::FromJson(ReadBytes(SaveFile()));
  ASSERT_TRUE(now);
  EXPECT_EQ(now->playerMoney, 1234);
  // Parsing the stored file and writing it out again must give the same bytes, which the spaced
  // and reordered input would not.
  EXPECT_EQ(ReadBytes(SaveFile()), SaveData::ToJson(*now));
  // The rest of the name varies, so the copy is looked up by how its name starts.
  const std::filesystem::path kept = OnlyFileStartingWith("SaveData.json.before-import-");
  ASSERT_FALSE(kept.empty()) << "the replaced save is kept";
  EXPECT_EQ(ReadBytes(kept), old);
}

TEST_F(SaveTransfer_InADataDir, ImportWithoutASaveYetWritesIt) {
  const ImportResult result = ImportSave(SaveData::ToJson(Record(99)));
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(ReadBytes(SaveFile()), SaveData::ToJson(Record(99)));
  // With no old save to keep, no before-import copy may appear.
  EXPECT_EQ(Names(), std::vector<std::string>{"SaveData.json"});
}

TEST_F(SaveTransfer_InADataDir, AFileThatIsNotASaveLeavesTheSaveAsItWas) {
  // 4294967296 is 2^32, which would wrap to 0 in 32 bits, so it must be refused and not cut down.
  // Valid JSON without playerMoney gets a message of its own.
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"not JSON", "this is a picture", "not a save file"},
      {"cut short", SaveData::ToJson(Record(5)).substr(0, 20), "not a save file"},
      {"money as text", R"({"playerMoney":"lots"})", "not a save file"},
      {"money beyond 32 bits", R"({"playerMoney":4294967296})", "not a save file"},
      {"no money at all", R"({"levelCount":1})", "may not say what it meant"},
      {"an empty file", "", "not a save file"},
  };
  const std::string old = SaveData::ToJson(Record(7));
  WriteBytes(SaveFile(), old);
  for (const auto& c : cases) {
    const ImportResult result = ImportSave(c.text);
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_NE(result.message.find(c.says), std::string::npos) << c.what << ": " << result.message;
    EXPECT_EQ(ReadBytes(SaveFile()), old) << c.what;
    // A refused text must not even leave a copy of the old save behind, so the check has to come
    // before the copying.
    EXPECT_EQ(Names(), std::vector<std::string>{"SaveData.json"}) << c.what;
  }
}

TEST_F(SaveTransfer_InADataDir, WhenTheOldSaveCannotBeKeptNothingIsReplaced) {
  const std::string old = SaveData::ToJson(Record(7));
  WriteBytes(SaveFile(), old);
  // Set only once the old save is on disk, so that the failure falls inside the import.
  ScopedWriteFailure full(1);  // the copy of the old save fails as on a full disk
  // The text itself is a valid save, so the failed copy is the only reason to refuse it.
  const ImportResult result = ImportSave(SaveData::ToJson(Record(500)));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.message.find("cannot be kept"), std::string::npos) << result.message;
  EXPECT_EQ(ReadBytes(SaveFile()), old);
}

}  // namespace
}  // namespace sweetshop::web
