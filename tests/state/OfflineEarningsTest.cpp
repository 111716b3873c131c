/*
 * Checks how time spent away from the game turns into money owed. The seconds since the stored
 * last start are added to the played levels' records in the save file, and the money is worked out
 * from them as whole minutes times a rate, up to a cap. The last start lives in the preferences
 * and the seconds in the save, so one test also cuts the move between those writes. Where a record
 * matters, it is written to the save file before the manager is asked, because the manager works
 * from that file.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/StartTime.h"
#include "support/TempDataDir.h"

namespace sweetshop {
namespace {

class GameManager_OfflineEarnings : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    game_ = scene_.CreateObject("GameManager")->AddComponent<GameManager>();
  }
  // Level records: 1 and 3 have been played (node lists), 2 has not.
  static SaveData Played(std::int32_t time1, std::int32_t time3) {
    SaveData data;
    data.level1.saveNodes = std::vector<SaveNode>{};
    data.level1.offlineTime = time1;
    // Not zero, so that a level left alone can be told from one that was reset.
    data.level2.offlineTime = 5;
    data.level3.saveNodes = std::vector<SaveNode>{{StageType::Counter_01, 1, 0, 0, 0}};
    data.level3.offlineTime = time3;
    return data;
  }
  // Replaces the whole save with a fresh record in which only this level is set, so nothing is
  // left of an earlier case. The level must be 1 to 3: for other numbers Level() gives null, which
  // is dereferenced here.
  void Owe(int level, std::int32_t seconds, std::int32_t offlineLevel) {
    SaveData data;
    data.Level(level)->offlineTime = seconds;
    data.Level(level)->offlineMoneyLevel = offlineLevel;
    SaveData::WriteSaveData(data);
  }

  Scene scene_;
  GameManager* game_ = nullptr;
};

TEST_F(GameManager_OfflineEarnings, CapAndRateFollowTheLevelsFormulas) {
  struct Case {
    int level;
    std::int32_t offlineLevel, max, ratio;
  };
  // The caps grow by a fixed step for each offline level: 70 + 600 x L for level 1, 240 + 900 x L
  // for level 2 and 410 + 900 x L for level 3. The rates grow by rising steps, for level 1 by 10,
  // 11 and 12. Numbers outside 1 to 3 give 0, and results too large for 32 bits stop at the
  // largest value instead of wrapping.
  const Case cases[] = {
      {1, 0, 70, 3},
      {1, 1, 670, 13},
      {1, 2, 1270, 24},
      {1, 3, 1870, 36},
      {2, 0, 240, 4},
      {2, 1, 1140, 19},
      {2, 2, 2040, 38},
      {2, 3, 2940, 61},
      {3, 0, 410, 5},
      {3, 1, 1310, 24},
      {3, 2, 2210, 52},
      {3, 3, 3110, 87},
      {0, 3, 0, 0},
      {4, 3, 0, 0},
      {-1, 1, 0, 0},
      {1, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
       std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << ", L " << c.offlineLevel);
    EXPECT_EQ(GameManager::OffLineMoneyMaxFor(c.level, c.offlineLevel), c.max);
    EXPECT_EQ(GameManager::OffLineMoneyRatioFor(c.level, c.offlineLevel), c.ratio);
    // The other level numbers have no record to write, so for them only the static formulas are
    // checked.
    if (c.level >= 1 && c.level <= 3) {
      // The member functions take the offline level from the save file, so they must agree with
      // the static formulas once it is written there.
      Owe(c.level, 0, c.offlineLevel);
      EXPECT_EQ(game_->GetOffLineMoneyMax(c.level), c.max);
      EXPECT_EQ(game_->GetOffLineMoneyRatio(c.level), c.ratio);
    }
  }
}

TEST_F(GameManager_OfflineEarnings, MoneyOwedCountsWholeMinutesUpToTheCapAndIsNeverNegative) {
  struct Case {
    int level;
    std::int32_t seconds, offlineLevel, owed;
  };
  // The largest time gives 35791394 whole minutes. Times the rate of 87 that is over 3.1 billion,
  // more than 32 bits hold, so the product must not wrap before it is cut to the cap of 3110.
  const Case cases[] = {
      {1, 3599, 0, 70},   // 3 x 59 = 177, capped
      {2, 3599, 0, 236},  // 4 x 59, below the cap of 240
      {1, 59, 0, 0},      // no whole minute
      {1, 120, 1, 26},
      {1, -600, 0, 0},  // a clock set back
      {1, 600, -5, 0},  // a negative (hand-edited) level
      {3, std::numeric_limits<std::int32_t>::max(), 3, 3110},
      {5, 3600, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << ", " << c.seconds << " s");
    // For level 5 nothing is written, so the save still holds the level 3 record of the case
    // before, and the answer must be 0 all the same.
    if (c.level >= 1 && c.level <= 3) Owe(c.level, c.seconds, c.offlineLevel);
    EXPECT_EQ(game_->GetOffLineMoney(c.level), c.owed);
  }
}

TEST_F(GameManager_OfflineEarnings, TheFirstStartEverMeasuresNothingAndRecordsTheStart) {
  SaveData::WriteSaveData(Played(10, 20));
  const std::string before = ReadBytes(SaveFile());
  game_->SaveOffLineTime();
  ASSERT_EQ(log_.entries().size(), 1u);
  EXPECT_EQ(log_.entries()[0].message, "Offline Time: 0");
  EXPECT_EQ(ReadBytes(SaveFile()), before);
  const std::string stored = Prefs::Instance().GetString("lastStartTime");
  const std::optional<std::time_t> when = ParseStartTime(stored);
  ASSERT_TRUE(when.has_value()) << stored;
  // The clock may move on between the call and this check, hence the two seconds of slack.
  EXPECT_LE(std::abs(std::difftime(std::time(nullptr), *when)), 2.0);
}

TEST_F(GameManager_OfflineEarnings, TenMinutesAwayAreAddedToEveryPlayedLevel) {
  SaveData::WriteSaveData(Played(10, 20));
  Prefs::Instance().SetString("lastStartTime", FormatStartTime(std::time(nullptr) - 600));
  game_->SaveOffLineTime();
  const SaveData data = SaveData::ReadSaveData();
  // 10 seconds stored plus 600 away make 610. The upper bound allows for a clock that ticks on
  // while the test runs.
  EXPECT_GE(data.level1.offlineTime, 610);
  EXPECT_LE(data.level1.offlineTime, 612);
  EXPECT_GE(data.level3.offlineTime, 620) << "also a level not being played";
  EXPECT_LE(data.level3.offlineTime, 622);
  EXPECT_EQ(data.level2.offlineTime, 5) << "a level never saved accumulates nothing";
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Offline Time: 60"));
}

TEST_F(GameManager_OfflineEarnings, TheTimeAwayIsCountedOnceWhereverAKillCutsItsMove) {
  // The last start time moves on in the store and the time away goes into the save file: a
  // kill after `landed` of those writes (later writes never reach the disk), then the next
  // start on the same files.
  for (int landed = 0; landed <= 3; ++landed) {
    SCOPED_TRACE(::testing::Message() << landed << " of the writes landed");
    // Each round has a directory of its own, so no save, preference or transfer record carries
    // over from the round before.
    const std::filesystem::path dir = dir_ / std::to_string(landed);
    std::filesystem::create_directories(dir);
    SetDataDirectoryOverride(dir);
    SaveData::WriteSaveData(Played(10, 20));
    Prefs::Instance().SetString("lastStartTime", FormatStartTime(std::time(nullptr) - 600));
    {
      // Lets the first `landed` writes through and fails those after them. The block ends before
      // the next start, whose own writes must succeed for it to finish or undo the move.
      ScopedWriteFailure killed(/*count=*/1000, /*skip=*/landed);
      game_->SaveOffLineTime();
    }
    // Drops what the cut run still held in memory, so the next start sees only the preferences
    // that reached the disk.
    Prefs::Instance().Reload();
    Scene next;
    next.CreateObject("GameManager")->AddComponent<GameManager>()->currentLevel = 1;
    next.Tick(1.0f / 60.0f);
    const SaveData data = SaveData::ReadSaveData();
    // Seconds that were lost would leave 10 here, and seconds counted twice would give 1210.
    EXPECT_GE(data.level1.offlineTime, 610) << "the ten minutes are not lost";
    EXPECT_LE(data.level1.offlineTime, 612) << "nor counted twice";
    EXPECT_GE(data.level3.offlineTime, 620);
    EXPECT_LE(data.level3.offlineTime, 622);
  }
}

