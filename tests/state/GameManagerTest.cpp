/*
 * Runs a game manager in a small shop and checks what start-up, money calls and saves leave in the
 * scene, the log, the preferences and the save file. Many tests place station nodes first, write a
 * save file if they need one, then add the manager and tick once, so that the start finds both.
 * Results are then read from the live nodes and, through ReadSaveData, from the saved record. The
 * durability tests build on the same shop: a player stands on a pay pad while the tests count
 * device flushes on a clock they move themselves.
 */
#include "state/GameManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "framework/EventCenter.h"
#include "state/SaveData.h"
#include "stations/StationTestWorld.h"
#include "stations/UIManager.h"

namespace sweetshop {
namespace {

using test::NodeParts;
using test::NodeSpec;
// The ends of the 32-bit range, used by the saturation test, where plain signed addition or
// subtraction would overflow.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The base shop with a stage manager. Nodes and the game manager are left to the tests, since the
// order in which they and the save file come is part of what is tested.
class GameManager_InAShop : public test::StationWorld {
 protected:
  void SetUp() override {
    StationWorld::SetUp();
    AddStageManager();
  }
  // The price list also sets the highest level: {50, 60} makes a station that stops at level 2.
  // Giving a station its own type as pre makes it a starting station, whose unlock pad shows at
  // level 0.
  NodeParts Node(StageType type, StageType pre, std::vector<std::int32_t> prices) {
    return AddNode(NodeSpec(type, pre, std::move(prices)));
  }
  // Returns the first record of the type, or null when the level has no record, no list or no such
  // node. The pointer points into data, so a temporary passed in may be used only within the same
  // expression.
  static const SaveNode* Find(const SaveData& data, int level, StageType type) {
    const GameLevel* record = data.Level(level);
    if (record == nullptr || !record->saveNodes) return nullptr;
    for (const SaveNode& node : *record->saveNodes)
      if (node.stageType == type) return &node;
    return nullptr;
  }
};

TEST_F(GameManager_InAShop, AFirstStartBeginsFromNothingAndCreatesTheFile) {
  NodeParts counter = Node(StageType::Counter_01, StageType::Counter_01, {50});
  AddGameManager(2);
  Tick();
  EXPECT_EQ(game_->playerMoney, 0);
  EXPECT_EQ(game_->playerMoveSpeedLevel, 0);
  EXPECT_EQ(game_->playerCapacityLevel, 0);
  EXPECT_EQ(counter.node->currentLevel, 0);
  EXPECT_TRUE(counter.unlock.shown());
  // The fallback -99 tells a missing key apart from a stored level.
  EXPECT_EQ(Prefs::Instance().GetInt("LoadingScene", -99), 2);
  EXPECT_TRUE(
      log_.Contains(LogLevel::Info, "====================存储位置=========" + dir_.string()));

  // Read back from disk: the start itself has already written the file with the level count, while
  // currentLevel still has its default.
  const SaveData data = SaveData::ReadSaveData();
  EXPECT_EQ(data.levelCount, 2);
  EXPECT_EQ(data.currentLevel, 0) << "until the first full save";
  for (int level : {1, 2, 3}) EXPECT_FALSE(data.Level(level)->saveNodes.has_value()) << level;
  EXPECT_EQ(log_.Count(LogLevel::Error), 0);
}

TEST_F(GameManager_InAShop, LevelMinusOnePlaysAsLevelOneWithoutTouchingLoadingScene) {
  // 7 is a marker that no start at level 1 would write, so finding it afterwards shows that the
  // key was left alone.
  Prefs::Instance().SetInt("LoadingScene", 7);
  AddGameManager(-1);
  Tick();
  EXPECT_EQ(game_->currentLevel, 1);
  EXPECT_EQ(Prefs::Instance().GetInt("LoadingScene"), 7);
  EXPECT_EQ(SaveData::ReadSaveData().levelCount, 1);
}

TEST_F(GameManager_InAShop, SavedLevelsComeBackAndPadsAreDecidedOnceEveryNodeKnowsItsLevel) {
  // The table waits for the machine, which comes later in the scene's order.
  NodeParts table = Node(StageType::Table1, StageType::Machine1, {40});
  // One price means level 1 is the counter's highest, and the save below restores it at that
  // level, so its unlock pad must stay hidden.
  NodeParts counter = Node(StageType::Counter_01, StageType::Counter_01, {50});
  NodeParts machine = Node(StageType::Machine1, StageType::Counter_01, {80, 120, 200});
  SaveData data;
  data.playerMoney = 333;
  data.playerMoveSpeedLevel = 2;
  data.playerCapacityLevel = 1;
  data.levelCount = 1;
  // In the Machine1 record 2 is the level, 3 the capacity level and 15 the money already paid
  // towards the next level.
  data.level1.saveNodes = std::vector<SaveNode>{{StageType::Counter_01, 1, 0, 0, 0},
                                                {StageType::Machine1, 2, 1, 3, 15}};
  SaveData::WriteSaveData(data);
  AddGameManager(1);
  Tick();

  EXPECT_EQ(game_->playerMoney, 333);
  EXPECT_EQ(game_->playerMoveSpeedLevel, 2);
  EXPECT_EQ(game_->playerCapacityLevel, 1);
  EXPECT_EQ(machine.node->currentLevel, 2);
  EXPECT_EQ(machine.node->spentMoney, 15);
  EXPECT_EQ(machine.node->currentCapacityLevel, 3);
  // The levels list counts from zero: at level 2 the object at index 1 is active and the one at
  // index 2 is not yet.
  EXPECT_TRUE(machine.levels[1]->activeSelf());
  EXPECT_FALSE(machine.levels[2]->activeSelf());
  EXPECT_TRUE(machine.upgrade.shown());
  // From level 2 the next price is the third, 200, and the 15 already paid is taken off: 200 - 15
  // = 185.
  EXPECT_EQ(machine.upgrade.label->text, "185");
  // The table was created before the machine. Had its pad been decided while its own level was
  // being restored, the machine would still have been at level 0 and the pad would have stayed
  // hidden.
  EXPECT_TRUE(table.unlock.shown()) << "decided after the machine was restored";
  EXPECT_FALSE(counter.unlock.shown());
}

TEST_F(GameManager_InAShop, AStartWithABrokenSaveFileCompletesAndThePlayerCanPlay) {
  NodeParts counter = Node(StageType::Counter_01, StageType::Counter_01, {50});
  // The text stops in the middle of the record, so it cannot be parsed although the money at its
  // front looks complete.
  test::DataDirTest::WriteBytes(SaveFile(), R"({"playerMoney":120,"level1":)");
  AddGameManager(1);
  Tick();
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "is not a save record"));
  EXPECT_FALSE(OnlyFileStartingWith("SaveData.json.broken-").empty());
  // The bytes move to the new name unchanged, and the 120 in them is not carried into the run,
  // which starts from 0.
  EXPECT_EQ(ReadBytes(OnlyFileStartingWith("SaveData.json.broken-")),
            R"({"playerMoney":120,"level1":)");
  EXPECT_EQ(game_->playerMoney, 0);
  EXPECT_TRUE(counter.unlock.shown());
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "Offline Time: ")) << "start-up ran to its end";

  // With the broken file out of the way saving works as usual: 0 + 70 reaches a new SaveData.json.
  game_->AddMoney(70);
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 70);
}

