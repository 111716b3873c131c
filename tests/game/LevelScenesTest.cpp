// Levels 2 and 3 played headless from their files: each loads and starts cleanly, names only
// stations and goods the game knows, opens step by step from its first pad, keeps its pads off
// its money piles, its floor links every place people walk to, its mixers make their goods
// from their two inputs and its throw-away bin takes any good.

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Widgets.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "game/ShopRoad.h"
#include "goods/CarryItemCtrl.h"
#include "goods/CreatMachine.h"
#include "goods/CreatMachineNoGravity.h"
#include "goods/ItemInfo.h"
#include "goods/ItemTypes.h"
#include "goods/MixedMachine.h"
#include "goods/TrashBox.h"
#include "player/Joystick.h"
#include "shop/CounterController.h"
#include "shop/MoneyArea.h"
#include "shop/SalesCabinets.h"
#include "shop/TableController.h"
#include "staff/AITargetTransform.h"
#include "state/GameManager.h"
#include "stations/Area.h"
#include "stations/StageNode.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {
namespace {

// Frame step for all simulated time: Tick(0.5f) advances the scene about thirty frames of 1/60
// second each.
constexpr float kFrame = 1.0f / 60.0f;

// One run of the parameterised tests. The number picks the scene file and filters the recipes. The
// station count is compared exactly, so adding a station to a scene means changing the value at
// the bottom of the file too.
struct LevelCase {
  int number;
  std::size_t stations;  // station nodes in the scene
};
// GoogleTest finds this through the namespace of its argument, so it has to stay beside LevelCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const LevelCase& level, std::ostream* out) {
  *out << "level " << level.number;
}

// Every good each level sells, and the mixers' recipes.
struct Recipe {
  // Rows of other levels are skipped when a level is tested.
  int level;
  // Name of the node under "Shop/"; the mixer itself sits on that node's Level1 child.
  std::string_view station;
  // The order of the two inputs counts: first must match the mixer's slot 0 and second its slot 1.
  ItemType first;
  ItemType second;
  ItemType product;
};
// Level 3 chains its mixers: MixMachine3 takes the Macaron and the Pudding that the other two
// produce. Each level run as a LevelCase needs at least one row here, because the mixer test fails
// when it has checked none.
constexpr Recipe kRecipes[] = {
    {2, "MixMachine1", ItemType::Bread, ItemType::IceCream, ItemType::StrawberryBread},
    {2, "MixMachine2", ItemType::Cake, ItemType::IceCream, ItemType::PinkCake},
    {3, "MixMachine1", ItemType::Bread, ItemType::IceCream, ItemType::Macaron},
    {3, "MixMachine2", ItemType::Bread, ItemType::Cake, ItemType::Pudding},
    {3, "MixMachine3", ItemType::Macaron, ItemType::Pudding, ItemType::SpecialMacaron},
};

