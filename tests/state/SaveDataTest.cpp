/*
 * Checks the save file from both sides: the exact bytes a record is written as, and what a read
 * makes of good, odd, broken or unreadable files. A read gives a usable record in every case tried
 * here, and it also settles what happens to the file: it stays, is copied aside, is moved aside,
 * or saving to it is turned off and the run goes on in memory. The tests follow that order of a
 * read and then a write, and look at the log, the directory listing and the bytes left on disk. A
 * player's file must not be lost in any of these cases.
 */
#include "state/SaveData.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>

#include "engine/core/Storage.h"
#include "support/BoundedChild.h"
#include "support/TempDataDir.h"

namespace sweetshop {
namespace {

using test::DataDirTest;

// The file written after playing level 1 with two station nodes, in full.
constexpr std::string_view kExample =
    R"({"playerMoney":120,"currentLevel":1,"playerMoveSpeedLevel":0,"playerCapacityLevel":1,"levelCount":1,)"
    R"("level1":{"levelId":1,"saveNodes":[{"stageType":0,"level":1,"speedLevel":0,"capacityLevel":0,)"
    R"("spentMoney":0},{"stageType":7,"level":0,"speedLevel":0,"capacityLevel":0,"spentMoney":35}],)"
    R"("offlineTime":0,"offlineMoneyLevel":0},"level2":{"levelId":0,"saveNodes":null,"offlineTime":0,)"
    R"("offlineMoneyLevel":0},"level3":{"levelId":0,"saveNodes":null,"offlineTime":0,"offlineMoneyLevel":0}})";

// The same record as kExample, so the two must be changed together. The fields not set here keep
// their fresh values, which kExample spells out as zeros and nulls.
SaveData ExampleRecord() {
  SaveData data;
  data.playerMoney = 120;
  data.currentLevel = 1;
  data.playerCapacityLevel = 1;
  data.levelCount = 1;
  data.level1.levelId = 1;
  data.level1.saveNodes = std::vector<SaveNode>{{StageType::Counter_01, 1, 0, 0, 0},
                                                {StageType::Machine1, 0, 0, 0, 35}};
  return data;
}

using SaveData_File = DataDirTest;

// Comparing the whole text also catches a change in member order or spacing, which a comparison of
// parsed records would miss.
TEST_F(SaveData_File, WritesTheExampleRecordByteForByte) {
  SaveData::WriteSaveData(ExampleRecord());
  EXPECT_EQ(ReadBytes(SaveFile()), kExample);
  EXPECT_EQ(SaveData::ReadSaveData(), ExampleRecord());
  EXPECT_EQ(Names(), std::vector<std::string>{"SaveData.json"})
      << "no temporary file is left behind";
}

// The second write starts from what was read back, so a value lost or altered by the read shows up
// as different bytes. The record holds the values most likely to suffer: the smallest 32-bit
// number, a negative time and an empty node list.
TEST_F(SaveData_File, TwoWritesOfOneRecordGiveIdenticalBytes) {
  SaveData data = ExampleRecord();
  data.playerMoney = std::numeric_limits<std::int32_t>::min();
  data.level3.offlineTime = -42;
  data.level2.saveNodes = std::vector<SaveNode>{};
  SaveData::WriteSaveData(data);
  const std::string first = ReadBytes(SaveFile());
  SaveData::WriteSaveData(SaveData::ReadSaveData());
  EXPECT_EQ(ReadBytes(SaveFile()), first);
  EXPECT_NE(first.find(R"("playerMoney":-2147483648,)"), std::string::npos) << first;
  // An empty list and null are different states of the optional, so neither may be written as the
  // other.
  EXPECT_NE(first.find(R"("level2":{"levelId":0,"saveNodes":[],)"), std::string::npos)
      << "present but empty";
}

// The money of a file's text: what this run wrote last is known without parsing, any other
// text (a file changed since, another record) is read as a load reads it.
TEST_F(SaveData_File, TheMoneyOfATextIsTheWrittenRecordsOrWhatTheTextSays) {
  EXPECT_EQ(SaveData::MoneyIn(kExample), 120) << "parsed: nothing written yet";
  SaveData data = ExampleRecord();
  data.playerMoney = 77;
  ASSERT_TRUE(SaveData::WriteSaveData(data));
  const std::string written = ReadBytes(SaveFile());
  EXPECT_EQ(SaveData::MoneyIn(written), 77);
  EXPECT_EQ(SaveData::MoneyIn(kExample), 120) << "not the written record's money";
  std::string edited = written;
  // playerMoney is the first member, so the first 77 in the text is the money. The edited text has
  // the same length and differs in one digit, so recognising the written text by its length would
  // wrongly give 77.
  edited.replace(edited.find("77"), 2, "78");
  EXPECT_EQ(SaveData::MoneyIn(edited), 78);
  // A text that cannot be parsed gives no value at all, which callers can tell from a true amount
  // of 0.
  EXPECT_EQ(SaveData::MoneyIn("{\"playerMoney\":"), std::nullopt);
  EXPECT_EQ(SaveData::MoneyIn(R"({"currentLevel":1})"), 0) << "no money member reads as 0";
}

TEST_F(SaveData_File, NoFileReadsAsAFreshRecordSilentlyAndTheNextWriteCreatesIt) {
  const SaveData fresh = SaveData::ReadSaveData();
  EXPECT_EQ(fresh, SaveData{});
  // A level without a record has no node list, which is not the same as an empty one.
  EXPECT_FALSE(fresh.level1.saveNodes.has_value());
  // A missing file is the normal state of a first start, so it is not logged, and reading alone
  // creates nothing.
  EXPECT_TRUE(log_.entries().empty());
  EXPECT_TRUE(Names().empty());

  SaveData::WriteSaveData(fresh);
  EXPECT_EQ(
      ReadBytes(SaveFile()),
      R"({"playerMoney":0,"currentLevel":0,"playerMoveSpeedLevel":0,"playerCapacityLevel":0,"levelCount":0,)"
      R"("level1":{"levelId":0,"saveNodes":null,"offlineTime":0,"offlineMoneyLevel":0},)"
      R"("level2":{"levelId":0,"saveNodes":null,"offlineTime":0,"offlineMoneyLevel":0},)"
      R"("level3":{"levelId":0,"saveNodes":null,"offlineTime":0,"offlineMoneyLevel":0}})");
}

TEST_F(SaveData_File, EveryTolerantFormReadsTheSameRecord) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Each text describes the record of ExampleRecord(). In the one with members left out, the first
  // node gives only its level: its stageType falls back to 0, which is Counter_01, and its other
  // numbers to 0.
  const Case cases[] = {
      {"canonical", std::string(kExample)},
      {"members in another order, nodes too",
       R"({"level3":{"offlineMoneyLevel":0,"offlineTime":0,"saveNodes":null,"levelId":0},"levelCount":1,)"
       R"("level1":{"saveNodes":[{"spentMoney":0,"capacityLevel":0,"speedLevel":0,"level":1,"stageType":0},)"
       R"({"stageType":7,"spentMoney":35,"level":0,"speedLevel":0,"capacityLevel":0}],"levelId":1,)"
       R"("offlineMoneyLevel":0,"offlineTime":0},"playerCapacityLevel":1,"playerMoney":120,)"
       R"("level2":{"levelId":0,"saveNodes":null,"offlineTime":0,"offlineMoneyLevel":0},)"
       R"("playerMoveSpeedLevel":0,"currentLevel":1})"},
      {"spaces, tabs and line breaks",
       "{\n  \"playerMoney\" : 120,\r\n\t\"currentLevel\":1, "
       "\"playerMoveSpeedLevel\":0,\"playerCapacityLevel\":1,\n"
       "  \"levelCount\":1,\n  \"level1\": { \"levelId\": 1, \"saveNodes\": [\n"
       "    { \"stageType\": 0, \"level\": 1, \"speedLevel\": 0, \"capacityLevel\": 0, "
       "\"spentMoney\": 0 },\n"
       "    { \"stageType\": 7, \"level\": 0, \"speedLevel\": 0, \"capacityLevel\": 0, "
       "\"spentMoney\": 35 }\n"
       "  ], \"offlineTime\": 0, \"offlineMoneyLevel\": 0 }\n}\n"},
      {"members the record does not have",
       R"({"playerMoney":120,"currentLevel":1,"playerCapacityLevel":1,"levelCount":1,"version":"2.0","extra":[1,{}],)"
       R"("level1":{"levelId":1,"note":null,"saveNodes":[{"stageType":0,"level":1,"colour":"red"},)"
       R"({"stageType":7,"spentMoney":35}]},"level4":{"levelId":4}})"},
      {"members left out keep their fresh values",
       R"({"playerMoney":120,"currentLevel":1,"playerCapacityLevel":1,"levelCount":1,)"
       R"("level1":{"levelId":1,"saveNodes":[{"level":1},{"stageType":7,"spentMoney":35}]}})"},
      {"a byte-order mark from an editor", "\xEF\xBB\xBF" + std::string(kExample)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(SaveFile(), c.text);
    EXPECT_EQ(SaveData::ReadSaveData(), ExampleRecord());
    // Unknown members such as "version" or "colour" are passed over without a word. Only names
    // that resemble a real member raise a warning, as a later test shows.
    EXPECT_TRUE(log_.entries().empty());
    // No copy and no renamed file: none of these forms counts as damage.
    EXPECT_EQ(Names(), std::vector<std::string>{"SaveData.json"});
  }
}

TEST_F(SaveData_File, AFileWithoutLevelCountReadsZero) {
  WriteBytes(SaveFile(), R"({"playerMoney":5,"level1":{"levelId":1,"saveNodes":[]}})");
  const SaveData data = SaveData::ReadSaveData();
  EXPECT_EQ(data.levelCount, 0);
  EXPECT_EQ(data.playerMoney, 5);
  // The brackets in the text make a list that is present but empty. The ASSERT keeps the next line
  // from reading through an empty optional.
  ASSERT_TRUE(data.level1.saveNodes.has_value());
  EXPECT_TRUE(data.level1.saveNodes->empty());
}

TEST_F(SaveData_File, ABrokenFileIsMovedAsideLoggedAndReplacedByAFreshRecord) {
  struct Case {
    const char* what;
    std::string text;
    const char* expectedLog;
  };
  // The numbers sit just past their limits: 2147483648 is one more than the largest 32-bit
  // integer, and 18446744073709551616 is one more than the largest unsigned 64-bit one. 1e3 equals
  // 1000 but is refused for the way it is written. 1e400 does not fit a double, so the parser
  // itself gives up. For nested values the message gives the whole path, with list positions
  // counted from 0.
  const Case cases[] = {
      {"empty", "", "No Json Load"},
      {"truncated", std::string(kExample.substr(0, kExample.size() / 2)), "not valid JSON"},
      {"not JSON", "playerMoney=120", "not valid JSON"},
      {"an array", "[1,2,3]", "expected a JSON object, found an array"},
      {"a member of the wrong type", R"({"playerMoney":"120"})",
       R"("playerMoney": expected an integer)"},
      {"a fractional number", R"({"playerMoney":1.5})", "found a fractional number"},
      {"beyond the 32-bit range", R"({"playerMoney":2147483648})",
       "found an integer outside the 32-bit range"},
      {"beyond 64 bits", R"({"playerMoney":18446744073709551616})",
       "found an integer outside the 32-bit range"},
      {"an integer written with an exponent", R"({"playerMoney":1e3})",
       "found a number written with a fraction or an exponent"},
      {"beyond the range of a double", R"({"playerMoney":1e400})", "not valid JSON"},
      {"a level record that is no object", R"({"level2":[]})", R"("level2": expected an object)"},
      {"a node list that is no list", R"({"level1":{"saveNodes":{}}})",
       R"("level1"."saveNodes": expected null)"},
      {"a node of the wrong type", R"({"level1":{"saveNodes":[{"level":true}]}})",
       R"("level1"."saveNodes"[0]."level": expected an integer)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears away the file kept by the round before, so the search by prefix below can find only
    // this round's.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    log_.Clear();
    WriteBytes(SaveFile(), c.text);

    EXPECT_EQ(SaveData::ReadSaveData(), SaveData{});
    EXPECT_TRUE(log_.Contains(LogLevel::Error, c.expectedLog));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "moved the broken save file"));
    // Losing sight of a player's progress is reported as an error only, with no milder message
    // beside it.
    EXPECT_EQ(log_.Count(LogLevel::Warning) + log_.Count(LogLevel::Info), 0);

    const std::filesystem::path kept = OnlyFileStartingWith("SaveData.json.broken-");
    ASSERT_FALSE(kept.empty()) << "the player's file is kept under a new name";
    EXPECT_EQ(ReadBytes(kept), c.text);
    // The broken file was renamed, not copied, so the next write finds the name free.
    EXPECT_FALSE(std::filesystem::exists(SaveFile()));

    // Play goes on: the next write creates a fresh file and leaves the kept one alone.
    SaveData::WriteSaveData(ExampleRecord());
    EXPECT_EQ(ReadBytes(SaveFile()), kExample);
    EXPECT_EQ(ReadBytes(kept), c.text);
  }
}

// The two reads follow each other at once, so a kept name built from the time alone could be the
// same for both. The second file must then get another name instead of replacing the first.
TEST_F(SaveData_File, ASecondBrokenFileNeverOverwritesTheFirst) {
  WriteBytes(SaveFile(), "first");
  SaveData::ReadSaveData();
  WriteBytes(SaveFile(), "second");
  SaveData::ReadSaveData();
  std::vector<std::string> contents;
  for (const std::string& name : Names()) contents.push_back(ReadBytes(dir_ / name));
  // Which kept file is listed first depends on its name, so the contents are sorted before they
  // are compared.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(std::filesystem::exists(SaveFile()));
}

TEST_F(SaveData_File, AFailedWriteLogsTwoErrorsAndLeavesThePreviousFileIntact) {
  SaveData::WriteSaveData(ExampleRecord());
  SaveData changed = ExampleRecord();
  changed.playerMoney = 999;
  {
    // The failure ends with this block, so the last write of the test can succeed.
    ScopedWriteFailure failure;
    SaveData::WriteSaveData(changed);
  }
  // An ASSERT, because the lines below index both entries. The first says what failed and the
  // second carries the cause.
  ASSERT_EQ(log_.entries().size(), 2u);
  EXPECT_EQ(log_.entries()[0].level, LogLevel::Error);
  EXPECT_EQ(log_.entries()[0].message, "Write Save Data Failed!");
  EXPECT_EQ(log_.entries()[1].level, LogLevel::Error);
  EXPECT_NE(log_.entries()[1].message.find("injected write failure"), std::string::npos);
  EXPECT_EQ(ReadBytes(SaveFile()), kExample);
  // A failed write must clean up its temporary file too.
  EXPECT_EQ(Names(), std::vector<std::string>{"SaveData.json"});

  SaveData::WriteSaveData(changed);  // the next write tries again
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 999);
}