TEST_F(GameManager_InAShop, ASavedLevelAboveTheStationsHighestIsReadAsTheHighestAndLogged) {
  NodeParts counter = Node(StageType::Counter_01, StageType::Counter_01, {50, 60});
  NodeParts machine = Node(StageType::Machine1, StageType::Counter_01, {80, 120, 200});
  SaveData data;
  // The counter has two prices, so 9 is cut to 2. The machine's 3 equals its three prices and must
  // pass without a message.
  data.level1.saveNodes =
      std::vector<SaveNode>{{StageType::Counter_01, 9, 0, 0, 0}, {StageType::Machine1, 3, 0, 0, 0}};
  SaveData::WriteSaveData(data);
  AddGameManager(1);
  Tick();

  EXPECT_EQ(counter.node->currentLevel, 2);
  EXPECT_TRUE(counter.levels[0]->activeSelf() && counter.levels[1]->activeSelf())
      << "the station appears with every level it has";
  EXPECT_FALSE(counter.upgrade.shown()) << "nothing is left to buy";
  EXPECT_TRUE(log_.Contains(LogLevel::Error,
                            "the save file has Counter_01 at level 9, above its highest level 2"));
  EXPECT_EQ(machine.node->currentLevel, 3);
  // The count is exact, so a check that also complained about the machine, level 3 of 3, would
  // fail here.
  EXPECT_EQ(log_.Count(LogLevel::Error), 1) << "a station at its highest level is no error";

  // The next save writes the level in use, so the 9 is gone from the file and the error does not
  // come back at the next start.
  game_->SaveGameData();
  EXPECT_EQ(Find(SaveData::ReadSaveData(), 1, StageType::Counter_01)->level, 2);
}

