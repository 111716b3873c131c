// The money books of a data directory, read from outside for the crash test: what the next
// start would see, with nothing on disk changed.

#include "state/MoneyBooks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "StateTestSupport.h"
#include "engine/prefs/Prefs.h"
#include "state/SaveData.h"
#include "state/Transfer.h"
#include "support/BoundedChild.h"

namespace sweetshop {
namespace {

class MoneyBooks_OnDisk : public test::DataDirTest {};

// The transfer record in the preferences decides which side of the move counts. While the save
// file still matches saveBefore, the counter's undo value of 25 is counted in place of the 0 now
// stored. The piles are then 5 + 25 = 30, and the total is 100 + 30 = 130.
TEST_F(MoneyBooks_OnDisk, TheBooksCountAMoveInFlightAsTheNextStartWould) {
  SaveData saved;
  saved.playerMoney = 100;
  saved.levelCount = 2;
  saved.level1.saveNodes = std::vector<SaveNode>{};
  saved.level1.offlineTime = 3600;  // level 1 at offline level 0 owes at most 70
  saved.level2.offlineTime = 3600;  // never played: owes nothing
  SaveData::WriteSaveData(saved);
  SaveData collected = saved;
  collected.playerMoney = 125;

  TransferRecord record;
  record.what = "collecting";
  record.saveBefore = SaveFingerprint(SaveData::ToJson(saved));
  record.saveAfter = SaveFingerprint(SaveData::ToJson(collected));
  record.undo = {{"Shop/Counter_01 (GameObject)", Prefs::Value(25)}};
  Prefs& prefs = Prefs::Instance();
  prefs.SetInt("Shop/Table1 (GameObject)", 5);
  // An int preference that is not a pile: the expected 30 shows that its 7 is left out.
  prefs.SetInt("LoadingScene", 7);
  prefs.SetInt("Shop/Counter_01 (GameObject)", 0);
  prefs.SetString(kTransferKey, record.ToText());

  MoneyBooks books = ReadMoneyBooks(dir_);
  EXPECT_TRUE(books.problems.empty());
  EXPECT_EQ(books.money, 100);
  EXPECT_EQ(books.piles, 30);
  EXPECT_EQ(books.inFlight, 25);
  EXPECT_EQ(books.owed, 70);
  EXPECT_EQ(books.transfer, "undo");
  EXPECT_EQ(books.reached, 2);
  // The 25 in flight is already inside the piles, and the 70 owed stays out of the total.
  EXPECT_EQ(FormatMoneyBooks(books),
            "files=ok money=100 piles=30 inflight=25 owed=70 total=130 transfer=undo reached=2");

  // The save file now matches saveAfter, so the undo value is ignored and the counter's stored 0
  // counts: 125 + 5 is 130 again.
  SaveData::WriteSaveData(collected);
  books = ReadMoneyBooks(dir_);
  EXPECT_EQ(books.total(), 130) << "the save file took the move: the record stands";
  EXPECT_EQ(books.piles, 5);
  EXPECT_EQ(books.transfer, "stand");
}

// Each round has one bad file and removes it at the end, so the single problem expected belongs to
// that round's file.
TEST_F(MoneyBooks_OnDisk, ABrokenFileIsNamedCountsNothingAndStaysAsItIs) {
  struct Case {
    const char* file;
    const char* bytes;
  };
  const Case cases[] = {
      {"SaveData.json", R"({"playerMoney":12,"level1":)"},
      {"prefs.json", R"x(["Shop/Table1 (GameObject)",5])x"},
      {"prefs.json", R"x({"Shop/Table1 (GameObject)":1.5})x"},
      {"SaveData/GameData.json", "not json"},
  };
  std::filesystem::create_directories(dir_ / "SaveData");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteBytes(dir_ / c.file, c.bytes);
    const std::vector<std::string> names = Names();
    const MoneyBooks books = ReadMoneyBooks(dir_);
    ASSERT_EQ(books.problems.size(), 1u);
    EXPECT_NE(books.problems[0].find(c.file), std::string::npos) << books.problems[0];
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    EXPECT_EQ(FormatMoneyBooks(books).rfind("files=broken ", 0), 0u);
    EXPECT_EQ(Names(), names) << "nothing is moved aside";
    EXPECT_EQ(ReadBytes(dir_ / c.file), c.bytes);
    std::filesystem::remove(dir_ / c.file);
  }
}

TEST_F(MoneyBooks_OnDisk, AFifoInPlaceOfTheSaveFileIsNamedAndNotWaitedOn) {
  ASSERT_EQ(::mkfifo(SaveFile().c_str(), 0644), 0);
  // Opening a FIFO for reading normally blocks until a writer comes. The first read is therefore
  // bounded, and the ASSERT ends the test before the direct call below could hang.
  ASSERT_TRUE(
      test::FinishesInBoundedChild([this] { return !ReadMoneyBooks(dir_).problems.empty(); }, 10));
  const MoneyBooks books = ReadMoneyBooks(dir_);
  ASSERT_EQ(books.problems.size(), 1u);
  EXPECT_NE(books.problems[0].find("FIFO"), std::string::npos) << books.problems[0];
}

}  // namespace
}  // namespace sweetshop