TEST_F(SaveData_File, ABrokenFileThatCannotBeMovedAsideIsNeverWrittenOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root from renaming";
  WriteBytes(SaveFile(), "[broken]");
  // Renaming needs write permission on the directory, not on the file. With read and execute left,
  // the save can still be opened and found broken, but not moved.
  std::filesystem::permissions(
      dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(SaveData::ReadSaveData(), SaveData{});
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "could not be moved aside"));

  // The run goes on in memory: what is written is read back, the player's file is untouched.
  SaveData::WriteSaveData(ExampleRecord());
  // The file on disk is still the broken one, so this record can only come from memory.
  EXPECT_EQ(SaveData::ReadSaveData(), ExampleRecord());
  // Write permission is given back so that the directory can be emptied again when the test is
  // over.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadBytes(SaveFile()), "[broken]");
}

TEST_F(SaveData_File, AFileThatIsNotARegularSaveFileIsLeftAsItIsAndSavingIsOff) {
  // A valid save, padded past the size cap.
  const std::string huge =
      std::string(kExample) + std::string(static_cast<std::size_t>(kMaxDataFileBytes), ' ');
  // Spaces after the object are legal JSON, so the size is the only reason to refuse the third
  // file.
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"a FIFO", [](const auto& file) { ::mkfifo(file.c_str(), 0644); }, "a FIFO (named pipe)"},
      {"a link to /dev/zero",
       [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); },
       "a symbolic link to /dev/zero"},
      {"a save over 4 MiB", [&huge](const auto& file) { WriteBytes(file, huge); },
       "more than the 4 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own directory, so saving turned off for one does not hide what the next
    // one does.
    const std::filesystem::path dir = dir_ / c.what;
    std::filesystem::create_directories(dir);
    SetDataDirectoryOverride(dir);
    const std::filesystem::path file = dir / SaveData::kFileName;
    c.make(file);
    // A careless read would wait for a writer on the FIFO and never reach an end on /dev/zero. The
    // bounded trial comes first, and its ASSERT keeps the direct read below from hanging the whole
    // test run.
    ASSERT_TRUE(test::FinishesInBoundedChild([] {
      SaveData::ReadSaveData();
      return true;
    })) << "reading the save stalled or ran on without end";

    log_.Clear();
    // symlink_status describes the link itself. status would follow it to /dev/zero and could not
    // show that the link had been replaced.
    const auto typeBefore = std::filesystem::symlink_status(file).type();
    // Starts as a value other than the one expected, so Kept must have been set by the read.
    SaveData::Source source = SaveData::Source::File;
    EXPECT_EQ(SaveData::ReadSaveData(&source), SaveData{});
    EXPECT_EQ(source, SaveData::Source::Kept);
    EXPECT_TRUE(SaveData::SavingOff());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "No Json Load"));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "state: refusing to read " + file.string()));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, c.says));

    // The run plays on in memory; the file is neither moved nor written over.
    SaveData::WriteSaveData(ExampleRecord());
    EXPECT_EQ(SaveData::ReadSaveData(), ExampleRecord());
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), typeBefore);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"SaveData.json"});
    // Only the regular file can be read back in full: the FIFO would block and the link to
    // /dev/zero would never end.
    if (typeBefore == std::filesystem::file_type::regular) {
      EXPECT_EQ(ReadBytes(file), huge);
    }
  }
}