// Shared fixture. Start must run before any other helper, since scene_ is null until then and the
// helpers dereference it.
class LevelSceneBase : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    RegisterGameComponents();
    RegisterLevelComponents();
    // The stick direction is static and outlives a test, so it is cleared here to keep the player
    // from walking on input left by an earlier one.
    Joystick::direction = {0.0f, 0.0f};
  }

  // Loads the level's scene into a fresh scene and lets it start.
  void Start(int number) {
    // The new scene is constructed first and the old one is destroyed by the assignment. Object
    // and component pointers taken before a second Start are dangling afterwards.
    scene_ = std::make_unique<Scene>();
    scene_->MakeCurrent();
    const auto file = Resources::Resolve("scenes/level" + std::to_string(number) + ".json");
    ASSERT_TRUE(file.has_value()) << "level " << number << " has no scene file";
    const SceneLoadResult loaded = SceneFile::Load(*scene_, *file);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // The floor is built from the loaded objects, so this has to follow the load, and it comes
    // before the first tick so that nothing runs on an empty floor.
    scene_->System<NavigationWorld>().Rebuild();
    Tick(0.5f);
  }
  void Tick(float seconds) { test::TickSeconds(*scene_, seconds, kFrame); }

  GameObject* Obj(std::string_view path) { return test::FindByPath(*scene_, path); }
  // Gives null both when the object is missing and when it carries no StageNode.
  StageNode* Node(std::string_view name) {
    GameObject* object = Obj("Shop/" + std::string(name));
    return object != nullptr ? object->GetComponent<StageNode>() : nullptr;
  }
  GameObject* Player() { return scene_->FindWithTag("Player"); }
  // Every station stands, at its highest level.
  void BuildEverything() {
    for (StageNode* node : scene_->FindObjectsOfType<StageNode>(true)) {
      // Levels are unlocked directly, without paying or looking at prerequisites. The loop relies
      // on each AreaUnlock raising currentLevel; a node at level 0 with two levels takes two calls
      // if each raises it by one.
      while (node->currentLevel < static_cast<std::int32_t>(node->nodeLevels.size()))
        node->AreaUnlock();
    }
    Tick(0.2f);
  }
  // A good made from its own prefab (the name of its kind), away from every station.
  GameObject* MakeGood(ItemType kind) {
    // The prefab is looked up by the enumerator's name, so renaming a kind without renaming its
    // prefab gives null here, which callers must check.
    GameObject* original = Resources::Load(*scene_, EnumName(kind));
    if (original == nullptr) return nullptr;
    return scene_->Instantiate(*original, glm::vec3(0.0f, 0.5f, -40.0f), glm::quat(1, 0, 0, 0));
  }
  // Goes through everything logged up to the moment of the call, so it belongs after the steps it
  // should cover. Each entry above Info becomes its own non-fatal failure, which lists them all at
  // once.
  void ExpectNoWarningOrError() {
    for (const auto& entry : log_.entries()) {
      if (entry.level != LogLevel::Info)
        ADD_FAILURE() << LogLevelName(entry.level) << ": " << entry.message;
    }
  }
  ::testing::AssertionResult Reachable(const glm::vec3& from, const glm::vec3& to) {
    // A path that exists is not enough, since it may stop short of the target. It must be complete
    // and end within 0.4 units of the target on the floor plane, height ignored. For a target at x
    // 3, z 4, an end at (3.3, 4) is 0.3 away and passes, while (3.3, 4.3) is about 0.42 away and
    // fails.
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

  // Every good the level's stations make, hold or take.
  std::set<ItemType> GoodsNamed() {
    // A set, because the same good is usually named several times, as one mixer's product and
    // another's input. Mixer inputs count as well as products.
    std::set<ItemType> goods;
    for (CreatMachine* m : scene_->FindObjectsOfType<CreatMachine>(true)) goods.insert(m->itemType);
    for (CreatMachineNoGravity* m : scene_->FindObjectsOfType<CreatMachineNoGravity>(true))
      goods.insert(m->itemType);
    for (MixedMachine* m : scene_->FindObjectsOfType<MixedMachine>(true)) {
      goods.insert(m->productType);
      for (const RawsInfo& raw : m->rawsInfos) goods.insert(raw.type);
    }
    for (SalesCabinets* c : scene_->FindObjectsOfType<SalesCabinets>(true)) goods.insert(c->type);
    return goods;
  }

  // Owns every object the tests look at; replaced by each Start.
  std::unique_ptr<Scene> scene_;
};

// Tests on LevelScene run once per LevelCase, while those on the BothLevels alias run once and
// choose their levels in a loop of their own.
class LevelScene : public LevelSceneBase, public ::testing::WithParamInterface<LevelCase> {};
using BothLevels = LevelSceneBase;

TEST_P(LevelScene, StartsCleanlyWithItsOwnStartingPileAndOnlyTheFirstPad) {
  Start(GetParam().number);
  // With the half second inside Start this makes ten simulated seconds without any input, time for
  // late warnings to show up.
  Tick(9.5f);
  ExpectNoWarningOrError();
  ASSERT_NE(GameManager::instance.Get(), nullptr);
  EXPECT_EQ(GameManager::instance->currentLevel, GetParam().number);
  GameObject* pile = Obj("Shop/StartMoney/Pile");
  ASSERT_NE(pile, nullptr);
  // The starting pile pays for the checkout, the first machine and its shelf.
  const std::int64_t firstThree = Node("Counter_01")->nodeLevels[0].needMoney +
                                  Node("Machine1")->nodeLevels[0].needMoney +
                                  Node("SalesCabinets1")->nodeLevels[0].needMoney;
  // A larger pile is accepted; a smaller one would leave the player unable to buy the opening
  // stations.
  EXPECT_GE(pile->GetComponent<MoneyArea>()->moneyCount, firstThree);
  for (Area* pad : scene_->FindObjectsOfType<Area>(true)) {
    // Comparing the two flags checks both directions: the first pad must be active and every other
    // pad inactive. The search therefore has to include inactive objects, which the true argument
    // asks for.
    const bool first = pad->gameObject().Path() == "Shop/Counter_01/Pad";
    EXPECT_EQ(pad->gameObject().activeInHierarchy(), first) << pad->gameObject().Path();
  }
  // The guide points at the money and at the first pad.
  EXPECT_EQ(Obj("Guide")->transform().childCount(), 2u);
}