// A save file whose bytes cannot be read is not broken: it may read fine at the next start.
struct UnreadableCase {
  const char* name;
  // NoPermission and IoError make reading the file fail; Folder puts a directory where the file
  // should be.
  enum Kind { NoPermission, IoError, Folder } kind;
  // GoogleTest finds this by argument type and prints the case's name in messages instead of the
  // raw bytes of the struct.
  friend void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }
};

// The shop fixture is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GameManager_UnreadableSaveFile : public GameManager_InAShop,
                                       public ::testing::WithParamInterface<UnreadableCase> {};

// Each case spoils the reading of a good save, plays a while, and then compares what is on disk
// with copies taken before the start.
TEST_P(GameManager_UnreadableSaveFile, IsKeptInPlaceAndNothingOfTheRunIsWrittenOverIt) {
  namespace fs = std::filesystem;
  NodeParts counter = Node(StageType::Counter_01, StageType::Counter_01, {50, 60});
  SaveData progress;
  progress.playerMoney = 500;
  progress.levelCount = 1;
  progress.level1.saveNodes = std::vector<SaveNode>{{StageType::Counter_01, 1, 0, 0, 0}};
  progress.level1.offlineTime = 90;
  SaveData::WriteSaveData(progress);
  const std::string bytes = ReadBytes(SaveFile());
  Prefs::Instance().SetString(GameManager::LAST_Start_TIME, "01/02/2020 10:00:00");
  // Already the value a start at level 1 stores, so writing it again changes nothing and a
  // difference in the preferences below points to the start time.
  Prefs::Instance().SetInt(GameManager::kLoadingSceneKey, 1);
  const std::string prefsBytes = ReadBytes(dir_ / Prefs::kFileName);

  // Optional, so that two of the cases can inject a read failure and the test can end it in the
  // middle of the run.
  std::optional<ScopedReadFailure> failure;
  switch (GetParam().kind) {
    case UnreadableCase::NoPermission:
      fs::permissions(SaveFile(), fs::perms::none);
      // Root reads a file of mode 000 all the same; fail the read as a player's would fail.
      if (::geteuid() == 0) failure.emplace(SaveFile(), EACCES);
      break;
    case UnreadableCase::IoError:
      failure.emplace(SaveFile(), EIO);
      break;
    case UnreadableCase::Folder:
      // The old bytes go into a file inside the folder, where the end of the test can check that
      // the run did not clear or replace it.
      fs::remove(SaveFile());
      fs::create_directory(SaveFile());
      WriteBytes(SaveFile() / "inside", bytes);
      break;
  }
  // Drops what the preparation logged, so the messages checked below come from this start.
  log_.Clear();
  AddGameManager(1);
  Tick();
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "No Json Load"));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "cannot read " + SaveFile().string()));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "saving is off for this run"));
  EXPECT_TRUE(SaveData::SavingOff());
  EXPECT_EQ(game_->playerMoney, 0) << "the run plays a new shop in memory";
  EXPECT_TRUE(counter.unlock.shown()) << "and it can be played";

  game_->AddMoney(70);
  game_->UseMoney(50);
  // Unlocks the counter without charging for it: the money stays at the 20 left by 70 - 50, which
  // the total of 25 below relies on.
  counter.node->AreaUnlock();
  // From here an injected failure no longer stops the file from being read. Saving must stay off
  // all the same, or the next AddMoney would write the new shop over the player's 500.
  failure.reset();  // the cause passes while the game runs
  game_->AddMoney(5);
  // 70 - 50 + 5 = 25, while the file still holds 500, so this value comes from the record kept in
  // memory and not from the disk.
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 25) << "the run keeps its own record";

  // The mode has to be given back before the test itself can read the bytes, unless it runs as
  // root.
  if (GetParam().kind == UnreadableCase::NoPermission)
    fs::permissions(SaveFile(), fs::perms::owner_read | fs::perms::owner_write);
  if (GetParam().kind == UnreadableCase::Folder) {
    EXPECT_EQ(ReadBytes(SaveFile() / "inside"), bytes);
  } else {
    EXPECT_EQ(ReadBytes(SaveFile()), bytes) << "byte for byte as the player left it";
  }
  // The list is exact: a file renamed to a broken name, or a temporary one, would show up as an
  // extra entry. In the folder case SaveData.json is the directory.
  EXPECT_EQ(Names(), (std::vector<std::string>{"SaveData.json", "prefs.json"}))
      << "nothing moved aside, no temporary file left";
  EXPECT_EQ(ReadBytes(dir_ / Prefs::kFileName), prefsBytes)
      << "the last start time stays with the save file it belongs to";
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameManager_UnreadableSaveFile,
    ::testing::Values(UnreadableCase{"NoPermission", UnreadableCase::NoPermission},
                      UnreadableCase{"IoError", UnreadableCase::IoError},
                      UnreadableCase{"FolderInItsPlace", UnreadableCase::Folder}),
    [](const ::testing::TestParamInfo<UnreadableCase>& param) { return param.param.name; });