TEST_F(SaveData_File, AFileWhereTheDataFolderShouldBeIsNamedAndNothingElseIsClaimed) {
  WriteBytes(dir_ / "data", "not a folder");
  // The data directory is now the path of a plain file, so neither reading nor writing a save
  // below it can work.
  SetDataDirectoryOverride(dir_ / "data");
  EXPECT_EQ(SaveData::ReadSaveData(), SaveData{});
  SaveData::WriteSaveData(ExampleRecord());
  EXPECT_TRUE(SaveData::SavingOff());
  EXPECT_TRUE(log_.Contains(LogLevel::Error, (dir_ / "data").string() + " is not a folder"));
  // These phrases belong to other failures. There is no save file here to be broken, moved or
  // left, so printing them would send the player looking for the wrong thing.
  for (const char* untrue :
       {"broken", "moved aside", "left in place", "once it can be read", "Write Save Data Failed!"})
    EXPECT_FALSE(log_.Contains(LogLevel::Error, untrue)) << untrue;
  EXPECT_EQ(ReadBytes(dir_ / "data"), "not a folder");
}

TEST_F(SaveData_File, ASaveWithoutItsMoneyOrWithAMisspeltMemberIsCopiedAsideBeforeItIsWritten) {
  struct Case {
    const char* what;
    std::string text;
    std::int32_t money;
    std::vector<std::string> says;
  };
  // In these files the JSON is valid and every known member has the right type, so they are read
  // and not treated as broken. The danger lies in the next write, which would drop the misspelt
  // member for good: the 637 under "PlayerMoney" reads as 0 and would be saved as 0.
  const Case cases[] = {
      {"the money's name in another case",
       R"({"PlayerMoney":637,"levelCount":1})",
       0,
       {R"("PlayerMoney" is not a save member and is not read (the member is "playerMoney"))",
        R"(there is no "playerMoney", so the money reads as 0)"}},
      {"no money at all",
       R"({"levelCount":1,"level1":{"levelId":1,"saveNodes":[]}})",
       0,
       {R"(there is no "playerMoney")"}},
      {"a level member misspelt",
       R"({"playerMoney":5,"level1":{"levelId":1,"save_nodes":[]}})",
       5,
       {R"("level1"."save_nodes" is not a save member and is not read (the member is "saveNodes"))"}},
      {"a node member misspelt",
       R"({"playerMoney":5,"level1":{"saveNodes":[{"stageType":7},{"stageType":0,"SpentMoney":35}]}})",
       5,
       {R"("level1"."saveNodes"[1]."SpentMoney" is not a save member)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    log_.Clear();
    WriteBytes(SaveFile(), c.text);

    // Every save reads the file first: the doubt is told once and copied once.
    SaveData data = SaveData::ReadSaveData();
    SaveData again = SaveData::ReadSaveData();
    EXPECT_EQ(data, again);
    EXPECT_EQ(data.playerMoney, c.money);
    // One warning for two reads: the same doubtful file is not reported again.
    ASSERT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
    for (const std::string& part : c.says)
      EXPECT_TRUE(log_.Contains(LogLevel::Warning, part)) << part;
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "state: " + SaveFile().string()));
    const std::filesystem::path copy = OnlyFileStartingWith("SaveData.json.incomplete-");
    ASSERT_FALSE(copy.empty()) << "the file as found is kept beside it";
    EXPECT_TRUE(log_.Contains(LogLevel::Warning,
                              "a copy of the file as found is kept as " + copy.string()));
    EXPECT_EQ(ReadBytes(copy), c.text);
    // Saving stays on, because the copy already holds the player's original bytes.
    EXPECT_FALSE(SaveData::SavingOff());

    // A change that must reach the file, so that the copy is shown to stay as it was after a real
    // write.
    data.playerMoney += 10;
    SaveData::WriteSaveData(data);
    EXPECT_EQ(SaveData::ReadSaveData(), data);
    EXPECT_EQ(ReadBytes(copy), c.text);
    // The save and its one copy; the second read and the write have added no further file.
    EXPECT_EQ(Names().size(), 2u);
  }
}

