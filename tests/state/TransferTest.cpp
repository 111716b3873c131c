// Moves between the preferences store and the save file: the record a transfer leaves, how the
// next start settles it, and the save file waiting while a stale record is still on disk.

#include "state/Transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "StateTestSupport.h"
#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "state/SaveData.h"
#include "support/BoundedChild.h"

namespace sweetshop {
namespace {

// The spaces, slash and parentheses make this key a useful test of how keys survive the record's
// text form.
constexpr std::string_view kPile = "Shop/Counter_01 (GameObject)";

SaveData WithMoney(std::int32_t money) {
  SaveData data;
  data.playerMoney = money;
  return data;
}

class Transfer_OnDisk : public test::DataDirTest {
 protected:
  // The store as the next start reads it.
  Prefs OnDisk() const { return Prefs(dir_ / Prefs::kFileName); }
  // A record of a move from `before` to `after`, with the given old values.
  static TransferRecord Record(const SaveData& before, const SaveData& after,
                               std::vector<Prefs::Change> undo) {
    // The fingerprints are taken from the JSON text of each save, so a record can be matched
    // against the save file's contents without holding them. `undo` lists the values to put back,
    // where `nullopt` means the key did not exist before the move.
    TransferRecord record;
    record.what = "collecting the money pile 'Counter_01/MoneyArea'";
    record.saveBefore = SaveFingerprint(SaveData::ToJson(before));
    record.saveAfter = SaveFingerprint(SaveData::ToJson(after));
    record.moneyBefore = before.playerMoney;
    record.moneyAfter = after.playerMoney;
    record.undo = std::move(undo);
    return record;
  }
};

TEST_F(Transfer_OnDisk, ARecordReadsBackAsWrittenAndOtherTextsAreRefused) {
  // The three undo entries cover each form a change takes here: an integer, a string and an absent
  // value.
  const TransferRecord record = Record(WithMoney(100), WithMoney(125),
                                       {{std::string(kPile), Prefs::Value(25)},
                                        {"name", Prefs::Value(std::string("a"))},
                                        {"new", std::nullopt}});
  const std::optional<TransferRecord> back = TransferRecord::FromText(record.ToText());
  ASSERT_TRUE(back.has_value()) << record.ToText();
  EXPECT_EQ(back->what, record.what);
  EXPECT_EQ(back->saveBefore, record.saveBefore);
  EXPECT_EQ(back->saveAfter, record.saveAfter);
  EXPECT_EQ(back->moneyBefore, 100);
  EXPECT_EQ(back->moneyAfter, 125);
  ASSERT_EQ(back->undo.size(), 3u);
  // Entries are looked up by key because their order after the round trip is not part of the
  // contract. With the size fixed at 3, an unexpected key lands in the last branch and fails
  // there.
  for (const Prefs::Change& change : back->undo) {
    if (change.key == kPile) {
      EXPECT_EQ(change.value, Prefs::Value(25));
    } else if (change.key == "name") {
      EXPECT_EQ(change.value, Prefs::Value(std::string("a")));
    } else {
      EXPECT_EQ(change.key, "new");
      EXPECT_FALSE(change.value.has_value());
    }
  }

  // Each text breaks one demand: empty, not an object, members left out, an amount given as a
  // string, `undo` as an array, and a boolean as an old value. The last has 4294967296, which is
  // 2^32 and would wrap to 0 if it were cut down to 32 bits.
  for (
      const char* text :
      {"", "[]", "{\"what\":\"x\"}",
       R"({"what":"x","saveBefore":"a","saveAfter":"b","moneyBefore":"1","moneyAfter":2,"undo":{}})",
       R"({"what":"x","saveBefore":"a","saveAfter":"b","moneyBefore":1,"moneyAfter":2,"undo":[]})",
       R"({"what":"x","saveBefore":"a","saveAfter":"b","moneyBefore":1,"moneyAfter":2,"undo":{"k":true}})",
       R"({"what":"x","saveBefore":"a","saveAfter":"b","moneyBefore":1,"moneyAfter":4294967296,"undo":{}})"}) {
    SCOPED_TRACE(text);
    std::string problem;
    EXPECT_FALSE(TransferRecord::FromText(text, &problem).has_value());
    EXPECT_FALSE(problem.empty());
  }
}

TEST_F(Transfer_OnDisk, OnlyASaveFileStillAsBeforeTakesTheMoveBack) {
  const std::string before = SaveData::ToJson(WithMoney(100));
  const std::string after = SaveData::ToJson(WithMoney(125));
  const std::string later = SaveData::ToJson(WithMoney(90));
  TransferRecord moved = Record(WithMoney(100), WithMoney(125), {});
  TransferRecord unchanged = Record(WithMoney(100), WithMoney(100), {});
  TransferRecord fromNoFile = moved;
  // The fingerprint of `nullopt` stands for having no save file, so a move made before the first
  // save can be judged too.
  fromNoFile.saveBefore = SaveFingerprint(std::nullopt);
  struct Case {
    const char* what;
    const TransferRecord* record;
    std::optional<std::string> save;
    Settlement expected;
  };
  // A move is undone only if the save still matches `saveBefore` and the move would have changed
  // it. For 100 to 100 both fingerprints are equal, so the file cannot show whether the save was
  // written, and the move stands. A save of 90 matches neither side and also stands.
  const Case cases[] = {
      {"the save file as before", &moved, before, Settlement::Undo},
      {"the save file as after", &moved, after, Settlement::Stand},
      {"the save file written since", &moved, later, Settlement::Stand},
      {"a move that left the bytes as they were", &unchanged, before, Settlement::Stand},
      {"still no save file", &fromNoFile, std::nullopt, Settlement::Undo},
      {"a save file where there was none", &fromNoFile, after, Settlement::Stand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Judge(*c.record, c.save ? std::optional<std::string_view>(*c.save) : std::nullopt),
              c.expected);
  }
}

TEST_F(Transfer_OnDisk, TheNextStartSettlesARecordByWhatTheSaveFileHolds) {
  struct Case {
    const char* what;
    std::int32_t savedMoney;
    bool takenBack;
    const char* logged;
  };
  // All three cases use a record of a move from 100 to 125. Only a saved 100 shows that the save
  // file never received the move; 125 is the move itself and 90 is something newer.
  const Case cases[] = {
      {"the save file as before the move", 100, true, "it is taken back"},
      {"the save file with the move", 125, false, "it stands"},
      {"the save file written since", 90, false, "replaced since"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    SaveData::WriteSaveData(WithMoney(c.savedMoney));
    // What the move's first write left: its changes and the record.
    Prefs& prefs = Prefs::Instance();
    const TransferRecord record = Record(WithMoney(100), WithMoney(125),
                                         {{std::string(kPile), Prefs::Value(25)},
                                          {"name", Prefs::Value(std::string("a"))},
                                          {"new", std::nullopt}});
    // The changes and the record go into one commit, so the store on disk has the moved values
    // together with the means to reverse them.
    ASSERT_TRUE(prefs.Commit({{std::string(kPile), Prefs::Value(0)},
                              {"name", Prefs::Value(std::string("b"))},
                              {"new", Prefs::Value(5)},
                              {std::string(kTransferKey), Prefs::Value(record.ToText())}}));
    // Reloading stands in for a restart: the store's memory now comes from the file.
    prefs.Reload();

    SettleTransfer();
    // A second store opened on the same file shows what reached the disk, and the loop holds it to
    // the same results as the one in memory.
    const Prefs disk(dir_ / Prefs::kFileName);
    for (const Prefs* store : {static_cast<const Prefs*>(&prefs), &disk}) {
      EXPECT_FALSE(store->HasKey(kTransferKey));
      // The default of -1 keeps a missing key apart from a pile that is really 0.
      EXPECT_EQ(store->GetInt(kPile, -1), c.takenBack ? 25 : 0);
      EXPECT_EQ(store->GetString("name"), c.takenBack ? "a" : "b");
      EXPECT_EQ(store->HasKey("new"), !c.takenBack)
          << "an entry the move made is gone when it is taken back";
    }
    EXPECT_TRUE(log_.Contains(c.logged));
    EXPECT_EQ(SaveData::ReadSaveData().playerMoney, c.savedMoney)
        << "settling never writes the save file";
  }
}

TEST_F(Transfer_OnDisk, ARecordThatCannotBeReadIsDroppedAndItsTextLogged) {
  // The text is cut off after the first key, so there are no old values to restore. The pile's 7
  // must stay as it is while the record is dropped.
  Prefs::Instance().SetString(kTransferKey, "{\"what\":");
  Prefs::Instance().SetInt(kPile, 7);
  SettleTransfer();
  EXPECT_FALSE(Prefs::Instance().HasKey(kTransferKey));
  EXPECT_EQ(Prefs::Instance().GetInt(kPile), 7);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "cannot be read as a transfer record"));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "{\"what\":"));
}