TEST_P(LevelScene, NamesOnlyStationsAndGoodsTheGameKnowsAndEveryPadCanBeReached) {
  Start(GetParam().number);
  const std::vector<StageNode*> nodes = scene_->FindObjectsOfType<StageNode>(true);
  ASSERT_EQ(nodes.size(), GetParam().stations);
  std::map<StageType, StageNode*> byType;
  for (StageNode* node : nodes) {
    const std::string name = EnumName(node->stageType);
    EXPECT_TRUE(IsListedEnumerator(node->stageType)) << node->gameObject().Path();
    EXPECT_EQ(node->gameObject().name(), name) << "a station is named after its type";
    // emplace keeps the first node and reports false for a second one of the same type, so a
    // duplicate is caught here instead of silently replacing an entry.
    EXPECT_TRUE(byType.emplace(node->stageType, node).second) << name << " appears twice";
  }
  // Following the prerequisites from any station ends at the first counter, which needs none.
  for (StageNode* node : nodes) {
    StageNode* at = node;
    std::set<StageType> seen;
    // A station that needs nothing names itself as its prerequisite, and that ends the walk. If
    // Machine1 waited for Counter_01, the walk would take one step and stop there. In a ring of
    // two, the third insert into seen fails, and the fatal assertion ends what would be an endless
    // loop.
    while (at->preType != at->stageType) {
      ASSERT_TRUE(seen.insert(at->stageType).second) << EnumName(node->stageType) << ": a loop";
      auto next = byType.find(at->preType);
      ASSERT_NE(next, byType.end()) << EnumName(at->stageType) << " waits for "
                                    << EnumName(at->preType) << ", which this shop has not";
      at = next->second;
    }
    EXPECT_EQ(at->stageType, StageType::Counter_01) << EnumName(node->stageType);
    // The second prerequisite is looked up only for stations flagged as upgrade areas.
    if (node->upgradeArea) {
      EXPECT_NE(byType.find(node->upgradePreType), byType.end()) << EnumName(node->stageType);
    }
    EXPECT_FALSE(node->nodeLevels.empty());
    for (const NodeLevel& step : node->nodeLevels) {
      EXPECT_TRUE(step.posStage) << EnumName(node->stageType) << " has a level without objects";
    }
  }

  const ItemInfo& catalogue = *GameManager::instance->itemInfo.Get();
  for (ItemType good : GoodsNamed()) {
    EXPECT_NE(good, ItemType::Nothing);
    EXPECT_TRUE(IsListedEnumerator(good));
    EXPECT_GT(catalogue.ItemPrice(good), 0) << EnumName(good) << " has no price";
    EXPECT_NE(Resources::Load(*scene_, EnumName(good)), nullptr) << EnumName(good);
  }
  // The icon is asked for with shelfs, a separate field from the type that names the good on the
  // shelf.
  for (SalesCabinets* cabinet : scene_->FindObjectsOfType<SalesCabinets>(true))
    EXPECT_FALSE(catalogue.ItemIcon(cabinet->shelfs).empty()) << EnumName(cabinet->shelfs);
  // A worker always finds a shelf for what it fetches: every delivery place is a shelf of
  // the good, bought before the station that makes it.
  for (AITargetTransform* target : scene_->FindObjectsOfType<AITargetTransform>(true)) {
    const AITargetInfo& info = target->aITargetTransformInfo;
    ASSERT_FALSE(info.nextTargetList.empty()) << target->gameObject().Path();
    for (const Ref<GameObject>& place : info.nextTargetList) {
      ASSERT_TRUE(place) << target->gameObject().Path();
      // The delivery place may be a point below the shelf in the hierarchy, so the cabinet is
      // searched for upwards from it.
      const SalesCabinets* shelf = place->GetComponentInParent<SalesCabinets>();
      ASSERT_NE(shelf, nullptr) << place->Path();
      EXPECT_EQ(shelf->type, info.type) << place->Path();
    }
  }
  ExpectNoWarningOrError();
}

