// The money pile: its grid, the cap of drawn notes, collection by the player, the value kept
// in the preferences store across a restart, and the notes that fly to the player.

#include "shop/MoneyArea.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "goods/ItemInfo.h"
#include "goods/ItemTypes.h"
#include "shop/MoneyFollowPlayer.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/Transfer.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

namespace sweetshop {
namespace {

namespace fs = std::filesystem;
constexpr float kEps = 1e-4f;
// Offset of the first note from its pile's own position. The shop's main pile sits at zero, so for
// it this is also the note's place in the world.
constexpr glm::vec3 kOrigin{1.0f, 0.5f, 2.0f};
constexpr glm::vec3 kPileAt{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kAway{20.0f, 0.0f, 0.0f};
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

void WriteText(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// One shop: a game manager, a counter holding a pile, and a player that can walk onto it.
struct Shop {
  // The pile's Start waits for the first Step, so a test can still change the pile's fields after
  // construction and have them take effect.
  explicit Shop(bool withManager = true) {
    if (withManager) manager = scene.CreateObject("GameManager")->AddComponent<GameManager>();
    note = scene.CreateTemplate("Money");
    GameObject* root = scene.CreateObject("Shop");
    counter = scene.CreateObject("Counter_01", &root->transform());
    pile = MakePile(*counter, kPileAt);
    player = scene.CreateObject("Player");
    // The pile collects for this tag, which a test can change to show that other colliders leave
    // the money.
    player->SetTag("Player");
    player->transform().SetPosition(kAway);
    auto* body = player->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->radius = 0.4f;
  }

  MoneyArea* MakePile(GameObject& parent, glm::vec3 at) {
    // Created inactive, because the marker, template and note parent are assigned after
    // AddComponent; the component must not wake before they are set. SetActive below releases it.
    GameObject* object = scene.CreateObject("MoneyArea", &parent.transform(), false);
    object->transform().SetPosition(at);
    GameObject* marker = scene.CreateObject("MoneyPos", &object->transform());
    marker->transform().SetPosition(at + kOrigin);
    GameObject* notes = scene.CreateObject("AllMoney", &object->transform());
    auto* volume = object->AddComponent<Collider>();
    volume->isTrigger = true;
    volume->size = glm::vec3(3.0f, 2.0f, 3.0f);
    auto* sound = object->AddComponent<AudioSource>();
    sound->clip = "money";
    auto* area = object->AddComponent<MoneyArea>();
    area->moneyPos = marker;
    area->moneyTemplate = note;
    area->allMoney = notes;
    object->SetActive(true);
    return area;
  }

  // A note that is being destroyed can still be listed as a child, so it is left out of the count.
  std::size_t Notes(const MoneyArea& area) const {
    std::size_t live = 0;
    for (Transform* child : area.allMoney->transform().children())
      if (!child->gameObject().isDestroying()) ++live;
    return live;
  }
  std::size_t FlyingNotes() const { return scene.FindObjectsOfType<MoneyFollowPlayer>().size(); }
  void Step() { scene.Tick(1.0f / 60.0f); }
  // Jumping to the pile is not enough; the 0.05 s that follow, about three frames, let physics
  // report the trigger contact on which the pile collects.
  void WalkOn() {
    player->transform().SetPosition(kPileAt);
    test::TickSeconds(scene, 0.05f);
  }
  // Collection happens on entering, so a second visit needs this step away and its ticks, or no
  // new contact is reported.
  void WalkOff() {
    player->transform().SetPosition(kAway);
    test::TickSeconds(scene, 0.05f);
  }

  Scene scene;
  GameManager* manager = nullptr;
  GameObject* note = nullptr;
  GameObject* counter = nullptr;
  MoneyArea* pile = nullptr;
  GameObject* player = nullptr;
};

class MoneyArea_InAScene : public ::testing::Test {
 protected:
  MoneyArea_InAScene() { Log::SetConsoleEnabled(false); }
  ~MoneyArea_InAScene() override { Log::SetConsoleEnabled(true); }
  void SetUp() override { audio = &Audio::UseNullBackend(); }

  // A data directory of its own, so the preferences store and the save file start empty.
  test::TempDataDir data{"sweetshop-money"};
  NullAudioBackend* audio = nullptr;
};

// ---- The pile grid --------------------------------------------------------------------------

TEST_F(MoneyArea_InAScene, TenUnitsFillTwoLinesOfFourAndStartALayerAbove) {
  Shop shop;
  shop.Step();  // Start: the pile is empty
  shop.pile->GenerateMoney(10);
  const auto notes = shop.pile->allMoney->transform().children();
  ASSERT_EQ(notes.size(), 10u);
  const float x0 = kOrigin.x, y0 = kOrigin.y, z0 = kOrigin.z;
  // A line has four notes 0.36 apart in x, the second line lies 0.66 further back in z, and after
  // eight notes the pile rises 0.1. Notes 9 and 10 therefore start again at the origin, one layer
  // up.
  const std::vector<glm::vec3> expected = {{x0, y0, z0},
                                           {x0 + 0.36f, y0, z0},
                                           {x0 + 0.72f, y0, z0},
                                           {x0 + 1.08f, y0, z0},
                                           {x0, y0, z0 - 0.66f},
                                           {x0 + 0.36f, y0, z0 - 0.66f},
                                           {x0 + 0.72f, y0, z0 - 0.66f},
                                           {x0 + 1.08f, y0, z0 - 0.66f},
                                           {x0, y0 + 0.1f, z0},
                                           {x0 + 0.36f, y0 + 0.1f, z0}};
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const glm::vec3 at = notes[i]->position();
    EXPECT_NEAR(at.x, expected[i].x, kEps) << "note " << i + 1;
    EXPECT_NEAR(at.y, expected[i].y, kEps) << "note " << i + 1;
    EXPECT_NEAR(at.z, expected[i].z, kEps) << "note " << i + 1;
    const glm::vec3 across = notes[i]->rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(across.x, 1.0f, kEps) << "notes lie turned a quarter about the vertical";
  }
  // Layers count from 0: notes 1 to 8 fill layer 0 and the last two lie on layer 1.
  EXPECT_EQ(shop.pile->layer, 1);
  EXPECT_EQ(shop.pile->moneyCount, 10);
}

TEST_F(MoneyArea_InAScene, WithThreeRowsAndTwoColumnsALayerIsOneLineOfSix) {
  Shop shop;
  // Set before the first Step, since Start checks the grid. Three by two gives 6 notes per layer,
  // and here the line never breaks in z: notes 1 to 6 run along x and the seventh returns to the
  // origin 0.1 higher.
  shop.pile->row = 3;
  shop.pile->col = 2;
  shop.Step();
  shop.pile->GenerateMoney(7);
  const auto notes = shop.pile->allMoney->transform().children();
  ASSERT_EQ(notes.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(notes[i]->position().x, kOrigin.x + 0.36f * static_cast<float>(i), kEps);
    EXPECT_NEAR(notes[i]->position().z, kOrigin.z, kEps);
    EXPECT_NEAR(notes[i]->position().y, kOrigin.y, kEps);
  }
  EXPECT_NEAR(notes[6]->position().x, kOrigin.x, kEps);
  EXPECT_NEAR(notes[6]->position().y, kOrigin.y + 0.1f, kEps);
}

TEST_F(MoneyArea_InAScene, ABadGridPeriodIsLoggedAndHeldAtOne) {
  CaptureSink log;
  Shop shop;
  shop.pile->row = 0;
  shop.Step();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "row 0"));
  shop.pile->GenerateMoney(3);
  EXPECT_EQ(shop.Notes(*shop.pile), 3u);
}

TEST_F(MoneyArea_InAScene, OnlyMaxLayerLayersAreDrawnButTheWholeValueIsCredited) {
  Shop shop;
  shop.Step();
  shop.pile->GenerateMoney(300);
  shop.pile->GenerateMoney(30);
  // 40 layers of 8 notes make 320. The first payment draws 300 and the second just 20 of its 30,
  // yet the value counts all 330.
  EXPECT_EQ(shop.Notes(*shop.pile), 320u);
  EXPECT_EQ(shop.pile->moneyCount, 330);
  EXPECT_EQ(shop.pile->layer, 40);
  shop.WalkOn();
  EXPECT_EQ(shop.manager->playerMoney, 330);
}

TEST_F(MoneyArea_InAScene, AHugeValueSaturatesInsteadOfWrappingAndCostsOnlyTheDrawnNotes) {
  Shop shop;
  shop.Step();
  // Over two billion units but 320 notes: drawing stops at the cap, so the time spent does not
  // grow with the value.
  shop.pile->GenerateMoney(kMax - 5);
  EXPECT_EQ(shop.Notes(*shop.pile), 320u);
  // 5 below the maximum plus 100 would wrap to a negative number; the value stops at the maximum,
  // in memory and in the store.
  shop.pile->GenerateMoney(100);
  EXPECT_EQ(shop.pile->moneyCount, kMax) << "money never wraps into a debt";
  EXPECT_EQ(Prefs::Instance().GetInt(shop.pile->moneyKey), kMax);
  // With 10 already held, crediting the full pile would overflow as well, so the player's sum has
  // to stop at the maximum too.
  shop.manager->playerMoney = 10;
  shop.WalkOn();
  EXPECT_EQ(shop.manager->playerMoney, kMax);
}

TEST_F(MoneyArea_InAScene, CustomersPayTheCataloguePriceOfEachGoodSaturatingTheSum) {
  Shop shop;
  auto catalogue = std::make_shared<ItemInfo>();
  catalogue->itemPrice = {{ItemType::Bread, 3}, {ItemType::Cake, 7}, {ItemType::Pudding, kMax}};
  catalogue->SetItemPriceDictionary();
  shop.pile->itemInfo.name = "ItemInfo";
  shop.pile->itemInfo.asset = catalogue;
  shop.Step();
  auto good = [&](ItemType type) {
    GameObject* object = shop.scene.CreateObject("Good");
    object->AddComponent<ItemTypes>()->itemType = type;
    return Ref<GameObject>(object);
  };
  shop.pile->SetAllPrice({good(ItemType::Bread), good(ItemType::Cake), good(ItemType::Bread)});
  EXPECT_EQ(shop.pile->moneyCount, 13);
  EXPECT_EQ(shop.pile->ItemPrice(ItemType::Cake), 7);
  // Two goods at the maximum price overflow the sum itself, and the 13 from before (3 + 7 + 3)
  // comes on top; both additions saturate.
  shop.pile->SetAllPrice({good(ItemType::Pudding), good(ItemType::Pudding)});
  EXPECT_EQ(shop.pile->moneyCount, kMax);
}

// ---- Collection -------------------------------------------------------------------------------

TEST_F(MoneyArea_InAScene, ThePlayerCollectsTheWholeValueOnceAndTheNotesVanishLastFirst) {
  Shop shop;
  shop.Step();
  shop.pile->GenerateMoney(25);
  std::vector<Ref<GameObject>> notes;
  for (Transform* child : shop.pile->allMoney->transform().children())
    notes.emplace_back(&child->gameObject());

  // WalkOn is not used, because its 0.05 s would cover the whole vanishing, which takes 24 x
  // 0.0015 = 0.036 s.
  shop.player->transform().SetPosition(kPileAt);
  // Small frames, so the 0.0015 s steps between vanishing notes can be seen.
  constexpr float kFrame = 0.0005f;
  while (shop.pile->moneyCount != 0) {
    shop.scene.Tick(kFrame);
    ASSERT_LT(shop.scene.clock().time, 1.0) << "the player never collected";
  }
  const double collectedAt = shop.scene.clock().time;
  // The value is credited in one go and the layer and stored value are reset with it, while the
  // notes are still vanishing.
  EXPECT_EQ(shop.manager->playerMoney, 25);
  EXPECT_EQ(shop.pile->layer, 0);
  // The default of -1 tells a stored 0 apart from a missing key.
  EXPECT_EQ(Prefs::Instance().GetInt(shop.pile->moneyKey, -1), 0);
  while (notes.front()) {
    // Whatever has gone is always the top of the pile: a later note never outlives an earlier
    // one's removal.
    for (std::size_t i = 1; i < notes.size(); ++i)
      ASSERT_TRUE(notes[i - 1] || !notes[i]) << "note " << i << " went before note " << i - 1;
    shop.scene.Tick(kFrame);
  }
  EXPECT_LE(shop.scene.clock().time - collectedAt, 24 * MoneyArea::kVanishStep + 2 * kFrame);
  EXPECT_EQ(audio->PlayCountOf("money"), 1);

  shop.player->transform().SetPosition(kAway);
  test::TickSeconds(shop.scene, 0.05f);
  shop.player->transform().SetPosition(kPileAt);
  test::TickSeconds(shop.scene, 0.05f);
  EXPECT_EQ(shop.manager->playerMoney, 25) << "an empty pile gives nothing";
  EXPECT_EQ(audio->PlayCountOf("money"), 1) << "and plays no sound";
}

TEST_F(MoneyArea_InAScene, FourNotesFlyAPointOneSecondApartAndAllVanish) {
  Shop shop;
  shop.Step();
  shop.pile->GenerateMoney(5);
  shop.player->transform().SetPosition(kPileAt);
  while (shop.pile->moneyCount != 0) shop.Step();
  const double collectedAt = shop.scene.clock().time;
  std::vector<double> madeAt;
  std::size_t seen = shop.FlyingNotes();
  ASSERT_EQ(seen, 1u) << "the first note flies at once";
  madeAt.push_back(0.0);
  // 60 frames are 1 s. The fourth note starts at about 0.3 s and lives about 0.4 s, so none is
  // left by the end.
  for (int frame = 0; frame < 60; ++frame) {
    shop.Step();
    for (MoneyFollowPlayer* flying : shop.scene.FindObjectsOfType<MoneyFollowPlayer>()) {
      EXPECT_EQ(flying->target.Get(), shop.player);
      // A timer still at 0 marks a note whose own update has not run, so each is noted once, in
      // the frame that made it.
      if (flying->timer == 0.0f)
        madeAt.push_back(shop.scene.clock().time - collectedAt);  // made this frame
    }
  }
  ASSERT_EQ(madeAt.size(), 4u);
  for (std::size_t i = 1; i < madeAt.size(); ++i)
    EXPECT_NEAR(madeAt[i], 0.1 * static_cast<double>(i), 0.02);
  EXPECT_EQ(shop.FlyingNotes(), 0u) << "a flying note lives about 0.4 s";
  EXPECT_FALSE(shop.pile->IsRoutineRunning("SetMoneyFollowPlayer"));
}

TEST_F(MoneyArea_InAScene, MoneyPaidWhileThePlayerStandsOnThePileWaitsForTheNextVisit) {
  Shop shop;
  shop.Step();
  shop.pile->GenerateMoney(4);
  shop.WalkOn();
  EXPECT_EQ(shop.manager->playerMoney, 4);
  shop.pile->GenerateMoney(6);
  // The player is still inside the trigger and no new contact occurs, so the 6 units stay however
  // long this lasts.
  test::TickSeconds(shop.scene, 0.5f);
  EXPECT_EQ(shop.manager->playerMoney, 4);
  EXPECT_EQ(shop.Notes(*shop.pile), 6u);
  shop.WalkOff();
  shop.WalkOn();
  EXPECT_EQ(shop.manager->playerMoney, 10);
}

TEST_F(MoneyArea_InAScene, OtherCollidersDoNotCollect) {
  Shop shop;
  // Same object, same collider, other tag: the tag alone decides.
  shop.player->SetTag("Customer");
  shop.Step();
  shop.pile->GenerateMoney(4);
  shop.WalkOn();
  EXPECT_EQ(shop.pile->moneyCount, 4);
  EXPECT_EQ(shop.manager->playerMoney, 0);
}

TEST_F(MoneyArea_InAScene, WithoutAGameManagerThePileKeepsItsMoney) {
  CaptureSink log;
  Shop shop(/*withManager=*/false);
  shop.Step();
  shop.pile->GenerateMoney(9);
  // There is no one to credit here, and clearing the pile anyway would lose the money.
  shop.WalkOn();
  EXPECT_EQ(shop.pile->moneyCount, 9);
  EXPECT_EQ(shop.Notes(*shop.pile), 9u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "keeps it"));
}

