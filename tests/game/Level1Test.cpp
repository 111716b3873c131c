// Level 1 played headless from its files: it loads and starts cleanly, its floor links every
// station, a new player can open the shop from the starting money, customers come and are
// served, every station can be bought in order, and progress survives a restart.

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "game/FirstMission.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "game/ShopGuide.h"
#include "game/StarterPile.h"
#include "goods/CarryItemCtrl.h"
#include "goods/CreatMachine.h"
#include "guide/GoalPointer.h"
#include "guide/MissionManager.h"
#include "player/CameraFollow.h"
#include "player/Joystick.h"
#include "player/PlayerController.h"
#include "shop/CounterController.h"
#include "shop/CustomerController.h"
#include "shop/CustomerManager.h"
#include "shop/MoneyArea.h"
#include "shop/SalesCabinets.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "stations/Area.h"
#include "stations/OfflineRewardPanel.h"
#include "stations/StageManager.h"
#include "stations/StageNode.h"
#include "stations/UIManager.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sweetshop {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The object at `path`, active or not ("Shop/Counter_01/Pad").
GameObject* At(Scene& scene, std::string_view path) {
  const std::size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const std::string_view rest =
      slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (GameObject* root : scene.rootObjects()) {
    if (root->name() != head) continue;
    if (rest.empty()) return root;
    if (Transform* found = root->transform().Find(rest)) return &found->gameObject();
  }
  return nullptr;
}

class Level1 : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    RegisterGameComponents();
    Joystick::direction = {0.0f, 0.0f};
  }
  void TearDown() override {
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
    DataDirTest::TearDown();
  }

  // Loads level 1 into a fresh scene and lets it start.
  void Start() {
    scene_ = std::make_unique<Scene>();
    SceneLoadResult loaded = LoadLevel(*scene_, 1);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    Tick(0.5f);
  }
  void Restart() {
    scene_.reset();
    Start();
  }

  void Tick(float seconds) { test::TickSeconds(*scene_, seconds, kFrame); }
  // Ticks until `done` holds or `seconds` have passed; true when it held.
  bool TickUntil(const std::function<bool()>& done, float seconds) {
    for (int frames = static_cast<int>(seconds / kFrame); frames > 0; --frames) {
      if (done()) return true;
      scene_->Tick(kFrame);
    }
    return done();
  }

  GameObject* Obj(std::string_view path) { return At(*scene_, path); }
  StageNode* Node(std::string_view name) {
    GameObject* object = Obj("Shop/" + std::string(name));
    return object != nullptr ? object->GetComponent<StageNode>() : nullptr;
  }
  GameObject* Player() { return scene_->FindWithTag("Player"); }
  GameManager& Game() { return *GameManager::instance.Get(); }
  bool PadShows(std::string_view station, std::string_view pad = "Pad") {
    GameObject* object = Obj("Shop/" + std::string(station) + "/" + std::string(pad));
    return object != nullptr && object->activeInHierarchy();
  }

  // Puts the player, standing still, at `where` (a physics step sees it there).
  void Place(const glm::vec3& where) {
    Player()->transform().SetPosition(where);
    Tick(0.1f);
  }
  void PlaceAt(std::string_view path) { Place(Obj(path)->transform().position()); }
  // Somewhere no pad, pile or station volume reaches.
  void StepAside() { Place({0.0f, 0.0f, -4.0f}); }

  // Stands on the station's pad until the station has gone up a level; then steps aside.
  bool Buy(std::string_view station, std::string_view pad = "Pad") {
    StageNode* node = Node(station);
    if (node == nullptr || !PadShows(station, pad)) return false;
    const std::int32_t before = node->currentLevel;
    PlaceAt("Shop/" + std::string(station) + "/" + std::string(pad));
    const bool bought = TickUntil([&] { return node->currentLevel > before; }, 10.0f);
    StepAside();
    return bought;
  }

  // The path corners from `from` to `to` on the navigation mesh reach `to` (within 0.4 m).
  ::testing::AssertionResult Reachable(const glm::vec3& from, const glm::vec3& to) {
    std::vector<glm::vec3> corners;
    bool partial = false;
    if (!scene_->System<NavigationWorld>().CalculatePath(from, to, corners, &partial) ||
        corners.empty())
      return ::testing::AssertionFailure() << "no path";
    const glm::vec3 end = corners.back();
    if (partial || glm::distance(glm::vec2(end.x, end.z), glm::vec2(to.x, to.z)) > 0.4f)
      return ::testing::AssertionFailure() << "the path ends at (" << end.x << ", " << end.z << ")";
    return ::testing::AssertionSuccess();
  }
  glm::vec3 Where(std::string_view path) { return Obj(path)->transform().position(); }

  // Every place a customer, worker or the cleaner walks to, as the level wires them.
  std::vector<std::string> WalkTargets() {
    std::vector<std::string> places = {
        "Shop/Counter_01/Level1/Queue/Q0",    "Shop/Counter_01/Level1/Queue/Q7",
        "Shop/Counter_02/Level1/Queue/Q0",    "Shop/Counter_02/Level1/Queue/Q7",
        "Shop/Machine1/Level1/WorkPoint",     "Shop/Machine2/Level1/WorkPoint",
        "Shop/MixMachine1/Level1/InputPoint", "Shop/MixMachine1/Level1/OutputPoint",
        "Shop/TrashBox1/Level1/DropPoint",    "Shop/Cleaner/Level1/Charger"};
    for (const char* cabinet : {"SalesCabinets1", "SalesCabinets2", "SalesCabinets3"}) {
      for (const char* spot :
           {"/Level1/Stands/C0", "/Level1/Stands/C1", "/Level1/Stands/C2", "/Level1/StaffPoint"})
        places.push_back(std::string("Shop/") + cabinet + spot);
    }
    for (const char* table : {"Table1", "Table2", "Table3"}) {
      for (const char* spot : {"/Level1/ChairA", "/Level1/ChairB", "/Level1/CleanPoint"})
        places.push_back(std::string("Shop/") + table + spot);
    }
    return places;
  }

  void ExpectNoWarningOrError() {
    for (const auto& entry : log_.entries()) {
      if (entry.level != LogLevel::Info)
        ADD_FAILURE() << LogLevelName(entry.level) << ": " << entry.message;
    }
  }

  std::unique_ptr<Scene> scene_;
};