TEST_F(GameManager_OfflineEarnings, AStoredTimeThatCannotBeReadCountsAsNowWithAWarning) {
  SaveData::WriteSaveData(Played(10, 20));
  // Besides other layouts, the list has texts in the right layout with impossible values: month
  // 13, February 30 and hour 24.
  for (const char* text :
       {"2026-12-23 07:15:00", "23.12.2026 07:15:00", "13/01/2026 10:00:00", "02/30/2026 10:00:00",
        "12/23/2026 24:00:00", "12/23/2026 07:15", "yesterday", ""}) {
    SCOPED_TRACE(text);
    log_.Clear();
    Prefs::Instance().SetString("lastStartTime", text);
    EXPECT_FLOAT_EQ(game_->GetOffLineTime(), 0.0f);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "counting the last start as now"));
    // The unreadable value is replaced by a valid time, so a later start can measure from it.
    EXPECT_TRUE(ParseStartTime(Prefs::Instance().GetString("lastStartTime")).has_value())
        << "rewritten";
  }

  // An int under the key is named as one, not as an empty text.
  log_.Clear();
  Prefs::Instance().SetInt("lastStartTime", 1798010100);
  EXPECT_FLOAT_EQ(game_->GetOffLineTime(), 0.0f);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, R"("lastStartTime" holds the number 1798010100,)"));
  EXPECT_TRUE(ParseStartTime(Prefs::Instance().GetString("lastStartTime")).has_value());
}