// ---- Kept across a restart ------------------------------------------------------------------

TEST_F(MoneyArea_InAScene, UncollectedMoneyIsRebuiltAtTheNextStartFromTheStoreOnDisk) {
  std::string key;
  {
    Shop shop;
    shop.pile->startMoneyCount = 3;
    shop.Step();
    EXPECT_EQ(shop.pile->moneyCount, 3) << "a pile never stored starts with startMoneyCount";
    shop.pile->GenerateMoney(4);
    key = shop.pile->moneyKey;
  }
  EXPECT_EQ(key, "Shop/Counter_01 (GameObject)");
  // A second Prefs opened on the file shows what reached the disk, not what the shared instance
  // holds in memory.
  Prefs onDisk(data.path() / Prefs::kFileName);
  EXPECT_EQ(onDisk.GetInt(key, -1), 7);

  Shop again;
  again.pile->startMoneyCount = 100;  // the stored value wins
  again.Step();
  EXPECT_EQ(again.pile->moneyCount, 7);
  EXPECT_EQ(again.Notes(*again.pile), 7u);
  // After seven notes the next free place is the eighth, the fourth column of the second line,
  // hence 3 x 0.36 from the origin.
  EXPECT_NEAR(again.pile->currentPos.x, kOrigin.x + 3 * 0.36f, kEps) << "rebuilt from the origin";
}