TEST_F(Level1, StartsCleanlyWithTheStartingMoneyAndOnlyTheFirstPad) {
  Start();
  Tick(9.5f);
  ExpectNoWarningOrError();
  ASSERT_NE(GameManager::instance.Get(), nullptr);
  ASSERT_NE(StageManager::instance.Get(), nullptr);
  ASSERT_NE(UIManager::instance.Get(), nullptr);
  EXPECT_EQ(Game().playerMoney, 0);
  EXPECT_EQ(UIManager::instance->moneyTxt->text, "0");

  EXPECT_TRUE(PadShows("Counter_01"));
  for (const char* later : {"Machine1", "SalesCabinets1", "Table1", "Staff1", "Counter_02"})
    EXPECT_FALSE(PadShows(later)) << later;
  EXPECT_FALSE(PadShows("Counter_01", "UpgradePad"));  // no upgrade pad before the first counter
  EXPECT_EQ(Obj("Shop/Counter_01/Pad/Money/Label/Price")->GetComponent<Text>()->text, "50");

  GameObject* pile = Obj("Shop/StartMoney/Pile");
  ASSERT_NE(pile, nullptr);
  EXPECT_EQ(pile->GetComponent<MoneyArea>()->moneyCount, 130);
  EXPECT_EQ(Obj("Shop/StartMoney/Pile/Notes")->transform().childCount(), 130u);
  // The guide points at the money and at the first pad.
  EXPECT_EQ(Obj("Guide")->transform().childCount(), 2u);
  // No shelf is open yet, so nobody comes in.
  EXPECT_EQ(scene_->FindWithTag("Customer"), nullptr);
  EXPECT_FALSE(Obj("OfflinePanel/Window")->activeSelf());
}

TEST_F(Level1, TheFloorLinksTheEntranceToEveryStationBeforeAndAfterTheyStand) {
  Start();
  const glm::vec3 entrance = Where("Shop/Entrance/SpawnA");
  for (const std::string& place : WalkTargets())
    EXPECT_TRUE(Reachable(entrance, Where(place))) << place;
  // The whole floor is walkable, corners included.
  NavigationWorld& navigation = scene_->System<NavigationWorld>();
  for (float x : {-13.5f, 0.0f, 13.5f}) {
    for (float z : {-13.5f, 0.0f, 13.5f}) {
      glm::vec3 hit;
      EXPECT_TRUE(navigation.SamplePosition({x, 0.0f, z}, 0.3f, &hit)) << x << ", " << z;
    }
  }

  // With every station standing (their bodies are obstacles), every place is still reached.
  for (StageNode* node : scene_->FindObjectsOfType<StageNode>()) {
    for (std::size_t i = 0; i < node->nodeLevels.size(); ++i) node->AreaUnlock();
  }
  Tick(0.2f);
  for (const std::string& place : WalkTargets())
    EXPECT_TRUE(Reachable(entrance, Where(place))) << place;
}

TEST_F(Level1, ANewPlayerOpensTheShopFromTheStartingMoneyAndCustomersCome) {
  Start();
  const double started = scene_->clock().time;
  PlaceAt("Shop/StartMoney/Pile");
  EXPECT_EQ(Game().playerMoney, 130);
  EXPECT_EQ(Obj("Guide")->transform().childCount(), 1u);  // the money's arrow is gone
  StepAside();

  ASSERT_TRUE(Buy("Counter_01"));
  EXPECT_LT(scene_->clock().time - started, 60.0);
  EXPECT_EQ(Game().playerMoney, 80);
  EXPECT_TRUE(Obj("Shop/Counter_01/Level1")->activeInHierarchy());
  EXPECT_FALSE(PadShows("Counter_01", "UpgradePad"))
      << "the cashier earns nothing by itself: not offered before the shop earns";
  auto* mission = Obj("Guide")->GetComponent<FirstMission>();
  EXPECT_EQ(mission->currentMission(), 1);

  ASSERT_TRUE(Buy("Machine1"));
  ASSERT_TRUE(Buy("SalesCabinets1"));
  EXPECT_EQ(Game().playerMoney, 10);
  EXPECT_EQ(mission->currentMission(), 3);  // bake, stock and sell
  EXPECT_TRUE(PadShows("TrashBox1"));

  auto* counter = Obj("Shop/Counter_01/Level1")->GetComponent<CounterController>();
  EXPECT_TRUE(TickUntil([&] { return counter->currentCustomerNum > 0; }, 8.0f));
  ASSERT_NE(scene_->FindWithTag("Customer"), nullptr);
  EXPECT_EQ(CustomerManager::Instance->maxCustomerNum, 3);
  ExpectNoWarningOrError();
}