TEST_F(BothLevels, SellEveryGoodTheyMakeAndTogetherEveryGoodThereIs) {
  std::set<ItemType> sold;
  for (int number : {2, 3}) {
    Start(number);
    // Emptied for each level, so a shelf in one shop cannot excuse a missing shelf in the other;
    // sold keeps the sum of both.
    std::set<ItemType> here;
    for (SalesCabinets* cabinet : scene_->FindObjectsOfType<SalesCabinets>(true))
      here.insert(cabinet->type);
    // Since mixer inputs are included, a good made only to feed a mixer still needs a shelf of its
    // own.
    for (ItemType good : GoodsNamed())
      EXPECT_TRUE(here.count(good))
          << "level " << number << " makes " << EnumName(good) << " but has no shelf for it";
    sold.insert(here.begin(), here.end());
  }
  // This list is written by hand, so a new kind of good has to be added here to be covered.
  for (ItemType good :
       {ItemType::Bread, ItemType::IceCream, ItemType::Cake, ItemType::PinkCake, ItemType::Macaron,
        ItemType::StrawberryBread, ItemType::SpecialMacaron, ItemType::Pudding})
    EXPECT_TRUE(sold.count(good)) << EnumName(good) << " is sold in neither shop";
}

// A road pad's title floats over its price label; seen from the camera's tilt, the title's
// letters must clear the label's box, or the shop's name is written across the price.
TEST_F(BothLevels, EveryRoadPadsTitleFloatsClearOfItsPriceLabel) {
  for (int number : {1, 2, 3}) {
    Start(number);
    const Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr) << "level " << number;
    // Offsets are taken along the camera's up direction, not the world's, because the edges are
    // compared as they appear on screen.
    const glm::vec3 up = camera->transform().up();
    int roads = 0;
    for (ShopRoad* road : scene_->FindObjectsOfType<ShopRoad>(true)) {
      const Transform* title = road->transform().Find("Visual/Title");
      const Transform* label = road->transform().Find("Visual/Label");
      ASSERT_TRUE(title != nullptr && label != nullptr) << road->gameObject().Path();
      const auto* titleCanvas = title->gameObject().GetComponent<WorldCanvas>();
      const auto* labelCanvas = label->gameObject().GetComponent<WorldCanvas>();
      const Transform* titleText = title->Find("Text");
      const Text* letters =
          titleText != nullptr ? titleText->gameObject().GetComponent<Text>() : nullptr;
      ASSERT_TRUE(titleCanvas != nullptr && labelCanvas != nullptr && letters != nullptr)
          << road->gameObject().Path();
      // Half the letter height, turned from pixels into world units, below the title's centre. A
      // font size of 40 at 0.01 units per pixel would give 0.2 units. The title is measured by its
      // letters and the label by its whole canvas height.
      const glm::vec3 titleBottom =
          title->position() - up * (0.5f * letters->fontSize * titleCanvas->unitsPerPixel);
      const glm::vec3 labelTop =
          label->position() + up * (0.5f * labelCanvas->height * labelCanvas->unitsPerPixel);
      // Screen y grows downwards.
      EXPECT_LT(camera->WorldToScreenPoint(titleBottom).y, camera->WorldToScreenPoint(labelTop).y)
          << "level " << number << ": " << road->gameObject().Path();
      ++roads;
    }
    // Without the count, a level where no road pad was found would pass unchecked.
    EXPECT_GT(roads, 0) << "level " << number;
  }
}