// The counterpart of the test above: without a copy, writing would destroy the only record of the
// 637, so saving is turned off instead.
TEST_F(SaveData_File, ASaveThatCannotBeCopiedAsideIsNeverWrittenOver) {
  const std::string text = R"({"PlayerMoney":637,"levelCount":1})";
  WriteBytes(SaveFile(), text);
  {
    // Reading needs no write, so the record still loads; only keeping the copy fails.
    ScopedWriteFailure failure;
    EXPECT_EQ(SaveData::ReadSaveData().levelCount, 1);
  }
  EXPECT_TRUE(SaveData::SavingOff());
  EXPECT_TRUE(
      log_.Contains(LogLevel::Error, "state: cannot keep a copy of " + SaveFile().string()));
  SaveData changed = ExampleRecord();
  // Writes would work again by now, yet the file must stay untouched: saving remains off after the
  // cause has passed.
  SaveData::WriteSaveData(changed);
  EXPECT_EQ(SaveData::ReadSaveData(), changed) << "the run plays on in memory";
  EXPECT_EQ(ReadBytes(SaveFile()), text);
  EXPECT_EQ(Names(), std::vector<std::string>{"SaveData.json"});
}

// Comparing addresses shows that Level() hands out the record's own member and not a copy, so a
// change made through the pointer lands in the data that is saved.
TEST(SaveData_Record, LevelSelectsTheThreeLevelRecordsOnly) {
  SaveData data;
  EXPECT_EQ(data.Level(1), &data.level1);
  EXPECT_EQ(data.Level(2), &data.level2);
  EXPECT_EQ(data.Level(3), &data.level3);
  // Numbers just outside the range and a very large one give null, so callers must check the
  // pointer or the number before using it.
  for (int other : {0, -1, 4, std::numeric_limits<int>::max()})
    EXPECT_EQ(data.Level(other), nullptr) << other;
}

}  // namespace
}  // namespace sweetshop