TEST_F(Level1, BreadBakedCarriedAndSoldPaysIntoTheCounter) {
  Start();
  PlaceAt("Shop/StartMoney/Pile");
  StepAside();
  ASSERT_TRUE(Buy("Counter_01"));
  ASSERT_TRUE(Buy("Machine1"));
  ASSERT_TRUE(Buy("SalesCabinets1"));

  auto* carried = Player()->GetComponent<CarryItemCtrl>();
  auto* shelf = Obj("Shop/SalesCabinets1/Level1")->GetComponent<SalesCabinets>();
  auto* sales = Obj("Shop/Counter_01/Level1/MoneyPile")->GetComponent<MoneyArea>();
  // Two rounds of oven to shelf (the player carries two at first), then sell at the counter.
  for (int round = 0; round < 2; ++round) {
    PlaceAt("Shop/Machine1/Level1/WorkPoint");
    ASSERT_TRUE(TickUntil([&] { return carried->carryCount == carried->MaxCount; }, 15.0f));
    Tick(0.6f);  // the last good lands in the hands
    PlaceAt("Shop/SalesCabinets1/Level1/StaffPoint");
    ASSERT_TRUE(TickUntil([&] { return carried->carryCount == 0; }, 3.0f));
  }
  EXPECT_GE(shelf->currentNum + 0, 1);
  PlaceAt("Shop/Counter_01/Level1/SellArea");
  ASSERT_TRUE(TickUntil([&] { return sales->moneyCount > 0; }, 40.0f));
  EXPECT_EQ(sales->moneyCount % 5, 0);  // bread sells at 5
  auto* mission = Obj("Guide")->GetComponent<FirstMission>();
  EXPECT_TRUE(TickUntil([&] { return mission->currentMission() == -1; }, 1.0f));
  EXPECT_EQ(Obj("Guide")->transform().childCount(), 0u);

  const std::int32_t before = Game().playerMoney;
  const std::int32_t earned = sales->moneyCount;
  PlaceAt("Shop/Counter_01/Level1/MoneyPile");
  EXPECT_EQ(Game().playerMoney, before + earned);
  ExpectNoWarningOrError();
}

TEST_F(Level1, EveryStationCanBeBoughtThroughItsPadsInTheirOrder) {
  Start();
  Game().AddMoney(20000);
  std::vector<std::string> bought;
  // Buys whatever pad shows first in scene order until none is left.
  for (int purchase = 0; purchase < 40; ++purchase) {
    std::string next;
    std::string pad;
    for (StageNode* node : scene_->FindObjectsOfType<StageNode>()) {
      const std::string name = node->gameObject().name();
      if (PadShows(name)) {
        next = name, pad = "Pad";
        break;
      }
      if (PadShows(name, "UpgradePad")) {
        next = name, pad = "UpgradePad";
        break;
      }
    }
    if (next.empty()) break;
    ASSERT_TRUE(Buy(next, pad)) << next << "/" << pad;
    bought.push_back(next + (pad == "Pad" ? "" : "+"));
  }
  const std::vector<std::string> expected = {
      "Counter_01",     "Machine1",    "SalesCabinets1", "TrashBox1", "Table1",
      "Counter_01+",    "Machine2",    "SalesCabinets2", "Staff1",    "Table2",
      "SalesCabinets3", "MixMachine1", "Staff2",         "Table3",    "Cleaner",
      "Counter_02",     "Counter_02+", "Staff3"};
  EXPECT_EQ(bought, expected);
  for (StageNode* node : scene_->FindObjectsOfType<StageNode>()) {
    EXPECT_EQ(node->currentLevel, node->maxLevel) << node->gameObject().name();
    EXPECT_TRUE(node->nodeLevels.back().posStage->activeInHierarchy()) << node->gameObject().name();
  }
  // The price table: everything of the level costs this much.
  std::int64_t total = 0;
  for (StageNode* node : scene_->FindObjectsOfType<StageNode>())
    for (const NodeLevel& step : node->nodeLevels) total += step.needMoney > 0 ? step.needMoney : 0;
  EXPECT_EQ(total, 7000);
  EXPECT_EQ(Game().playerMoney, 20000 - 7000);
  Tick(20.0f);  // the whole shop runs: staff, cleaner, two counters
  for (const auto& entry : log_.entries()) EXPECT_NE(entry.level, LogLevel::Error) << entry.message;
}

// The box of `object`'s collider in the frame of `frame` (turned by whole quarter turns).
Bounds BoundsIn(const Transform& frame, const GameObject& object) {
  const Bounds world = object.GetComponent<Collider>()->WorldBounds();
  Bounds local{glm::vec3(1e9f), glm::vec3(-1e9f)};
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 point{corner & 1 ? world.max.x : world.min.x,
                          corner & 2 ? world.max.y : world.min.y,
                          corner & 4 ? world.max.z : world.min.z};
    const glm::vec3 p = frame.InverseTransformPoint(point);
    local.min = glm::min(local.min, p);
    local.max = glm::max(local.max, p);
  }
  return local;
}

