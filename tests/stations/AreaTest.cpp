/*
 * Checks the pads on which the player stands to buy or upgrade a station, either by paying in
 * small timed steps or by using an advert offer. Most tests build a counter, let it run its first
 * frames, place the player on a pad and advance game time frame by frame. They then compare the
 * node's level and paid part, the player's money, the label and the save file. Payment needs an
 * entry followed by coming to rest, and after a purchase the player has to leave and enter again.
 * The static pricing and formatting functions are checked from tables of boundary values.
 */
#include "stations/Area.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "engine/physics/Rigidbody.h"
#include "shop/MoneyFollowPlayer.h"
#include "state/SaveData.h"
#include "stations/StationTestWorld.h"

namespace sweetshop {
namespace {

using test::NodeParts;
using test::NodeSpec;

class Area_InAShop : public test::StationWorld {
 protected:
  void SetUp() override {
    StationWorld::SetUp();
    AddStageManager();
    AddGameManager(1);
    AddPlayer();
  }

  // A counter (its own prerequisite, so its pads show at once) with the given level prices;
  // started so that its unlock pad has run its first frame.
  NodeParts StartCounter(std::vector<std::int32_t> prices, std::int32_t money) {
    NodeParts counter = AddNode({StageType::Counter_01, StageType::Counter_01, std::move(prices)});
    Tick();  // the game manager starts and shows the pad
    // The balance is set after the frame in which the game manager starts and before the pad's own
    // first frame.
    game_->playerMoney = money;
    Tick();  // the pad's first frame
    return counter;
  }

  // Frames of `dt` until the node reaches `level` (at most `limit` seconds); the game time that
  // took, measured from now.
  float SecondsUntilLevel(const StageNode& node, std::int32_t level, float dt,
                          float limit = 10.0f) {
    float elapsed = 0.0f;
    // Running into `limit` also ends the loop, so a node that never gets there returns about 10 s.
    // Callers therefore compare the result with a smaller bound instead of checking for failure
    // separately.
    while (node.currentLevel < level && elapsed < limit) {
      scene_.Tick(dt);
      elapsed += dt;
    }
    return elapsed;
  }