TEST_F(Transfer_OnDisk, ARecordWaitsForAStartThatCanReadTheSaveFile) {
  const TransferRecord record =
      Record(WithMoney(100), WithMoney(125), {{std::string(kPile), Prefs::Value(25)}});
  struct Case {
    const char* what;
    bool fifo;
  };
  for (const Case& c : {Case{"an I/O error", false}, Case{"a FIFO in its place", true}}) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    // The second pass would otherwise find the save file of the first, and `mkfifo` fails when the
    // name is taken. On a missing file `remove` merely returns false.
    std::filesystem::remove(SaveFile());
    Prefs::Instance().SetString(kTransferKey, record.ToText());
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(SaveFile().c_str(), 0644), 0);
      // Settling must not wait for a writer that never comes.
      ASSERT_TRUE(test::FinishesInBoundedChild(
          [] {
            SettleTransfer();
            return true;
          },
          10));
      // Settling is repeated here, outside the bounded helper, so that the log and store checked
      // below are those of this process.
      SettleTransfer();
      std::filesystem::remove(SaveFile());
    } else {
      SaveData::WriteSaveData(WithMoney(100));
      // The failure lasts to the end of this block, so the save file can be read again for the
      // second settling.
      ScopedReadFailure unreadable(SaveFile());
      SettleTransfer();
    }
    EXPECT_TRUE(OnDisk().HasKey(kTransferKey));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "kept for a later start"));
    // Now the save is readable and equals the record's "before" state of 100, so the waiting
    // record is settled by undoing the move and the pile is back at 25.
    SaveData::WriteSaveData(WithMoney(100));
    SettleTransfer();
    EXPECT_EQ(Prefs::Instance().GetInt(kPile), 25);
    EXPECT_FALSE(Prefs::Instance().HasKey(kTransferKey));
  }
}