TEST_F(Level1, TheOvenHeapsItsBreadInsideItsTrayAtEveryCapacityLevel) {
  // The oven stands turned round in the shop: its push and its walls must follow it. At the top
  // speed level the bread comes fastest, onto a heap that has had the least time to settle.
  for (int capacityLevel = 0; capacityLevel <= 3; ++capacityLevel) {
    SCOPED_TRACE("capacity level " + std::to_string(capacityLevel));
    SaveData saved;
    saved.levelCount = 1;
    saved.level1.levelId = 1;
    saved.level1.saveNodes = std::vector<SaveNode>{{StageType::Counter_01, 1, 0, 0, 0},
                                                   {StageType::Machine1, 1, 4, capacityLevel, 0}};
    SaveData::WriteSaveData(saved);
    Restart();
    GameObject* oven = Obj("Shop/Machine1/Level1");
    ASSERT_TRUE(oven != nullptr && oven->activeInHierarchy());
    auto* machine = oven->GetComponent<CreatMachine>();
    ASSERT_EQ(machine->currentMaxNum, 8 + 3 * capacityLevel);
    ASSERT_TRUE(TickUntil([&] { return machine->currentNum == machine->currentMaxNum; }, 40.0f));
    Tick(4.0f);  // the last one lands and the heap comes to rest

    // Inside the walls, above the tray's floor and at most a little over the walls' top; the
    // oven's body is the back wall.
    const Transform& frame = oven->transform();
    std::vector<Bounds> parts;
    for (const char* part : {"Tray", "RimLeft", "RimRight", "RimFront", "Body"}) {
      GameObject* object = Obj("Shop/Machine1/Level1/" + std::string(part));
      ASSERT_NE(object, nullptr) << part;
      parts.push_back(BoundsIn(frame, *object));
    }
    const Bounds &floor = parts[0], &left = parts[1], &right = parts[2], &front = parts[3],
                 &back = parts[4];
    const Bounds tray{{left.max.x, floor.max.y, back.max.z},
                      {right.min.x, front.max.y + 0.1f, front.min.z}};
    ASSERT_EQ(machine->itemStack.size(), static_cast<std::size_t>(machine->currentMaxNum));
    for (const Ref<GameObject>& good : machine->itemStack) {
      const glm::vec3 at = frame.InverseTransformPoint(good->transform().position());
      EXPECT_TRUE(tray.Contains(at))
          << "a bread at (" << at.x << ", " << at.y << ", " << at.z << ") in the oven's frame";
    }
    // The pick-up volume reaches over the whole tray.
    const Bounds reach = BoundsIn(frame, *oven);
    const float middle = 0.5f * (tray.min.y + tray.max.y);
    EXPECT_TRUE(reach.Contains({tray.min.x, middle, tray.min.z}) &&
                reach.Contains({tray.max.x, middle, tray.max.z}));
  }
}

TEST_F(Level1, PadsAndMoneyPilesNeverOverlap) {
  // A player collecting money must not pay into a pad by the way, nor buy two things at once.
  Start();
  struct Volume {
    std::string name;
    Bounds bounds;
  };
  std::vector<Volume> volumes;
  for (Area* pad : scene_->FindObjectsOfType<Area>(true))
    volumes.push_back({pad->gameObject().Path(), pad->GetComponent<Collider>()->WorldBounds()});
  for (MoneyArea* pile : scene_->FindObjectsOfType<MoneyArea>(true))
    volumes.push_back({pile->gameObject().Path(), pile->GetComponent<Collider>()->WorldBounds()});
  ASSERT_EQ(volumes.size(), 18u + 6u);  // 16 unlock pads, 2 upgrade pads; 6 piles
  // The first counter's pad lies behind it, where the player will sell: a 2 x 2 mark, whose
  // volume is smaller by the player's radius on each side (standing on the mark is what pays).
  const Bounds first = Obj("Shop/Counter_01/Pad")->GetComponent<Collider>()->WorldBounds();
  EXPECT_NEAR(first.Center().x, -12.6f, 0.01f);
  EXPECT_NEAR(first.Size().z, 1.2f, 0.01f);
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    for (std::size_t j = i + 1; j < volumes.size(); ++j) {
      const Bounds& a = volumes[i].bounds;
      const Bounds& b = volumes[j].bounds;
      const bool overlap =
          a.min.x < b.max.x && b.min.x < a.max.x && a.min.z < b.max.z && b.min.z < a.max.z;
      EXPECT_FALSE(overlap) << volumes[i].name << " and " << volumes[j].name;
    }
  }
}

TEST_F(Level1, UpgradePadsLieOffTheWaysBetweenStations) {
  // A player walking from one purchase to the next, or back to sell, must not stand on a step
  // that earns nothing by itself and pay the money meant for the next station into it.
  Start();
  const auto center = [](const Collider& c) {
    const glm::vec3 m = c.WorldBounds().Center();
    return glm::vec2(m.x, m.z);
  };
  std::vector<std::pair<std::string, glm::vec2>> stops = {
      {"the starting pile", center(*Obj("Shop/StartMoney/Pile")->GetComponent<Collider>())}};
  for (StageNode* node : scene_->FindObjectsOfType<StageNode>())
    stops.emplace_back(node->gameObject().name(), center(*node->area->GetComponent<Collider>()));
  const glm::vec2 sellingSpot = stops[1].second;        // Counter_01's pad, where the player sells
  std::vector<std::pair<std::size_t, glm::vec2>> ends;  // a stop and where the way from it ends
  for (std::size_t i = 1; i < stops.size(); ++i) {
    ends.emplace_back(i - 1, stops[i].second);
    ends.emplace_back(i, sellingSpot);
  }
  constexpr float kPlayerRadius = 0.5f;
  int checked = 0;
  for (StageNode* node : scene_->FindObjectsOfType<StageNode>()) {
    if (!node->upgradeArea) continue;
    ++checked;
    Bounds pad = node->upgradeArea->GetComponent<Collider>()->WorldBounds();
    for (const auto& [from, to] : ends) {
      const glm::vec2 a = stops[from].second;
      for (int k = 0; k <= 100; ++k) {
        const glm::vec2 p = glm::mix(a, to, static_cast<float>(k) / 100.0f);
        const bool on = p.x > pad.min.x - kPlayerRadius && p.x < pad.max.x + kPlayerRadius &&
                        p.y > pad.min.z - kPlayerRadius && p.y < pad.max.z + kPlayerRadius;
        if (on) {
          ADD_FAILURE() << node->upgradeArea->Path() << " lies on the way from "
                        << stops[from].first << " (" << a.x << ", " << a.y << ") to (" << to.x
                        << ", " << to.y << ")";
          break;
        }
      }
    }
  }
  EXPECT_EQ(checked, 2);
}