TEST_P(LevelScene, PadsAndMoneyPilesNeverOverlap) {
  Start(GetParam().number);
  struct Volume {
    std::string name;
    Bounds bounds;
  };
  // Pads and piles share one list, so pads are also compared with pads and piles with piles.
  std::vector<Volume> volumes;
  for (Area* pad : scene_->FindObjectsOfType<Area>(true))
    volumes.push_back({pad->gameObject().Path(), pad->GetComponent<Collider>()->WorldBounds()});
  for (MoneyArea* pile : scene_->FindObjectsOfType<MoneyArea>(true))
    volumes.push_back({pile->gameObject().Path(), pile->GetComponent<Collider>()->WorldBounds()});
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    for (std::size_t j = i + 1; j < volumes.size(); ++j) {
      const Bounds& a = volumes[i].bounds;
      const Bounds& b = volumes[j].bounds;
      // Tested on the floor plane only, so height never separates two volumes. The comparisons are
      // strict and touching edges are allowed: x ranges 0 to 2 and 2 to 4 do not overlap, because
      // 2 < 2 is false.
      const bool overlap =
          a.min.x < b.max.x && b.min.x < a.max.x && a.min.z < b.max.z && b.min.z < a.max.z;
      EXPECT_FALSE(overlap) << volumes[i].name << " and " << volumes[j].name;
    }
  }
}

TEST_P(LevelScene, TheFloorLinksTheEntranceToEveryPlacePeopleWalkToBeforeAndAfterTheyStand) {
  Start(GetParam().number);
  // Gathers the list afresh on each call, so the second call sees the scene as it is once
  // everything is built.
  auto places = [&] {
    std::vector<GameObject*> out;
    // Missing points are dropped without a failure, so an object without a StaffPoint or
    // CleanPoint simply adds nothing. The minimum size checked below keeps the list from shrinking
    // unnoticed.
    auto add = [&](GameObject* object) {
      if (object != nullptr) out.push_back(object);
    };
    for (CounterController* c : scene_->FindObjectsOfType<CounterController>(true)) {
      for (const Ref<GameObject>& q : c->customerList) add(q.Get());
    }
    for (SalesCabinets* c : scene_->FindObjectsOfType<SalesCabinets>(true)) {
      for (const Ref<GameObject>& s : c->customerList) add(s.Get());
      add(Obj(c->gameObject().Path() + "/StaffPoint"));
    }
    for (AITargetTransform* t : scene_->FindObjectsOfType<AITargetTransform>(true))
      add(&t->gameObject());
    for (TableController* t : scene_->FindObjectsOfType<TableController>(true)) {
      for (const Ref<GameObject>& chair : t->chairsPos) add(chair.Get());
      add(Obj(t->gameObject().Path() + "/CleanPoint"));
    }
    for (TrashBox* box : scene_->FindObjectsOfType<TrashBox>(true))
      add(Obj(box->gameObject().Path() + "/DropPoint"));
    add(Obj("Shop/Cleaner/Level1/Charger"));
    return out;
  };
  const glm::vec3 entrance = Obj("Shop/Entrance/SpawnA")->transform().position();
  const std::vector<GameObject*> before = places();
  EXPECT_GT(before.size(), 40u);
  for (GameObject* place : before)
    EXPECT_TRUE(Reachable(entrance, place->transform().position())) << place->Path();
  // Standing stations can block floor that was open before, so every place is tried again.
  BuildEverything();
  for (GameObject* place : places())
    EXPECT_TRUE(Reachable(entrance, place->transform().position())) << place->Path() << " built";
}