// The save record has lists for levels 1 to 3. Level 4 shares the money but has no list to restore
// from or to write to.
TEST_F(GameManager_InAShop, ALevelBeyondThreeKeepsMoneyButNeverItsNodes) {
  NodeParts counter = Node(StageType::Counter_01, StageType::Counter_01, {50, 60});
  SaveData data;
  data.playerMoney = 40;
  // Bait in the last list: if level 4 were mapped to the nearest record, the counter would come
  // back at level 1.
  data.level3.saveNodes = std::vector<SaveNode>{{StageType::Counter_01, 1, 0, 0, 0}};
  SaveData::WriteSaveData(data);
  AddGameManager(4);
  Tick();
  EXPECT_EQ(game_->playerMoney, 40);
  EXPECT_EQ(counter.node->currentLevel, 0);
  game_->AddMoney(2);
  const SaveData saved = SaveData::ReadSaveData();
  // 40 + 2 = 42: the money and the current level are saved, while level 3 keeps its list and level
  // 1 does not gain one.
  EXPECT_EQ(saved.playerMoney, 42);
  EXPECT_EQ(saved.currentLevel, 4);
  EXPECT_EQ(saved.level3, data.level3);
  EXPECT_FALSE(saved.level1.saveNodes.has_value());
}

TEST_F(GameManager_InAShop, UnknownTypesAreDroppedAndTheLaterOfTwoRecordsWins) {
  NodeParts machine = Node(StageType::Machine1, StageType::Machine1, {10, 20, 30});
  SaveData data;
  // Four records for a shop with one node. Staff5 has no station here, 99 is a number forced into
  // the type, and Machine1 comes twice, first at level 1 and last at level 2 with 7 paid.
  data.level1.saveNodes = std::vector<SaveNode>{{StageType::Machine1, 1, 0, 0, 0},
                                                {StageType::Staff5, 1, 0, 0, 0},
                                                {static_cast<StageType>(99), 1, 0, 0, 0},
                                                {StageType::Machine1, 2, 0, 0, 7}};
  SaveData::WriteSaveData(data);
  AddGameManager(1);
  Tick();
  EXPECT_EQ(machine.node->currentLevel, 2);
  EXPECT_EQ(machine.node->spentMoney, 7);
  game_->SaveGameData();
  const SaveData saved = SaveData::ReadSaveData();
  ASSERT_TRUE(saved.level1.saveNodes.has_value());
  // The save is built from the nodes in the scene, so the duplicate and the two records without a
  // station are gone after one round trip.
  EXPECT_EQ(*saved.level1.saveNodes, (std::vector<SaveNode>{{StageType::Machine1, 2, 0, 0, 7}}));
}