  std::size_t NotesInFlight() const { return scene_.FindObjectsOfType<MoneyFollowPlayer>().size(); }
};

struct PacingCase {
  std::int32_t price;
  float checkpoint;        // seconds after the player came to rest
  std::int32_t owedThere;  // remaining price at the checkpoint, within 2
  float total;             // seconds until bought
};

class Area_Pacing : public Area_InAShop,
                    public ::testing::WithParamInterface<std::tuple<PacingCase, float>> {};

// 300 in steps of 1: 100 x 0.005 s, 100 x 0.006 s, 50 x 0.007 s, 50 x 0.008 s = 1.85 s.
// 3200 first takes 2900 steps of 0.0005 s (1.45 s) down to 300. Checkpoints are whole frames
// at both rates.
INSTANTIATE_TEST_SUITE_P(Prices, Area_Pacing,
                         ::testing::Combine(::testing::Values(PacingCase{300, 0.5f, 200, 1.85f},
                                                              PacingCase{300, 1.1f, 100, 1.85f},
                                                              PacingCase{3200, 1.4f, 400, 3.30f},
                                                              PacingCase{3200, 2.5f, 108, 3.30f}),
                                            ::testing::Values(60.0f, 30.0f)));

// Four price cases at two frame rates give eight runs. One frame at 30 fps has to cover as many
// steps as two frames at 60 fps, or the two rates would drift apart.
TEST_P(Area_Pacing, IsPacedInGameTimeAlikeAtSixtyAndThirtyFramesPerSecond) {
  const auto& [c, fps] = GetParam();
  NodeParts counter = StartCounter({c.price}, 100000);
  StandOn(*counter.unlock.area);

  const float dt = 1.0f / fps;
  // Adding 0.5 rounds to the nearest frame. A product such as 1.1 * 60 may fall just below 66 in
  // floating point, and plain truncation would lose a frame.
  const int frames = static_cast<int>(c.checkpoint * fps + 0.5f);
  Tick(frames, dt);
  EXPECT_NEAR(static_cast<double>(counter.unlock.area->RemainingPrice()), c.owedThere, 2.0);
  EXPECT_EQ(counter.unlock.label->text, std::to_string(counter.unlock.area->RemainingPrice()));

  const float total = static_cast<float>(frames) * dt + SecondsUntilLevel(*counter.node, 1, dt);
  EXPECT_GE(total, c.total - 0.01f);
  // A purchase is only seen at the end of a frame, so it may appear up to one `dt` late. At 30
  // fps, 1.85 s is 55.5 frames and shows after 56, at about 1.867 s.
  EXPECT_LE(total, c.total + dt + 0.001f);
  EXPECT_EQ(game_->playerMoney, 100000 - c.price);
  EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 100000 - c.price) << "every paying frame saves";
}

TEST_F(Area_InAShop, RunningOutOfMoneyStopsTheStepsAndPayingResumesWhenMoneyArrives) {
  NodeParts counter = StartCounter({300}, 120);
  StandOn(*counter.unlock.area);
  // The money is gone well before these 3 s are over: 100 steps of 0.005 s and 20 of 0.006 s take
  // 0.62 s. That leaves 300 - 120 = 180 on the label.
  Tick(180);
  EXPECT_EQ(game_->playerMoney, 0);
  EXPECT_EQ(counter.node->spentMoney, 120);
  EXPECT_EQ(counter.unlock.label->text, "180");
  EXPECT_EQ(counter.node->currentLevel, 0);
  EXPECT_TRUE(counter.unlock.area->isSpend) << "still paying, only without money";

  game_->AddMoney(500);  // a money pile collected while standing here
  // The open 180 takes 80 x 0.006 + 50 x 0.007 + 50 x 0.008 = 1.23 s, so 2 s is enough only if the
  // 120 already paid still counts.
  EXPECT_LT(SecondsUntilLevel(*counter.node, 1, 1.0f / 60.0f), 2.0f);
  EXPECT_EQ(game_->playerMoney, 320);
  // A purchase resets the paid part, so the next price starts from nothing.
  EXPECT_EQ(counter.node->spentMoney, 0);
  const SaveData saved = SaveData::ReadSaveData();
  EXPECT_EQ(saved.playerMoney, 320);
}

TEST_F(Area_InAShop, WithNoMoneyNothingIsPaidNoNoteFliesAndTheLabelStays) {
  NodeParts counter = StartCounter({300}, 0);
  // Paying frames save, so an unchanged file also shows that no payment step ran. The bytes are
  // taken after the setup frames, which may write the file themselves.
  const std::string before = ReadBytes(SaveFile());
  StandOn(*counter.unlock.area);
  Tick(60);
  EXPECT_EQ(counter.node->spentMoney, 0);
  EXPECT_EQ(NotesInFlight(), 0u);
  EXPECT_EQ(counter.unlock.label->text, "300");
  EXPECT_EQ(ReadBytes(SaveFile()), before);
}

TEST_F(Area_InAShop, NotesFlyFromThePlayerIntoThePadWhilePaying) {
  NodeParts counter = StartCounter({3000}, 100000);
  StandOn(*counter.unlock.area);
  Tick(15);  // 0.25 s: the first note has gone out
  std::vector<MoneyFollowPlayer*> notes = scene_.FindObjectsOfType<MoneyFollowPlayer>();
  ASSERT_EQ(notes.size(), 1u);
  // The note heads for the pad's object, although its component is named for following the player.
  EXPECT_EQ(notes[0]->target.Get(), counter.unlock.object);
  EXPECT_FLOAT_EQ(notes[0]->height, 1.0f);
}

TEST_F(Area_InAShop, PayingStartsOnlyWhenThePlayerComesToRestAndWalkingAcrossBuysNothing) {
  NodeParts counter = StartCounter({300}, 1000);
  Area& pad = *counter.unlock.area;
  // A non-zero joystick direction counts as walking, even though the player object does not move
  // in this test.
  Joystick::direction = {1.0f, 0.0f};
  pad.OnTriggerEnter(*player_);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "玩家进入"));
  for (int i = 0; i < 30; ++i) {
    pad.OnTriggerStay(*player_);
    Tick();
  }
  pad.OnTriggerExit(*player_);
  Tick(30);
  EXPECT_EQ(counter.node->spentMoney, 0);
  EXPECT_EQ(game_->playerMoney, 1000);

  // Coming to rest starts it; steering on the pad afterwards does not stop it.
  pad.OnTriggerEnter(*player_);
  // Zero direction for a single stay call is enough to begin paying. The direction set afterwards
  // shows that payment, once begun, no longer looks at the joystick.
  Joystick::direction = {0.0f, 0.0f};
  pad.OnTriggerStay(*player_);
  Joystick::direction = {0.0f, 1.0f};
  Tick(30);
  EXPECT_GT(counter.node->spentMoney, 0);
}