TEST_F(MoneyArea_InAScene, AFreshRecordStartsANewShopWithTheStartingPileBackAndNoOldValueKept) {
  struct Case {
    const char* what;
    void (*spoil)(const fs::path& saveFile);
  };
  // Half a record and no record must lead to the same new shop. The lambdas capture nothing, so
  // they convert to the function pointer in Case.
  const Case cases[] = {
      {"broken", [](const fs::path& file) { WriteText(file, R"({"playerMoney":130,"level1":)"); }},
      {"missing", [](const fs::path& file) { fs::remove(file); }},
  };
  constexpr glm::vec3 kTableAt{10.0f, 0.0f, 0.0f};
  constexpr std::string_view kOtherScenePile = "Shop/Counter_02 (GameObject)#2";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = data.path() / c.what;
    fs::create_directories(dir);
    SetDataDirectoryOverride(dir);
    std::string startKey, tableKey;
    {
      // An earlier shop: the starting pile collected, money left at a table.
      Shop shop;
      shop.pile->startMoneyCount = 130;
      MoneyArea* table = shop.MakePile(*shop.scene.CreateObject("Table1"), kTableAt);
      shop.Step();
      shop.WalkOn();
      ASSERT_EQ(shop.manager->playerMoney, 130);
      table->GenerateMoney(25);
      startKey = shop.pile->moneyKey;
      tableKey = table->moneyKey;
    }
    Prefs::Instance().SetInt("SoundOn", 1);
    Prefs::Instance().SetInt(kOtherScenePile, 40);
    // Spoiled after the old shop is gone, so nothing it writes can replace the file again.
    c.spoil(dir / "SaveData.json");

    CaptureSink log;
    Shop again;
    // The store still says 0 for this pile, collected in the lost game. Honouring that would leave
    // the player with no money and no pile, so the value starts at 130 again.
    again.pile->startMoneyCount = 130;
    MoneyArea* table = again.MakePile(*again.scene.CreateObject("Table1"), kTableAt);
    again.Step();
    EXPECT_EQ(again.pile->moneyCount, 130) << "the starting pile is back";
    EXPECT_EQ(again.Notes(*again.pile), 130u);
    EXPECT_EQ(table->moneyCount, 0) << "the old shop's money does not come along";
    again.WalkOn();
    EXPECT_EQ(again.manager->playerMoney, 130) << "and the player can collect it";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "every pile starts as in a new game"));

    Prefs& prefs = Prefs::Instance();
    EXPECT_EQ(prefs.GetInt("SoundOn"), 1) << "other preferences stay";
    EXPECT_TRUE(prefs.HasKey(GameManager::LAST_Start_TIME));
    EXPECT_FALSE(prefs.HasKey(kOtherScenePile)) << "a pile the scene lacks is dropped too";
    // The old values are kept for the player, in the store's own format.
    std::vector<fs::path> kept;
    // The name of the kept file continues after this prefix, so it is looked for by its beginning.
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().rfind("prefs.json.money-piles-", 0) == 0)
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    Prefs old(kept[0]);
    EXPECT_EQ(old.GetInt(startKey, -1), 0);
    EXPECT_EQ(old.GetInt(tableKey, -1), 25);
    EXPECT_EQ(old.GetInt(kOtherScenePile, -1), 40);
    EXPECT_FALSE(old.HasKey("SoundOn"));
  }
}