// Fills the fields a level 1 save does not own with marked values, then checks that the full save
// replaces the node list of level 1 and carries the rest over.
TEST_F(GameManager_InAShop, ASaveListsActiveNodesOnlyAndKeepsEverythingElseOfTheFile) {
  NodeParts counter = Node(StageType::Counter_01, StageType::Counter_01, {50});
  NodeParts hidden = Node(StageType::Machine2, StageType::Machine2, {50});
  SaveData data;
  data.levelCount = 3;
  data.level1.offlineTime = 500;
  data.level1.offlineMoneyLevel = 2;
  data.level2.levelId = 2;
  data.level2.saveNodes = std::vector<SaveNode>{{StageType::Table3, 1, 2, 3, 4}};
  data.level2.offlineTime = 77;
  SaveData::WriteSaveData(data);
  AddGameManager(1);
  Tick();
  // Switched off after the start, so the node was known to the shop and is left out because it is
  // inactive when the save is made.
  hidden.object->SetActive(false);
  counter.node->AreaUnlock();
  game_->SaveGameData();

  const SaveData saved = SaveData::ReadSaveData();
  EXPECT_EQ(saved.levelCount, 3);
  EXPECT_EQ(saved.level1.levelId, 1);
  EXPECT_GE(saved.level1.offlineTime, 500) << "a save keeps the level's offline time";
  // The upper bound leaves room for one second to be added to the stored 500 while the test runs.
  EXPECT_LE(saved.level1.offlineTime, 501);
  EXPECT_EQ(saved.level1.offlineMoneyLevel, 2) << "and its offline-earnings level";
  EXPECT_EQ(*saved.level1.saveNodes, (std::vector<SaveNode>{{StageType::Counter_01, 1, 0, 0, 0}}));
  EXPECT_EQ(saved.level2.saveNodes, data.level2.saveNodes) << "another level's list is left alone";
  EXPECT_EQ(Find(saved, 1, StageType::Machine2), nullptr);
}

TEST_F(GameManager_InAShop, EveryMoneyChangeRefreshesTheLabelAndRewritesTheFileEvenForZero) {
  AddGameManager(1);
  Tick();
  auto* label = scene_.CreateObject("Money")->AddComponent<Text>();
  GameObject* uiObject = scene_.CreateObject("UI", nullptr, false);
  auto* ui = uiObject->AddComponent<UIManager>();
  ui->moneyTxt = label;
  // The object is created inactive and switched on after the label is set, so the UI manager does
  // not start without it.
  uiObject->SetActive(true);

  game_->playerMoney = 9;  // changed behind the manager's back: only a money call shows it
  // Removing the file before the call proves that the call wrote it: a manager that skipped zero
  // amounts would leave no file, and the 9 could not be read back.
  std::filesystem::remove(SaveFile());
  game_->AddMoney(0);
  EXPECT_EQ(label->text, "9");
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 9);
  std::filesystem::remove(SaveFile());
  game_->UseMoney(0);
  EXPECT_TRUE(std::filesystem::exists(SaveFile()));
}