TEST_F(Area_InAShop, LeavingKeepsThePaidPartAndAfterAPurchaseThePlayerMustComeBack) {
  // The first price belongs to the unlock pad, the other two to the upgrade pad. Buying the first
  // takes 10 x 0.008 = 0.08 s, well within the 30 frames below.
  NodeParts counter = StartCounter({10, 50, 60}, 1000);
  StandOn(*counter.unlock.area);
  Tick(30);
  ASSERT_EQ(counter.node->currentLevel, 1);
  Tick();  // the upgrade pad's first frame

  Area& upgrade = *counter.upgrade.area;
  StandOn(upgrade);
  // Three frames are 0.05 s, while the full 50 would need 0.4 s, so the player leaves with the
  // price partly paid.
  Tick(3);
  upgrade.OnTriggerExit(*player_);
  const std::int32_t paid = counter.node->spentMoney;
  EXPECT_GT(paid, 0);
  Tick(30);
  EXPECT_EQ(counter.node->spentMoney, paid) << "progress is kept on the node";

  StandOn(upgrade);
  EXPECT_LT(SecondsUntilLevel(*counter.node, 2, 1.0f / 60.0f), 1.0f);
  EXPECT_EQ(counter.upgrade.label->text, "60");
  // Stay events go on as they would for a player who has not moved. They must not start the next
  // purchase without an exit and a new entry.
  for (int i = 0; i < 60; ++i) {
    upgrade.OnTriggerStay(*player_);
    Tick();
  }
  EXPECT_EQ(counter.node->spentMoney, 0) << "standing on after a purchase pays nothing";
  upgrade.OnTriggerExit(*player_);
  StandOn(upgrade);
  EXPECT_LT(SecondsUntilLevel(*counter.node, 3, 1.0f / 60.0f), 1.0f);
  // With the last price paid there is nothing left to offer, and the pad is hidden.
  EXPECT_FALSE(counter.upgrade.shown());
  EXPECT_EQ(game_->playerMoney, 1000 - 10 - 50 - 60);
}

TEST_F(Area_InAShop, RealCollidersStartPaymentWhenThePlayerStopsOnThePad) {
  // No trigger method is called by hand here; the events have to come from the colliders. The
  // player therefore waits at x = 10, outside the pad's volume, during the setup frames and is
  // then moved onto it.
  NodeParts counter = AddNode({StageType::Counter_01, StageType::Counter_01, {20}});
  Collider* volume = counter.unlock.object->AddComponent<Collider>();
  volume->isTrigger = true;
  volume->size = {2.0f, 1.0f, 2.0f};
  player_->gameObject().AddComponent<Rigidbody>()->isKinematic = true;
  player_->gameObject().transform().SetPosition({10.0f, 0.0f, 0.0f});
  Tick(2);
  game_->playerMoney = 100;
  player_->gameObject().transform().SetPosition({0.0f, 0.0f, 0.0f});
  // Paying 20 takes 20 x 0.008 = 0.16 s, so one second leaves ample time for the contact to be
  // noticed first.
  Tick(60);
  EXPECT_EQ(counter.node->currentLevel, 1);
  EXPECT_EQ(game_->playerMoney, 80);
}