TEST_F(Level1, TheStartingPileFillsAgainOnlyWhenNothingEarnsAndNothingCanBePaidFor) {
  Start();
  MoneyArea* pile = Obj("Shop/StartMoney/Pile")->GetComponent<MoneyArea>();
  PlaceAt("Shop/StartMoney/Pile");
  StepAside();
  ASSERT_TRUE(Buy("Counter_01"));
  // 80 left: the oven (40) can be paid for.
  Tick(10.0f);
  EXPECT_EQ(pile->moneyCount, 0);
  // Money gone without a station: nothing earns and nothing can be paid for.
  Game().UseMoney(80);
  Tick(StarterPile::kStuckSeconds + 2.0f * StarterPile::kCheckPeriod);
  EXPECT_EQ(pile->moneyCount, 40) << "what the cheapest pad showing (the oven) needs";
  PlaceAt("Shop/StartMoney/Pile");
  StepAside();
  ASSERT_TRUE(Buy("Machine1"));
  Game().AddMoney(30);
  ASSERT_TRUE(Buy("SalesCabinets1"));
  // Broke again, but customers come: the shop earns on its own.
  ASSERT_TRUE(TickUntil([&] { return scene_->FindObjectOfType<CustomerController>(); }, 20.0f));
  Game().UseMoney(Game().playerMoney);
  Tick(10.0f);
  EXPECT_EQ(pile->moneyCount, 0) << "money appeared while customers were in the shop";
}

TEST_F(Level1, ProgressSurvivesARestart) {
  Start();
  PlaceAt("Shop/StartMoney/Pile");
  StepAside();
  ASSERT_TRUE(Buy("Counter_01"));
  ASSERT_TRUE(Buy("Machine1"));
  ASSERT_TRUE(Buy("SalesCabinets1"));
  Restart();
  EXPECT_TRUE(Node("Counter_01")->isUnlock);
  EXPECT_TRUE(Node("Machine1")->isUnlock);
  EXPECT_EQ(Game().playerMoney, 10);
  // The starting money is not given twice.
  EXPECT_EQ(Obj("Shop/StartMoney/Pile")->GetComponent<MoneyArea>()->moneyCount, 0);

  // Every purchase is saved at once, so the last one of a run that ends at once is kept too,
  // and the guide no longer points at it.
  EXPECT_TRUE(Node("SalesCabinets1")->isUnlock);
  EXPECT_EQ(Node("SalesCabinets1")->spentMoney, 0);
  EXPECT_NE(Obj("Guide")->GetComponent<FirstMission>()->currentMission(), 2);
  EXPECT_TRUE(PadShows("TrashBox1"));
}

TEST_F(Level1, TheBakerRunsWhereTheFingerDragsOnTheScreenAndFacesThatWay) {
  Start();
  GameObject* player = Player();
  Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  struct Case {
    const char* name;
    glm::vec2 drag;  // screen pixels, y down
  };
  for (const Case& c : {Case{"up", {0.0f, -120.0f}}, Case{"right", {120.0f, 0.0f}},
                        Case{"down and left", {-85.0f, 85.0f}}}) {
    const glm::vec3 from = player->transform().position();
    const glm::vec2 press{640.0f, 420.0f};
    Input::Feed::PointerDown(press);
    Tick(0.1f);
    Input::Feed::PointerMove(press + c.drag);
    Tick(0.4f);
    Input::Feed::PointerUp(press + c.drag);
    Tick(0.1f);
    const glm::vec3 to = player->transform().position();
    ASSERT_GT(glm::length(to - from), 1.0f) << c.name;
    // Both ends seen by the camera as it is now: the way the baker went, on the screen.
    const glm::vec3 a = camera->WorldToScreenPoint(from);
    const glm::vec3 b = camera->WorldToScreenPoint(to);
    const glm::vec2 went = glm::normalize(glm::vec2(b.x - a.x, b.y - a.y));
    EXPECT_GT(glm::dot(went, glm::normalize(c.drag)), 0.97f)
        << c.name << ": went " << went.x << ", " << went.y;
    const glm::vec3 facing = player->transform().forward();
    const glm::vec3 run = glm::normalize(glm::vec3(to.x - from.x, 0.0f, to.z - from.z));
    EXPECT_GT(glm::dot(glm::vec3(facing.x, 0.0f, facing.z), run), 0.99f) << c.name;
  }
}

TEST_F(Level1, AnOfflineOfferPaysWhatTheShopEarnedWhileAway) {
  SaveData away;
  away.levelCount = 1;
  away.level1.levelId = 1;
  away.level1.saveNodes = std::vector<SaveNode>{};
  away.level1.offlineTime = 20 * 60;  // 20 minutes at 3 a minute: 60, below the cap of 70
  SaveData::WriteSaveData(away);
  Start();
  GameObject* window = Obj("OfflinePanel/Window");
  ASSERT_TRUE(window->activeInHierarchy());
  EXPECT_EQ(Obj("OfflinePanel/Window/Amount")->GetComponent<Text>()->text, "+60");
  EXPECT_FALSE(PlayerController::instance->isMove);
  Obj("OfflinePanel/Window/ClaimButton")->GetComponent<Button>()->Click();
  EXPECT_EQ(Game().playerMoney, 60);
  EXPECT_FALSE(window->activeSelf());
  EXPECT_TRUE(PlayerController::instance->isMove);
  EXPECT_EQ(SaveData::ReadSaveData().level1.offlineTime, 0);
}