TEST_F(MoneyArea_InAScene, WhileSavingIsOffAPileStartsAsNewAndLeavesItsStoredValueAlone) {
  std::string key;
  {
    Shop shop;
    shop.Step();
    shop.pile->GenerateMoney(12);
    key = shop.pile->moneyKey;
  }
  const std::string prefsBytes = ReadFileText(data.path() / Prefs::kFileName).value_or("");
  // An unreadable save file differs from a missing or broken one: its contents may still be good,
  // so saving is switched off and the store must stay as it is, still 12 for this pile.
  ScopedReadFailure unreadable(data.path() / "SaveData.json");
  Shop again;
  again.pile->startMoneyCount = 130;
  again.Step();
  EXPECT_EQ(again.pile->moneyCount, 130);
  again.WalkOn();
  EXPECT_EQ(again.manager->playerMoney, 130);
  again.pile->GenerateMoney(3);
  EXPECT_EQ(Prefs::Instance().GetInt(key), 12);
  // The two fallbacks differ, so a store missing both times would not pass as unchanged.
  EXPECT_EQ(ReadFileText(data.path() / Prefs::kFileName).value_or("<gone>"), prefsBytes);
}

TEST_F(MoneyArea_InAScene, APaymentOfNothingDrawsNothingButStillWritesTheValue) {
  Shop shop;
  shop.Step();
  shop.pile->GenerateMoney(2);
  // A wrong value is planted behind the pile's back. Finding 2 again at the end shows that a
  // payment of 0 or less still writes, and that -5 takes nothing away.
  Prefs::Instance().SetInt(shop.pile->moneyKey, 99);
  shop.pile->GenerateMoney(0);
  shop.pile->GenerateMoney(-5);
  EXPECT_EQ(shop.Notes(*shop.pile), 2u);
  EXPECT_EQ(Prefs::Instance().GetInt(shop.pile->moneyKey), 2);
}