TEST(Area_Formats, LabelsShowPlainNumbersBelowTenThousandAndTenthsOfThousandsFromThere) {
  struct Case {
    std::int32_t money;
    const char* text;
  };
  // From 10000 on, values are rounded to one decimal: 10049 stays at 10.0K and 10050 becomes
  // 10.1K. There is no larger unit, so 999950 rounds up to 1000.0K.
  const Case cases[] = {
      {0, "0"},
      {-1, "-1"},
      {9999, "9999"},
      {10000, "10.0K"},
      {10049, "10.0K"},
      {10050, "10.1K"},
      {32000, "32.0K"},
      {123456, "123.5K"},
      {999949, "999.9K"},
      {999950, "1000.0K"},
      {std::numeric_limits<std::int32_t>::max(), "2147483.6K"},
  };
  for (const Case& c : cases) EXPECT_EQ(Area::MoneyTextConvert(c.money), c.text) << c.money;
}

TEST(Area_Formats, StepIntervalsFollowThePriceStillOwed) {
  // The pairs sit on both sides of each limit, and the upper limit belongs to the slower band: 50
  // still gives 0.008 s and 51 gives 0.007 s.
  const std::pair<std::int32_t, float> cases[] = {
      {1, 0.008f},   {50, 0.008f},  {51, 0.007f},  {100, 0.007f},  {101, 0.006f},
      {200, 0.006f}, {201, 0.005f}, {300, 0.005f}, {301, 0.0005f}, {1000000, 0.0005f},
  };
  for (const auto& [need, interval] : cases)
    EXPECT_FLOAT_EQ(Area::CalcuSpeed(need), interval) << need;
}

TEST_F(Area_InAShop, StepSizesGrowWithThePriceAndNeverPassThePlayersMoney) {
  struct Case {
    std::int32_t need, current, money, expected;
  };
  // The pairs 6399 and 6400, and 32000 and 32001, sit on either side of a change in step size;
  // with `current` at 0, the latter goes from 10 to 20. In the last case the step equals the 5 the
  // player has.
  const Case cases[] = {
      {300, 0, 1000000, 1},          {6399, 5, 1000000, 6},   {6400, 0, 1000000, 2},
      {32000, 0, 1000000, 10},       {32001, 0, 1000000, 20}, {32001, 300, 1000000, 210},
      {1600000, 700, 1000000, 1700}, {6400, 4, 5, 5},
  };
  for (const Case& c : cases) {
    // The function under test is static but takes the balance from the running game, so this test
    // needs the shop world.
    game_->playerMoney = c.money;
    EXPECT_EQ(Area::SpendCntNum(c.need, c.current), c.expected) << c.need << " " << c.current;
  }
}

TEST_F(Area_InAShop, AnOfferedPadIsUsedByStandingOnItForOneSecondWithoutPaying) {
  NodeParts counter = StartCounter({300}, 1000);
  Area& pad = *counter.unlock.area;
  pad.StartRandomAdsUnlock();
  EXPECT_TRUE(pad.isAdsUnlock);
  EXPECT_TRUE(counter.unlock.advertVisual->activeSelf());
  EXPECT_FALSE(counter.unlock.moneyVisual->activeSelf());

  StandOn(pad);
  // This visit lasts 0.5 s and the next about 0.83 s. Added up they would pass one second, so the
  // level still being 0 proves that the count restarts; 15 more frames bring the second visit to
  // about 1.08 s.
  Tick(30);
  pad.OnTriggerExit(*player_);  // left before the second was up
  StandOn(pad);
  Tick(50);
  EXPECT_EQ(counter.node->currentLevel, 0) << "the second starts again on each visit";
  Tick(15);
  EXPECT_EQ(counter.node->currentLevel, 1);
  EXPECT_EQ(game_->playerMoney, 1000);
  EXPECT_FALSE(pad.isAdsUnlock);
}

TEST_F(Area_InAShop, AnUnusedOfferLapsesAfterThirtySecondsThatVisitsDoNotReset) {
  NodeParts counter = StartCounter({300}, 0);
  Area& pad = *counter.unlock.area;
  pad.StartRandomAdsUnlock();
  // The waiting adds up to 20 + 0.5 + 9.5 = 30 s, where the offer still stands, and one more
  // second ends it. Had the visit restarted the clock, only about 10.5 s would have passed by then
  // and the offer would remain.
  test::TickSeconds(scene_, 20.0f);
  StandOn(pad);
  Tick(30);
  pad.OnTriggerExit(*player_);
  test::TickSeconds(scene_, 9.5f);
  EXPECT_TRUE(pad.isAdsUnlock);
  test::TickSeconds(scene_, 1.0f);
  EXPECT_FALSE(pad.isAdsUnlock);
  EXPECT_TRUE(counter.unlock.moneyVisual->activeSelf());
  EXPECT_FALSE(counter.unlock.advertVisual->activeSelf());
  EXPECT_EQ(counter.unlock.label->text, "300");
}