TEST_P(LevelScene, EachMixerMakesItsGoodFromItsTwoInputs) {
  Start(GetParam().number);
  BuildEverything();
  int checked = 0;
  for (const Recipe& recipe : kRecipes) {
    if (recipe.level != GetParam().number) continue;
    ++checked;
    SCOPED_TRACE(std::string(recipe.station));
    GameObject* body = Obj("Shop/" + std::string(recipe.station) + "/Level1");
    ASSERT_NE(body, nullptr);
    auto* mixer = body->GetComponent<MixedMachine>();
    ASSERT_NE(mixer, nullptr);
    // Fatal, because slots 0 and 1 are read right after.
    ASSERT_EQ(mixer->rawsInfos.size(), 2u);
    EXPECT_EQ(mixer->rawsInfos[0].type, recipe.first);
    EXPECT_EQ(mixer->rawsInfos[1].type, recipe.second);
    EXPECT_EQ(mixer->productType, recipe.product);

    // The player brings one of each input and the mixer makes one product of them.
    auto* carrier = Player()->GetComponent<CarryItemCtrl>();
    for (ItemType input : {recipe.first, recipe.second}) {
      GameObject* good = MakeGood(input);
      ASSERT_NE(good, nullptr) << EnumName(input);
      // The good is put straight into the hands; only the handover at the input point is under
      // test.
      carrier->IntoList(good);
      Player()->transform().SetPosition(
          Obj("Shop/" + std::string(recipe.station) + "/Level1/InputPoint")
              ->transform()
              .position());
      Tick(0.3f);
      EXPECT_EQ(carrier->carryCount, 0) << EnumName(input) << " stayed in the hands";
      // Stepping away and letting a few frames pass makes the second input arrive on a new visit
      // to the input point.
      Player()->transform().SetPosition({0.0f, 0.0f, -5.0f});
      Tick(0.1f);
    }
    // Counted just before the direct Produce call, so the comparison measures that one call and
    // does not assume an empty stack.
    const std::size_t before = mixer->productStack.size();
    mixer->Produce();
    ASSERT_EQ(mixer->productStack.size(), before + 1);
    EXPECT_EQ(mixer->productStack.back()->GetComponent<ItemTypes>()->itemType, recipe.product);
    // One piece of each input was delivered, so an empty stack shows that the product used it up.
    EXPECT_TRUE(mixer->rawsInfos[0].itemStack.empty());
    EXPECT_TRUE(mixer->rawsInfos[1].itemStack.empty());
  }
  EXPECT_GT(checked, 0);
  ExpectNoWarningOrError();
}

TEST_P(LevelScene, TheThrowAwayBinTakesAnyGoodTheOtherBinsOnlyTrash) {
  Start(GetParam().number);
  BuildEverything();
  GameObject* bin = Obj("Shop/ALLTrashBox/Level1");
  ASSERT_NE(bin, nullptr);
  ASSERT_NE(bin->GetComponent<TrashBox>(), nullptr);
  EXPECT_EQ(bin->GetComponent<TrashBox>()->transhBoxType, TranshBoxType::AllItem);
  EXPECT_EQ(Obj("Shop/TrashBox1/Level1")->GetComponent<TrashBox>()->transhBoxType,
            TranshBoxType::OnlyTrash);
  auto* carrier = Player()->GetComponent<CarryItemCtrl>();
  // The player is placed at the centre of the bin's collider, which guarantees contact whatever
  // the bin's size or position.
  const glm::vec3 at = bin->GetComponent<Collider>()->WorldBounds().Center();
  for (ItemType good : GoodsNamed()) {
    SCOPED_TRACE(std::string(EnumName(good)));
    // Held as Ref and not as plain pointers, because a Ref tests false once its object is
    // destroyed, which is what is checked after the throw.
    std::vector<Ref<GameObject>> held;
    // Two pieces show that the bin goes on until the hands are empty and does not stop after one.
    for (int i = 0; i < 2; ++i) {
      GameObject* made = MakeGood(good);
      ASSERT_NE(made, nullptr);
      carrier->IntoList(made);
      held.emplace_back(made);
    }
    Player()->transform().SetPosition(at);
    Tick(1.5f);
    EXPECT_EQ(carrier->carryCount, 0);
    EXPECT_TRUE(carrier->carryList.empty());
    for (const Ref<GameObject>& thrown : held) EXPECT_FALSE(thrown) << "destroyed once thrown";
    // The player leaves the bin before the next good is put in hand, so each good starts away from
    // it.
    Player()->transform().SetPosition({0.0f, 0.0f, -5.0f});
    Tick(0.2f);
  }
}

// The second numbers are the exact station counts expected in each scene file.
INSTANTIATE_TEST_SUITE_P(Levels, LevelScene, ::testing::Values(LevelCase{2, 23}, LevelCase{3, 28}),
                         [](const ::testing::TestParamInfo<LevelCase>& level) {
                           // The name becomes the test's suffix, such as Level2; GoogleTest wants
                           // it unique and made of letters, digits or underscores.
                           return "Level" + std::to_string(level.param.number);
                         });

}  // namespace
}  // namespace sweetshop