TEST_F(Level1, TheUpgradePanelShowsTheShopAsItIsWithTheMoneyInSightAndNothingUnderItsLocks) {
  Start();
  PlaceAt("Shop/StartMoney/Pile");
  StepAside();
  ASSERT_TRUE(Buy("Counter_01"));
  ASSERT_TRUE(Buy("Machine1"));
  // Opened as a player does, by a tap on its button.
  auto tap = [&](std::string_view path) {
    const glm::vec2 centre = Obj(path)->GetComponent<Button>()->WorldRect().center();
    Input::Feed::PointerDown(centre);
    scene_->Tick(kFrame);
    Input::Feed::PointerUp(centre);
    Tick(0.1f);
  };
  ASSERT_TRUE(Obj("GuideHud/Hint")->activeSelf()) << "the guide has a hint before the panel opens";
  tap("UI/OpenButton");
  ASSERT_TRUE(Obj("UI/UpgradePanel")->activeSelf());
  // The guide's hint and arrow are about the shop: they hide under the panel instead of being
  // drawn across it, and the panel leaves the money label and the buttons above it clear.
  EXPECT_FALSE(Obj("GuideHud/Hint")->activeSelf());
  EXPECT_FALSE(Obj("GuideHud/EdgeArrow")->activeSelf());
  const Rect panelRect = Obj("UI/UpgradePanel")->GetComponent<ScreenRect>()->WorldRect();
  for (const char* above : {"UI/MoneyLabel", "UI/OpenButton"}) {
    const Rect r = Obj(above)->GetComponent<ScreenRect>()->WorldRect();
    EXPECT_LE(r.max().y, panelRect.min.y) << above;
  }
  auto text = [&](std::string_view path) { return Obj(path)->GetComponent<Text>()->text; };
  const std::string machines = "UI/UpgradePanel/MachinePanel/";
  EXPECT_FALSE(Obj(machines + "Row_Machine1/LockPanel")->activeSelf()) << "bought on its pad";
  EXPECT_EQ(text(machines + "Row_Machine1/SpeedLevel"), "Lv.0");
  EXPECT_EQ(text(machines + "Row_Machine1/SpeedNeedMoney"), "80");
  EXPECT_EQ(text(machines + "Row_Machine1/CapticalNeedMoney"), "60");
  EXPECT_TRUE(Obj(machines + "Row_Machine2/LockPanel")->activeSelf());
  const std::string away = "UI/UpgradePanel/StaffPanel/Row_Offline/";
  EXPECT_EQ(text(away + "Earnings"), "3/min, max 70");
  EXPECT_EQ(text(away + "NeedMoney"), "300");
  Tick(0.5f);  // the money label counts to the figure it shows
  EXPECT_EQ(text("UI/MoneyLabel/Text"), std::to_string(Game().playerMoney));

  // The money label comes after the panel, so it is drawn over it.
  const Transform& ui = Obj("UI")->transform();
  int panelAt = -1;
  int moneyAt = -1;
  for (std::size_t i = 0; i < ui.childCount(); ++i) {
    const std::string& name = ui.GetChild(i)->gameObject().name();
    if (name == "UpgradePanel") panelAt = static_cast<int>(i);
    if (name == "MoneyLabel") moneyAt = static_cast<int>(i);
  }
  EXPECT_GT(moneyAt, panelAt);

  // Under a lock cover nothing shows but its own text, in every tab.
  const UIManager& panel = *UIManager::instance.Get();
  std::vector<GameObject*> locks;
  for (const StateUpInfo& row : panel.stateUpInfos) locks.push_back(row.lockPanel.Get());
  locks.push_back(panel.offlineUpInfo.lockPanel.Get());
  int covered = 0;
  for (const char* tab : {"StaffTab", "MachineTab", "ItemTab"}) {
    tap(std::string("UI/UpgradePanel/") + tab);
    for (GameObject* lock : locks) {
      if (lock == nullptr || !lock->activeInHierarchy()) continue;
      ++covered;
      const Rect cover = lock->GetComponent<ScreenRect>()->WorldRect();
      const Transform& row = *lock->transform().parent();
      for (std::size_t i = 0; i < row.childCount(); ++i) {
        const GameObject& part = row.GetChild(i)->gameObject();
        const ScreenRect* rect = part.GetComponent<ScreenRect>();
        if (&part == lock || !part.activeSelf() || rect == nullptr) continue;
        const Rect r = rect->WorldRect();
        const bool overlaps = r.min.x < cover.max().x && cover.min.x < r.max().x &&
                              r.min.y < cover.max().y && cover.min.y < r.max().y;
        if (!overlaps) continue;
        const Text* label = part.GetComponent<Text>();
        EXPECT_TRUE(label != nullptr && label->text.empty())
            << part.Path() << " shows under the lock cover";
      }
    }
  }
  EXPECT_GT(covered, 5) << "the stations not bought are covered";

  tap("UI/UpgradePanel/CloseButton");
  EXPECT_FALSE(Obj("UI/UpgradePanel")->activeSelf());
  EXPECT_TRUE(Obj("GuideHud/Hint")->activeSelf()) << "the hint is back with the shop";
  ExpectNoWarningOrError();
}

TEST(Level, LoadLevelRefusesALevelWithoutASceneFile) {
  RegisterGameComponents();
  Scene scene;
  CaptureSink log;
  for (int level : {0, kLevelCount + 1, -1}) {
    SceneLoadResult result = LoadLevel(scene, level);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "game: there is no level " + std::to_string(level)));
  }
  EXPECT_TRUE(scene.rootObjects().empty());
  EXPECT_EQ(LevelScenePath(1), "scenes/level1.json");
}

TEST(Level, EveryPrefabOfTheGameLoads) {
  RegisterGameComponents();
  RegisterLevelComponents();
  Scene scene;
  CaptureSink log;
  const std::filesystem::path folder = Resources::AssetsRoot() / "prefabs";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    ++count;
    EXPECT_NE(Resources::Load(scene, entry.path().stem().string()), nullptr) << entry.path();
  }
  EXPECT_GE(count, 20);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// The screen shapes the level is played at: phones both ways up, a tablet, desktop windows.