// Each row sets the money, adds, then uses, and both steps must stop at the end of the range
// instead of wrapping round.
TEST_F(GameManager_InAShop, MoneySaturatesAtTheThirtyTwoBitRange) {
  AddGameManager(1);
  Tick();
  struct Case {
    std::int32_t start, add, use, expected;
  };
  // Using kMin means adding 2147483648, one more than kMax, so even from 0 the result has to stop
  // at kMax. The last row is an ordinary sum: 100 + 50 = 150, less 30 is 120.
  const Case cases[] = {
      {kMax - 5, 10, 0, kMax}, {kMax, kMax, 0, kMax}, {kMin + 5, 0, 10, kMin},
      {0, 0, kMin, kMax},      {-10, kMin, 0, kMin},  {100, 50, 30, 120},
  };
  for (const Case& c : cases) {
    game_->playerMoney = c.start;
    game_->AddMoney(c.add);
    game_->UseMoney(c.use);
    EXPECT_EQ(game_->playerMoney, c.expected) << c.start << " + " << c.add << " - " << c.use;
  }
  game_->playerMoney = kMax;
  // The debug grant has to respect the same upper limit, and the full purse must reach the file.
  game_->DebugGetMoney();
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, kMax);
}

TEST_F(GameManager_InAShop, PlayingAnotherLevelKeepsTheFirstLevelsList) {
  NodeParts counter = Node(StageType::Counter_01, StageType::Counter_01, {50, 60});
  AddGameManager(1);
  Tick();
  counter.node->AreaUnlock();
  game_->SaveGameData();
  const SaveData afterLevel1 = SaveData::ReadSaveData();

  // The level is switched on the running manager, so the same counter is now saved under level 2
  // and the record of level 1 must come through untouched.
  game_->currentLevel = 2;
  game_->SaveGameData();
  const SaveData afterLevel2 = SaveData::ReadSaveData();
  EXPECT_EQ(afterLevel2.level1, afterLevel1.level1);
  EXPECT_EQ(afterLevel2.level2.levelId, 2);
  EXPECT_EQ(afterLevel2.currentLevel, 2);
}

// Where the game waits for the disk. A payment is written at once but reaches the device
// within seconds; a purchase, a collection, pausing, quitting and leaving the level wait for
// it. The flush clock stands still unless a test moves it, so a slow machine sees the same.
class GameManager_Durability : public GameManager_InAShop {
 protected:
  // The order matters: the money is set after the start, which would otherwise load over it, and
  // the player steps on the pad last, so the first payment falls in a frame the test watches. With
  // a price of 300, the 1000 covers the purchase and leaves 700.
  void SetUp() override {
    GameManager_InAShop::SetUp();
    counter_ = Node(StageType::Counter_01, StageType::Counter_01, {300}, {40});
    AddGameManager(1);
    AddPlayer();
    Tick();
    game_->playerMoney = 1000;
    Tick();
    StandOn(*counter_.unlock.area);
  }

  // Adds prices for speed steps, which the test that buys such a step needs. Within this fixture
  // the name hides the Node with three parameters.
  NodeParts Node(StageType type, StageType pre, std::vector<std::int32_t> prices,
                 std::vector<std::int32_t> speedPrices) {
    NodeSpec spec(type, pre, std::move(prices));
    spec.speedPrices = std::move(speedPrices);
    return AddNode(spec);
  }