TEST_F(Transfer_OnDisk, WhileATakenBackMoveIsStillOnDiskTheSaveFileWaitsForTheStore) {
  SaveData::WriteSaveData(WithMoney(100));
  Prefs::Instance().SetInt(kPile, 25);
  {
    // The save file's write fails, and so does the store's write that takes the move back.
    ScopedWriteFailure failure(/*count=*/2, /*skip=*/1);
    // The one write let through is the store's first, which puts the pile's 0 and the record on
    // disk. The next two fail, so the call returns false with memory and disk in disagreement.
    EXPECT_FALSE(Transfer("collecting", {{std::string(kPile), Prefs::Value(0)}}, WithMoney(125)));
  }
  EXPECT_EQ(Prefs::Instance().GetInt(kPile), 25) << "memory has the move taken back";
  EXPECT_TRUE(OnDisk().HasKey(kTransferKey)) << "the disk still has its record";

  const std::string saved = ReadBytes(SaveFile());
  {
    // A spend elsewhere while the store still cannot be written: the save file must wait, or
    // the next start would find it changed and keep the pile at 0.
    ScopedWriteFailure failure(1);
    // The failed transfer above may have logged the same message, so the log is emptied before the
    // write under test.
    log_.Clear();
    EXPECT_FALSE(SaveData::WriteSaveData(WithMoney(90)));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "Write Save Data Failed!"));
  }
  EXPECT_EQ(ReadBytes(SaveFile()), saved);

  EXPECT_TRUE(SaveData::WriteSaveData(WithMoney(90))) << "the store first, then the save file";
  EXPECT_FALSE(OnDisk().HasKey(kTransferKey));
  // Reloading discards memory, so the 25 checked next has to come from disk. No record is left by
  // then, and settling must not alter anything.
  Prefs::Instance().Reload();
  SettleTransfer();
  EXPECT_EQ(Prefs::Instance().GetInt(kPile), 25);
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 90);
}

}  // namespace
}  // namespace sweetshop