TEST_F(Area_InAShop, AnOfferSkipsAPadBeingPaidAndAPadWithoutAdvertVisual) {
  NodeParts counter = StartCounter({3000}, 100);
  Area& pad = *counter.unlock.area;
  StandOn(pad);
  // One frame of paying is enough to make the pad refuse an offer.
  Tick();
  EXPECT_FALSE(pad.StartAdsUnlock());
  EXPECT_FALSE(pad.isAdsUnlock);

  // Without an advert visual the pad has nothing to show for an offer, so the request leaves it in
  // money mode.
  NodeSpec bare{StageType::Machine1, StageType::Machine1, {50}};
  bare.advertVisual = false;
  NodeParts machine = AddNode(bare);
  machine.node->Init(0, 0, 0, 0);
  machine.unlock.area->StartRandomAdsUnlock();
  EXPECT_FALSE(machine.unlock.area->isAdsUnlock);
}

class Area_AdvertOnly : public Area_InAShop, public ::testing::WithParamInterface<std::int32_t> {};

// Any of these negative prices marks a step as advert only; the size of the number makes no
// difference.
INSTANTIATE_TEST_SUITE_P(NegativePrices, Area_AdvertOnly, ::testing::Values(-1, -2, -500));

TEST_P(Area_AdvertOnly, OpensInAdvertModeAtTheFirstFrameAndNeverLapses) {
  NodeParts counter = StartCounter({GetParam()}, 0);
  Area& pad = *counter.unlock.area;
  EXPECT_TRUE(pad.isAdsUnlock);
  EXPECT_TRUE(counter.unlock.advertVisual->activeSelf());
  EXPECT_FALSE(counter.unlock.moneyVisual->activeSelf());
  // 40 s is longer than the 30 s after which a random offer lapses, so this mode does not run on
  // that clock.
  test::TickSeconds(scene_, 40.0f);
  EXPECT_TRUE(pad.isAdsUnlock);
  StandOn(pad);
  // 61 frames are one more than the required second, which leaves room for rounding in the summed
  // frame times.
  Tick(61);
  EXPECT_EQ(counter.node->currentLevel, 1);
}

TEST_F(Area_InAShop, AfterAnAdvertPurchaseAPadWhoseNextStepIsAdvertOnlyStaysInAdvertMode) {
  // Money buys level 1, adverts buy levels 2 and 3, and level 4 has a price again. The upgrade pad
  // thus meets both changes: advert to advert, then advert to money.
  NodeParts counter = StartCounter({10, -1, -1, 40}, 100);
  StandOn(*counter.unlock.area);
  Tick(10);
  ASSERT_EQ(counter.node->currentLevel, 1);
  Tick();  // the upgrade pad's first frame
  Area& upgrade = *counter.upgrade.area;
  ASSERT_TRUE(upgrade.isAdsUnlock);

  StandOn(upgrade);
  Tick(61);
  ASSERT_EQ(counter.node->currentLevel, 2);
  EXPECT_TRUE(upgrade.isAdsUnlock) << "a pad in money mode could neither take -1 nor be used";
  EXPECT_TRUE(counter.upgrade.advertVisual->activeSelf());

  // Advert purchases follow the same rule as paid ones: the player must leave and enter again
  // before the next step can begin.
  upgrade.OnTriggerExit(*player_);
  StandOn(upgrade);
  Tick(61);
  ASSERT_EQ(counter.node->currentLevel, 3);
  EXPECT_FALSE(upgrade.isAdsUnlock) << "a priced step is paid for again";
  EXPECT_EQ(counter.upgrade.label->text, "40");
  // Only the first step cost money, 100 - 10 = 90; the two advert steps left the balance alone.
  EXPECT_EQ(game_->playerMoney, 90);
}

}  // namespace
}  // namespace sweetshop