  // One frame at the pad, which must pay and write the save file without a flush.
  ::testing::AssertionResult PayingFrameDoesNotWaitForTheDisk() {
    // Money and flush count are taken before the frame, so the checks cover this one frame alone.
    const std::int32_t money = game_->playerMoney;
    const std::uint64_t flushes = DeviceFlushCount();
    Tick();
    // Checked first because a completed purchase is meant to flush and would otherwise be reported
    // as a payment that waited.
    if (counter_.node->currentLevel != 0) return ::testing::AssertionFailure() << "bought already";
    if (game_->playerMoney >= money) return ::testing::AssertionFailure() << "nothing was paid";
    if (SaveData::ReadSaveData().playerMoney != game_->playerMoney)
      return ::testing::AssertionFailure() << "the payment is not in the save file";
    if (DeviceFlushCount() != flushes)
      return ::testing::AssertionFailure()
             << "the payment waited for the disk (" << DeviceFlushCount() - flushes << " flushes)";
    return ::testing::AssertionSuccess();
  }

  // A member, so it is built before SetUp runs and already holds the flush clock still when the
  // game manager first writes.
  ScopedFlushClock clock_;
  NodeParts counter_;
};

// The first 60 frames must pay without completing the purchase. The second loop then looks for the
// frame in which the level changes and demands a flush in that same frame.
TEST_F(GameManager_Durability, PaymentFramesDoNotWaitForTheDiskAndTheFrameThatBuysDoes) {
  for (int frame = 0; frame < 60; ++frame)
    ASSERT_TRUE(PayingFrameDoesNotWaitForTheDisk()) << "paying frame " << frame;
  // The limit of 120 frames turns a payment that stalls into a failed check below instead of an
  // endless loop.
  for (int frame = 0; frame < 120 && counter_.node->currentLevel == 0; ++frame) {
    const std::uint64_t flushes = DeviceFlushCount();
    Tick();
    if (counter_.node->currentLevel == 0) continue;
    EXPECT_GT(DeviceFlushCount(), flushes) << "the completed purchase must survive a power cut";
  }
  EXPECT_EQ(counter_.node->currentLevel, 1);
  EXPECT_EQ(game_->playerMoney, 700);
}

TEST_F(GameManager_Durability, PaymentsReachTheDiskWithinTwoSecondsAndAtMostEveryTwoSeconds) {
  // Paying frames half a second apart on the wall clock.
  std::vector<double> flushedAt;
  // Sixteen frames half a second apart cover eight seconds. The time is noted before the clock
  // moves on, so frame 4 stands for 2.0 s.
  for (int frame = 0; frame < 16; ++frame) {
    const std::uint64_t flushes = DeviceFlushCount();
    Tick();
    if (DeviceFlushCount() != flushes) flushedAt.push_back(frame * 0.5);
    clock_.Advance(0.5);
  }
  // The price must not be paid off yet, since the flush of a purchase would mix with the timed
  // ones.
  ASSERT_EQ(counter_.node->currentLevel, 0);
  ASSERT_FALSE(flushedAt.empty()) << "payments never reached the disk";
  EXPECT_LE(flushedAt.front(), 2.0);
  for (std::size_t i = 1; i < flushedAt.size(); ++i) {
    EXPECT_GE(flushedAt[i] - flushedAt[i - 1], 2.0)
        << "flushes at " << flushedAt[i - 1] << " s and " << flushedAt[i] << " s";
    // Two seconds plus one step of the clock: after a flush at 2.0 s the next may come at 4.0 or
    // 4.5 s, but not at 3.5 s.
    EXPECT_LE(flushedAt[i] - flushedAt[i - 1], 2.5);
  }

  // A payment with nothing written after it still goes out once its two seconds are up.
  counter_.unlock.area->OnTriggerExit(*player_);
  clock_.Advance(2.0);
  Tick();  // what the loop left waiting goes out
  StandOn(*counter_.unlock.area);
  ASSERT_TRUE(PayingFrameDoesNotWaitForTheDisk());
  // Off the pad the following frames pay nothing, so a later flush can only be for the payment
  // already waiting.
  counter_.unlock.area->OnTriggerExit(*player_);
  const std::uint64_t flushes = DeviceFlushCount();
  // 1.9 s is just short of the two seconds and the 0.1 s below completes them, which pins the
  // delay from both sides.
  clock_.Advance(1.9);
  Tick();
  EXPECT_EQ(DeviceFlushCount(), flushes) << "flushed before its two seconds were up";
  clock_.Advance(0.1);
  Tick();
  EXPECT_GT(DeviceFlushCount(), flushes) << "the last payment never reached the disk";
}