const glm::ivec2 kWindowShapes[] = {{480, 800},  {500, 700},   {360, 640},   {1080, 2400},
                                    {1280, 720}, {1920, 1080}, {2400, 1080}, {1024, 768}};

TEST_F(Level1, AtEveryWindowShapeTheHudKeepsApartAndTheCameraKeepsThePlayerAndOnlyTheShopInSight) {
  Start();
  const CameraFollow* follow = Obj("Main Camera")->GetComponent<CameraFollow>();
  ASSERT_NE(follow, nullptr);
  auto rect = [&](std::string_view path) {
    return Obj(path)->GetComponent<ScreenRect>()->WorldRect();
  };
  // The middle of the shop, and as far into each corner as the baker can walk.
  const glm::vec3 kSpots[] = {{0.0f, 0.0f, 0.0f},
                              {-14.4f, 0.0f, -14.4f},
                              {14.4f, 0.0f, -14.4f},
                              {-14.4f, 0.0f, 14.4f},
                              {14.4f, 0.0f, 14.4f}};
  for (const glm::ivec2 shape : kWindowShapes) {
    const std::string size = std::to_string(shape.x) + "x" + std::to_string(shape.y);
    Input::SetScreenSize(shape.x, shape.y);
    Tick(0.2f);
    const glm::vec2 screen(shape);
    std::vector<std::pair<const char*, Rect>> parts = {{"money", rect("UI/MoneyLabel")},
                                                       {"upgrade button", rect("UI/OpenButton")}};
    GameObject* hint = Obj("GuideHud/Hint");
    EXPECT_TRUE(hint != nullptr && hint->activeSelf()) << "the first task's hint shows";
    if (hint != nullptr && hint->activeSelf()) parts.emplace_back("hint", rect("GuideHud/Hint"));
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const Rect& r = parts[i].second;
      EXPECT_TRUE(r.min.x >= 0.0f && r.min.y >= 0.0f && r.max().x <= screen.x &&
                  r.max().y <= screen.y)
          << parts[i].first << " leaves the screen at " << size;
      for (std::size_t j = i + 1; j < parts.size(); ++j) {
        const Rect& o = parts[j].second;
        EXPECT_FALSE(r.min.x < o.max().x && o.min.x < r.max().x && r.min.y < o.max().y &&
                     o.min.y < r.max().y)
            << parts[i].first << " overlaps " << parts[j].first << " at " << size;
      }
    }
    // The windows that open over the shop fit the screen, whenever they open.
    for (const char* window : {"UI/UpgradePanel", "OfflinePanel/Window"}) {
      const Rect r = rect(window);
      EXPECT_TRUE(r.min.x >= 0.0f && r.min.y >= 0.0f && r.max().x <= screen.x &&
                  r.max().y <= screen.y)
          << window << " leaves the screen at " << size;
    }
    const Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    float hudBottom = 0.0f;
    for (const auto& part : parts) hudBottom = std::max(hudBottom, part.second.max().y);
    // The play area the camera keeps the player in lies below the HUD.
    const Rect play = follow->frameArea;
    EXPECT_TRUE(play.min.y >= hudBottom && play.max().y <= screen.y && play.min.x >= 0.0f &&
                play.max().x <= screen.x)
        << size;
    const float reach = 15.0f + 0.5f + 0.05f;  // the floor's half-width and the margin
    for (const glm::vec3 spot : kSpots) {
      Place(spot);
      Tick(2.0f);  // the camera settles
      const glm::vec3 player = Player()->transform().position();
      const std::string where = "with the player at (" + std::to_string(player.x) + ", " +
                                std::to_string(player.z) + ") at " + size;
      const glm::vec3 onScreen = camera->WorldToScreenPoint(player);
      EXPECT_TRUE(onScreen.z > 0.0f && play.Contains(glm::vec2(onScreen)))
          << "the player is at (" << onScreen.x << ", " << onScreen.y << ") " << where;
      // Close up: the floor does not shrink into the middle of the screen.
      const Ray left = camera->ScreenPointToRay({0.0f, play.center().y});
      const Ray right = camera->ScreenPointToRay({screen.x, play.center().y});
      const float wide = right.GetPoint(-right.origin.y / right.direction.y).x -
                         left.GetPoint(-left.origin.y / left.direction.y).x;
      EXPECT_LT(wide, 28.0f) << "metres across the middle " << where;
      // What the play area's corners see of the ground.
      glm::vec2 lo(1e9f);
      glm::vec2 hi(-1e9f);
      for (const glm::vec2 corner : {play.min, glm::vec2(play.max().x, play.min.y),
                                     glm::vec2(play.min.x, play.max().y), play.max()}) {
        const Ray ray = camera->ScreenPointToRay(corner);
        ASSERT_LT(ray.direction.y, 0.0f) << where;
        const glm::vec3 ground = ray.GetPoint(-ray.origin.y / ray.direction.y);
        lo = glm::min(lo, glm::vec2(ground.x, ground.z));
        hi = glm::max(hi, glm::vec2(ground.x, ground.z));
      }
      const glm::vec2 at(player.x, player.z);
      for (int axis = 0; axis < 2; ++axis) {
        const std::string seen = std::string(axis == 0 ? "across" : "up the screen") +
                                 " the view sees " + std::to_string(lo[axis]) + " to " +
                                 std::to_string(hi[axis]) + " " + where;
        if (hi[axis] - lo[axis] > 2.0f * reach) {
          EXPECT_NEAR(lo[axis] + hi[axis], 0.0f, 0.1f) << "centred: " << seen;
          continue;
        }
        // The street never shows, nor in the middle of the shop anything past its walls;
        // elsewhere the view goes past a wall only as far as keeping the player in sight needs.
        EXPECT_TRUE(axis == 0 || lo[axis] >= -reach) << "the street shows: " << seen;
        if (spot.x == 0.0f) {
          EXPECT_TRUE(lo[axis] >= -reach && hi[axis] <= reach) << seen;
          continue;
        }
        EXPECT_TRUE(lo[axis] >= -reach || at[axis] < 0.0f) << "the player's side only: " << seen;
        EXPECT_TRUE(hi[axis] <= reach || at[axis] > 0.0f) << "the player's side only: " << seen;
        EXPECT_TRUE(lo[axis] >= -reach - 6.0f && hi[axis] <= reach + 6.0f) << seen;
      }
    }
  }
  Input::SetScreenSize(1280, 720);
}