TEST_F(GameManager_OfflineEarnings, StartTimesAreWrittenMonthFirstInLocalTimeAndReadBack) {
  std::tm fields{};
  // tm_year counts from 1900 and tm_mon from 0, so 11 is December.
  fields.tm_year = 2026 - 1900;
  fields.tm_mon = 11;
  fields.tm_mday = 23;
  fields.tm_hour = 7;
  fields.tm_min = 5;
  fields.tm_sec = 9;
  // A negative value leaves it to mktime to find out whether daylight saving time applies on that
  // date.
  fields.tm_isdst = -1;
  const std::time_t when = std::mktime(&fields);
  EXPECT_EQ(FormatStartTime(when), "12/23/2026 07:05:09");
  EXPECT_EQ(ParseStartTime("12/23/2026 07:05:09"), when);
  EXPECT_EQ(ParseStartTime("02/29/2028 00:00:00").has_value(), true) << "a leap day";
  EXPECT_EQ(ParseStartTime("02/29/2027 00:00:00").has_value(), false);
}

TEST_F(GameManager_OfflineEarnings, ClearingAndRaisingTouchOnlyTheirLevel) {
  SaveData::WriteSaveData(Played(10, 20));
  game_->ClearLevelOffLineTime(3);
  game_->OffLineMoneyLevelUp(1);
  game_->OffLineMoneyLevelUp(1);
  SaveData data = SaveData::ReadSaveData();
  EXPECT_EQ(data.level3.offlineTime, 0);
  EXPECT_EQ(data.level1.offlineTime, 10);
  EXPECT_EQ(data.level1.offlineMoneyLevel, 2);
  EXPECT_EQ(game_->GetLevelOffLineTime(1), 10);
  EXPECT_EQ(game_->GetLevelOffLineTime(7), 0);

  // A number that selects nothing rewrites the file unchanged.
  const std::string before = ReadBytes(SaveFile());
  game_->OffLineMoneyLevelUp(5);
  game_->ClearLevelOffLineTime(5);
  EXPECT_EQ(ReadBytes(SaveFile()), before);
  // Unchanged bytes alone cannot show whether a write took place. With the file gone, only a write
  // can bring it back.
  std::filesystem::remove(SaveFile());
  game_->OffLineMoneyLevelUp(5);
  EXPECT_TRUE(std::filesystem::exists(SaveFile())) << "it is written all the same";
}

TEST_F(GameManager_OfflineEarnings, TheEarningsLevelIsReadOncePerWriteOfTheSave) {
  Owe(1, 0, 2);
  EXPECT_EQ(game_->GetOffLineMoneyLevel(1), 2);

  // Bytes this run did not write: the answer stays the one of its own last write.
  SaveData other;
  // The 5 is put in the file behind the manager's back. It shows only after the next level-up,
  // which reads the file and adds one: 5 + 1 = 6, not 2 + 1 = 3.
  other.level1.offlineMoneyLevel = 5;
  WriteBytes(SaveFile(), SaveData::ToJson(other));
  EXPECT_EQ(game_->GetOffLineMoneyLevel(1), 2) << "the file is not read again";

  // Each write of this run brings the file's record back, whichever way it was made.
  game_->OffLineMoneyLevelUp(1);
  EXPECT_EQ(game_->GetOffLineMoneyLevel(1), 6);
  game_->OffLineMoneyLevelUp(3);
  EXPECT_EQ(game_->GetOffLineMoneyLevel(3), 1);
  EXPECT_EQ(game_->GetOffLineMoneyLevel(1), 6);
  EXPECT_EQ(game_->GetOffLineMoneyLevel(0), 0);
  EXPECT_EQ(game_->GetOffLineMoneyLevel(4), 0);

  // Another data directory is another file.
  const test::TempDir elsewhere;
  SetDataDirectoryOverride(elsewhere.path());
  EXPECT_EQ(game_->GetOffLineMoneyLevel(1), 0);
  // The 0 found elsewhere must not be kept as the answer for this directory.
  SetDataDirectoryOverride(dir_);
  EXPECT_EQ(game_->GetOffLineMoneyLevel(1), 6);
}

}  // namespace
}  // namespace sweetshop