TEST_F(MoneyArea_InAScene, PilesWhoseParentsShareAPathKeepSeparateValues) {
  CaptureSink log;
  std::string first, second;
  {
    Shop shop;
    // Its parent is the same counter, so the path alone gives both piles one key and the second
    // must get a different one.
    MoneyArea* twin = shop.MakePile(*shop.counter, glm::vec3(10.0f, 0.0f, 0.0f));
    shop.Step();
    shop.pile->GenerateMoney(5);
    twin->GenerateMoney(8);
    first = shop.pile->moneyKey;
    second = twin->moneyKey;
  }
  EXPECT_NE(first, second);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "already stores"));
  // The piles are made in the same order again, which gives them the same keys as before, and so
  // each finds its own value.
  Shop again;
  MoneyArea* twin = again.MakePile(*again.counter, glm::vec3(10.0f, 0.0f, 0.0f));
  again.Step();
  EXPECT_EQ(again.pile->moneyCount, 5);
  EXPECT_EQ(twin->moneyCount, 8);
}

// ---- Collection across a kill or a failed write ---------------------------------------------
//
// The pile's value lives in the preferences store and the money in the save file, so a
// collection writes both. A kill after some of its writes is played by letting those land and
// failing every later one, then starting again on the files: the store is read afresh and the
// new game manager settles what the cut left.