// A first task's marker floats 5 m over its spot; the edge arrow goes by the spot on the
// floor, so a pad in plain sight near the top of the view never gets an arrow pointing past it.
TEST_F(Level1, TheEdgeArrowOfAFirstTaskGoesByTheSpotOnTheFloorNotByItsFloatingMarker) {
  Start();
  PlaceAt("Shop/StartMoney/Pile");
  StepAside();
  ASSERT_TRUE(Buy("Counter_01"));
  Tick(0.5f);
  const auto* pointer = Obj("GuideHud")->GetComponent<GoalPointer>();
  ASSERT_NE(pointer, nullptr);
  ASSERT_TRUE(pointer->goal().has_value());
  const glm::vec3 pad = Obj("Shop/Machine1/Pad")->transform().position();
  EXPECT_NEAR(pointer->goal()->x, pad.x, 0.01f);
  EXPECT_NEAR(pointer->goal()->y, 0.0f, 0.01f);
  EXPECT_NEAR(pointer->goal()->z, pad.z, 0.01f);

  // Walk back from the pad until it shows near the top of the view with its marker above it.
  const Camera* camera = Camera::main();
  const GameObject* arrow = Obj("GuideHud/EdgeArrow");
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(arrow, nullptr);
  const Rect area = pointer->playArea;
  ASSERT_GT(area.size.y, 0.0f);
  bool seen = false;
  for (float back = 2.0f; back <= 8.0f && !seen; back += 0.5f) {
    Place({pad.x + 1.5f, 0.0f, pad.z - back});
    Tick(2.0f);
    const glm::vec3 floor = camera->WorldToScreenPoint(pad);
    const glm::vec3 marker =
        camera->WorldToScreenPoint({pad.x, MissionManager::kArrowHeight, pad.z});
    seen = floor.y > area.min.y + 40.0f && floor.y < area.max().y && marker.y < area.min.y;
  }
  ASSERT_TRUE(seen) << "no place shows the pad with its marker above the play area";
  EXPECT_FALSE(arrow->activeSelf());
}

// After the first tasks the guide keeps a useful goal and moves on once it is reached.
TEST_F(Level1, AfterTheFirstTasksTheGuideLeadsFromOneUsefulGoalToTheNext) {
  Start();
  PlaceAt("Shop/StartMoney/Pile");
  StepAside();
  ASSERT_TRUE(Buy("Counter_01"));
  ASSERT_TRUE(Buy("Machine1"));
  ASSERT_TRUE(Buy("SalesCabinets1"));
  auto* carried = Player()->GetComponent<CarryItemCtrl>();
  auto* sales = Obj("Shop/Counter_01/Level1/MoneyPile")->GetComponent<MoneyArea>();
  PlaceAt("Shop/Machine1/Level1/WorkPoint");
  ASSERT_TRUE(TickUntil([&] { return carried->carryCount == carried->MaxCount; }, 15.0f));
  Tick(0.6f);
  PlaceAt("Shop/SalesCabinets1/Level1/StaffPoint");
  ASSERT_TRUE(TickUntil([&] { return carried->carryCount == 0; }, 3.0f));
  PlaceAt("Shop/Counter_01/Level1/SellArea");
  ASSERT_TRUE(TickUntil([&] { return sales->moneyCount > 0; }, 40.0f));
  auto* mission = Obj("Guide")->GetComponent<FirstMission>();
  ASSERT_TRUE(TickUntil([&] { return mission->currentMission() == -1; }, 1.0f));
  StepAside();

  const auto* guide = Obj("Guide")->GetComponent<ShopGuide>();
  const Text* hint = Obj("GuideHud/Hint/Text")->GetComponent<Text>();
  std::vector<GoalKind> reached;
  for (int step = 0; step < 6; ++step) {
    Tick(ShopGuide::kRefreshSeconds * 2.0f);
    const ShopGoal goal = guide->goal();
    ASSERT_NE(goal.kind, GoalKind::None) << "step " << step << ": the shop always needs something";
    EXPECT_EQ(hint->text, GoalHint(goal.kind)) << "step " << step;
    // One arrow floats over the goal.
    ASSERT_EQ(Obj("Guide")->transform().childCount(), 1u) << "step " << step;
    const glm::vec3 arrow = Obj("Guide")->transform().GetChild(0)->position();
    EXPECT_NEAR(arrow.x, goal.position.x, 0.01f);
    EXPECT_NEAR(arrow.z, goal.position.z, 0.01f);
    reached.push_back(goal.kind);
    Place(goal.position);
    EXPECT_TRUE(TickUntil(
        [&] {
          const ShopGoal now = guide->goal();
          return now.kind != goal.kind || glm::distance(now.position, goal.position) > 0.5f;
        },
        20.0f))
        << "step " << step << ": the goal of kind " << static_cast<int>(goal.kind)
        << " was reached and should have moved on";
  }
  // The walk met more than one kind of goal (money made, spent and sold).
  std::sort(reached.begin(), reached.end());
  EXPECT_GE(std::unique(reached.begin(), reached.end()) - reached.begin(), 2);
  ExpectNoWarningOrError();
}

}  // namespace
}  // namespace sweetshop