// One action after which waiting payments must be on the device. It gets the manager, the
// counter's node and the scene, and uses what it needs.
struct DurablePoint {
  const char* name;
  std::function<void(GameManager&, StageNode&, Scene&)> reach;
};
void PrintTo(const DurablePoint& point, std::ostream* out) {
  *out << point.name;
}

class GameManager_DurablePoint : public GameManager_Durability,
                                 public ::testing::WithParamInterface<DurablePoint> {};

INSTANTIATE_TEST_SUITE_P(
    Points, GameManager_DurablePoint,
    ::testing::Values(
        DurablePoint{"CollectingAPile",
                     [](GameManager& game, StageNode&, Scene&) {
                       // The pile's new value in the preferences goes in with the money in one
                       // call, and this form of AddMoney has to flush where a plain payment would
                       // wait.
                       game.AddMoney(25, {{"Counter_01 (GameObject)", Prefs::Value(0)}},
                                     "collecting the money pile 'Counter_01/MoneyArea'");
                     }},
        DurablePoint{"BuyingASpeedStep",
                     [](GameManager&, StageNode& node, Scene&) { node.SpeedLevelUp(); }},
        DurablePoint{"Pausing", [](GameManager&, StageNode&,
                                   Scene& scene) { scene.SendApplicationPause(true); }},
        DurablePoint{"Quitting",
                     [](GameManager&, StageNode&, Scene& scene) { scene.SendApplicationQuit(); }},
        DurablePoint{"LeavingTheLevel",
                     [](GameManager& game, StageNode&, Scene& scene) {
                       // Destroying the manager stands for leaving the level. The extra frame lets
                       // a flush made during the teardown happen before the count is compared.
                       scene.Destroy(&game.gameObject());
                       scene.Tick(1.0f / 60.0f);
                     }}),
    [](const ::testing::TestParamInfo<DurablePoint>& point) { return point.param.name; });

// The clock stands still throughout, so the two-second limit cannot cause the flush; it has to
// come from the action itself.
TEST_P(GameManager_DurablePoint, FlushesThePaymentsThatWereWaiting) {
  for (int frame = 0; frame < 5; ++frame)
    ASSERT_TRUE(PayingFrameDoesNotWaitForTheDisk()) << "paying frame " << frame;
  counter_.unlock.area->OnTriggerExit(*player_);
  const std::uint64_t flushes = DeviceFlushCount();
  GetParam().reach(*game_, *counter_.node, scene_);
  EXPECT_GT(DeviceFlushCount(), flushes);
}

// The listener is added before the manager and no frame is ticked, so creating the manager must
// already have removed it. Listeners that should survive have to register after that step.
TEST_F(GameManager_InAShop, TheCreationStepEmptiesTheEventCenter) {
  int calls = 0;
  struct Listener {
    int* calls;
    void Hear() { ++*calls; }
  };
  Listener listener{&calls};
  EventCenter::GetInstance().AddEventListener(EventTypes::SetWork,
                                              EventCenter::Listener(&listener, &Listener::Hear));
  AddGameManager(1);
  EventCenter::GetInstance().EventTrigger(EventTypes::SetWork);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace sweetshop