class MoneyArea_AcrossRestarts : public MoneyArea_InAScene {
 protected:
  // A data directory of the case's own; a pile of 25 and no money in it.
  std::unique_ptr<Shop> ShopWithAPileOf25(const std::string& name) {
    const fs::path dir = data.path() / name;
    fs::create_directories(dir);
    SetDataDirectoryOverride(dir);
    auto shop = std::make_unique<Shop>();
    shop->Step();
    shop->pile->GenerateMoney(25);
    return shop;
  }
  // The next start on the same files.
  static std::unique_ptr<Shop> Restart(std::unique_ptr<Shop> running) {
    // The old shop goes first, so anything it writes on closing is on disk before the store, which
    // is shared by the process, is read afresh.
    running.reset();
    Prefs::Instance().Reload();
    auto shop = std::make_unique<Shop>();
    shop->Step();
    return shop;
  }
};

TEST_F(MoneyArea_AcrossRestarts, ACollectionCutShortAfterAnyOfItsWritesPaysThePileOnce) {
  // A collection writes three times: the store, the save file, the store. 0 landed means the cut
  // came before the first and 3 that it came after the last.
  for (int landed = 0; landed <= 3; ++landed) {
    SCOPED_TRACE(::testing::Message() << landed << " of the collection's writes landed");
    std::unique_ptr<Shop> shop = ShopWithAPileOf25("cut-" + std::to_string(landed));
    {
      ScopedWriteFailure killed(/*count=*/1000, /*skip=*/landed);
      shop->WalkOn();
      shop.reset();  // nothing more reaches the disk
    }
    Prefs::Instance().Reload();
    Shop again;
    again.Step();
    // Wherever the cut fell, the 25 must be in one place: still on the pile, or already with the
    // player. 50 would mean paid twice, 0 lost.
    EXPECT_EQ(again.manager->playerMoney + again.pile->moneyCount, 25)
        << "money " << again.manager->playerMoney << ", pile " << again.pile->moneyCount;
    EXPECT_EQ(again.Notes(*again.pile), static_cast<std::size_t>(again.pile->moneyCount));
    EXPECT_FALSE(Prefs::Instance().HasKey(kTransferKey)) << "the start settled the cut";
    again.WalkOn();
    EXPECT_EQ(again.manager->playerMoney, 25);
  }
}

TEST_F(MoneyArea_AcrossRestarts, AFailedWriteWhileCollectingKeepsTheMoneyWhereItWas) {
  struct Case {
    const char* what;
    int skip, count;
    bool collected;
  };
  // Skip 1 with count 2 lets the store's first write land, then fails the save file and the write
  // that undoes the first. With skip 2 the save file already holds the money, so the collection
  // stands and just the store's last write is left for the next start.
  const Case cases[] = {
      {"the store's first write fails", 0, 1, false},
      {"the save file's write fails, as on a full disk", 1, 1, false},
      {"the save file's write and the store's write that takes it back fail", 1, 2, false},
      {"the store's last write fails", 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaptureSink log;
    std::unique_ptr<Shop> shop =
        ShopWithAPileOf25(std::to_string(c.skip) + "-" + std::to_string(c.count));
    {
      // The failures end with this block, so the restart and later visits write normally.
      ScopedWriteFailure failure(c.count, c.skip);
      shop->WalkOn();
    }
    if (c.collected) {
      EXPECT_EQ(shop->manager->playerMoney, 25);
      EXPECT_EQ(shop->pile->moneyCount, 0);
    } else {
      EXPECT_EQ(shop->manager->playerMoney, 0) << "no money that the save file does not hold";
      EXPECT_EQ(shop->pile->moneyCount, 25) << "the pile keeps its value";
      EXPECT_EQ(shop->Notes(*shop->pile), 25u) << "and its notes";
      EXPECT_TRUE(log.Contains(LogLevel::Warning, "stays on the pile"));
      EXPECT_EQ(SaveData::ReadSaveData().playerMoney, 0);
    }

    shop = Restart(std::move(shop));
    EXPECT_EQ(shop->manager->playerMoney + shop->pile->moneyCount, 25)
        << "money " << shop->manager->playerMoney << ", pile " << shop->pile->moneyCount;
    shop->WalkOn();
    EXPECT_EQ(shop->manager->playerMoney, 25) << "what stayed on the pile is collected later";
    // A second restart checks that the settled amount is on disk and is not paid again.
    shop = Restart(std::move(shop));
    EXPECT_EQ(shop->manager->playerMoney, 25);
    EXPECT_EQ(shop->pile->moneyCount, 0);
  }
}

// ---- A flying note ----------------------------------------------------------------------------

TEST_F(MoneyArea_InAScene, AFlyingNoteRisesThenChasesAndIsGoneAQuarterSecondLater) {
  Scene scene;
  GameObject* target = scene.CreateObject("Player");
  target->transform().SetPosition({10.0f, 0.0f, 0.0f});
  GameObject* flying = scene.CreateObject("Money");
  auto* follow = flying->AddComponent<MoneyFollowPlayer>();
  follow->target = target;
  Ref<GameObject> handle(flying);

  test::TickFrames(scene, 6);  // 0.1 s: rising only
  EXPECT_GT(flying->transform().position().y, 1.0f);
  EXPECT_NEAR(flying->transform().position().x, 0.0f, kEps);
  test::TickFrames(scene, 6);  // past 0.15 s: chasing
  EXPECT_GT(flying->transform().position().x, 1.0f);
  // 0.4 s in all, about 0.15 s of rising plus 0.25 s of chasing, and the note still exists; 0.1 s
  // later it must be gone.
  test::TickSeconds(scene, 0.2f);
  EXPECT_TRUE(handle);
  test::TickSeconds(scene, 0.1f);
  EXPECT_FALSE(handle);
}

TEST_F(MoneyArea_InAScene, AFlyingNoteWhoseTargetIsGoneStillVanishes) {
  Scene scene;
  GameObject* flying = scene.CreateObject("Money");
  // The target stays unset, which stands for a player that is gone; the note's life runs on its
  // own timer and does not need one.
  flying->AddComponent<MoneyFollowPlayer>();
  Ref<GameObject> handle(flying);
  test::TickSeconds(scene, 0.5f);
  EXPECT_FALSE(handle);
}

}  // namespace
}  // namespace sweetshop
