// The carry stack: pile heights, capacity, hand-outs by kind and the player's capacity levels.

#include "goods/CarryItemCtrl.h"

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "goods/ItemTypes.h"
#include "state/GameManager.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

namespace sweetshop {
namespace {

// Positions and rotations pass through nested transforms in float arithmetic, so they are compared
// within this absolute margin, which also serves for the dot product of two rotations.
constexpr float kEps = 1e-4f;
// The hand sits off the carrier's origin, so a height measured from the wrong parent comes out
// wrong by a whole unit instead of passing by accident.
constexpr glm::vec3 kHandOffset{0.0f, 1.0f, 0.5f};

// Builds a fresh scene for each test with one carrier, its hand and its animator, then lets the
// test call the carry methods and read the public fields directly. Counts and the animator value
// can be checked right after a call, while landing positions need the scene to be ticked past the
// jump. No GameManager is created here; tests that depend on capacity levels use the derived
// fixture further down.
class CarryItemCtrl_InAScene : public ::testing::Test {
 protected:
  // The carrier is both moved and turned by 30 degrees, so a mix-up of local and world space, or a
  // landing rotation left at identity, changes the results the tests look at.
  CarryItemCtrl_InAScene() {
    Log::SetConsoleEnabled(false);
    carrier = scene.CreateObject("Player");
    carrier->SetTag("Player");
    carrier->transform().SetPosition({2.0f, 0.0f, -1.0f});
    carrier->transform().SetEulerAngles({0.0f, 30.0f, 0.0f});
    GameObject* hand = scene.CreateObject("Hand", &carrier->transform());
    hand->transform().SetLocalPosition(kHandOffset);
    animator = carrier->AddComponent<Animator>();
    carry = carrier->AddComponent<CarryItemCtrl>();
    // The component finds neither its hand nor its animator from this code, so both are assigned
    // before the first call or tick.
    carry->hand = hand;
    carry->anim = animator;
  }
  ~CarryItemCtrl_InAScene() override { Log::SetConsoleEnabled(true); }

  // The good starts as a root object away from the carrier, with only its kind attached. A refused
  // good can therefore be recognised by its missing parent, and a test that needs a body or
  // collider has to add them itself.
  GameObject* Good(ItemType type, glm::vec3 at = {5.0f, 0.0f, 5.0f}) {
    GameObject* good = scene.CreateObject(EnumName(type));
    good->AddComponent<ItemTypes>()->itemType = type;
    good->transform().SetPosition(at);
    return good;
  }
  // Takes goods as a machine hands them over, all in one frame.
  void TakeFromStack(std::initializer_list<ItemType> kinds) {
    // Each good arrives in its own one-element stack and no tick runs in between, so the goods are
    // counted but still jumping when the helper returns. The carrier's kind ends up as the last
    // one in the list, which later checks rely on.
    for (ItemType kind : kinds) {
      GoodsStack stack{Ref<GameObject>(Good(kind))};
      ASSERT_TRUE(carry->Carry(kind, stack, false));
    }
  }
  // The animator parameter mirrors the number of goods carried, so reading it here shows whether a
  // method updated the count and the animation together.
  float MoveType() const { return animator->GetFloat("Move Type"); }
  // World height of the pile's base. Tests of re-laid goods compare world heights, so they add the
  // spacing to this value.
  float HandY() const { return carry->hand->transform().position().y; }

  Scene scene;
  GameObject* carrier = nullptr;
  Animator* animator = nullptr;
  CarryItemCtrl* carry = nullptr;
};

// ---- Pile heights -----------------------------------------------------------------------

struct PileCase {
  // Printed only in failure messages. The generated test names use the case index, because these
  // descriptions contain spaces and gtest names may not.
  const char* name;
  // Listed in the order they are taken, so the index of a kind is also the number of goods below
  // it. The list of heights must have the same length, since the test indexes both with one
  // counter.
  std::vector<ItemType> kinds;
  std::vector<float> localHeights;  // where each lands, bottom first
};

class CarryItemCtrl_PileHeights : public CarryItemCtrl_InAScene,
                                  public ::testing::WithParamInterface<PileCase> {};

// The landing height is the spacing of the good's own kind times the number of goods already held.
// A cake taken onto two pieces of trash lands at 0.45 x 2 = 0.9, even though the trash below it
// only reaches up to 0.15.
TEST_P(CarryItemCtrl_PileHeights, EachGoodLandsAtTheSpacingOfItsOwnKindTimesTheGoodsBelowIt) {
  const PileCase& c = GetParam();
  // Raises the capacity far above the longest case, so no good is refused and only the heights are
  // under test.
  carry->MaxCount = 99;
  for (ItemType kind : c.kinds) {
    GoodsStack stack{Ref<GameObject>(Good(kind))};
    ASSERT_TRUE(carry->Carry(kind, stack, false));
  }
  EXPECT_EQ(carry->carryCount, static_cast<int>(c.kinds.size()))
      << "counted at once, before landing";
  // Read before any tick, so the animator has to be updated inside the call and not when the good
  // lands.
  EXPECT_FLOAT_EQ(MoveType(), static_cast<float>(c.kinds.size()));
  // Longer than the half-second jump, so every good has landed, including the last one.
  test::TickSeconds(scene, 0.6f);
  ASSERT_EQ(carry->carryList.size(), c.kinds.size());
  for (std::size_t i = 0; i < c.kinds.size(); ++i) {
    GameObject* good = carry->carryList[i].Get();
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->transform().parent(), &carry->hand->transform());
    const glm::vec3 local = good->transform().localPosition();
    EXPECT_NEAR(local.x, 0.0f, kEps) << c.name << " #" << i;
    EXPECT_NEAR(local.y, c.localHeights[i], kEps) << c.name << " #" << i;
    EXPECT_NEAR(local.z, 0.0f, kEps) << c.name << " #" << i;
    // A quaternion and its negative describe the same rotation, so the sign is dropped. An
    // absolute dot product of 1 means that the two face the same way.
    const float alignment =
        std::abs(glm::dot(good->transform().rotation(), carrier->transform().rotation()));
    EXPECT_NEAR(alignment, 1.0f, kEps) << "a landed good faces the way its carrier faces";
  }
}

// The cases fix two spacings: 0.15 for trash and 0.45 for the other kinds used here. Mixing them
// in both orders shows that the upper good decides the height: trash on bread lands at 0.15, not
// at 0.45.
INSTANTIATE_TEST_SUITE_P(
    Carry, CarryItemCtrl_PileHeights,
    ::testing::Values(
        PileCase{"two breads in one frame", {ItemType::Bread, ItemType::Bread}, {0.0f, 0.45f}},
        PileCase{"trash on goods", {ItemType::Bread, ItemType::Trash}, {0.0f, 0.15f}},
        PileCase{"a good on trash uses its own spacing times the count",
                 {ItemType::Trash, ItemType::Trash, ItemType::Cake},
                 {0.0f, 0.15f, 0.9f}},
        PileCase{"mixed kinds share one pile",
                 {ItemType::IceCream, ItemType::Pudding, ItemType::Macaron},
                 {0.0f, 0.45f, 0.9f}}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

TEST_F(CarryItemCtrl_InAScene,
       AGoodJumpsToItsPlaceOverHalfASecondAndTakesTheCarriersRotationOnLanding) {
  // Starts well away from the hand, so the distance left at the halfway point is clearly larger
  // than the threshold.
  GameObject* bread = Good(ItemType::Bread, {-3.0f, 0.0f, 4.0f});
  carry->Carry(ItemType::Bread, bread, false);
  EXPECT_EQ(carry->itemType, ItemType::Nothing) << "the one-item form leaves the kind alone";
  test::TickSeconds(scene, 0.25f);
  const glm::vec3 halfway = bread->transform().localPosition();
  EXPECT_GT(glm::length(halfway), 0.1f) << "still in flight";
  // Brings the total to 0.55 s, just past the end of the jump. As the only good in the pile it
  // must end at the hand's origin, at local height 0.
  test::TickSeconds(scene, 0.3f);
  EXPECT_NEAR(glm::length(bread->transform().localPosition()), 0.0f, kEps);
}

// Landing writes the carrier's rotation to the good, so a jump that outlives the hand-out would
// overwrite what the receiver has set. The test gives the good away after 0.2 s and then waits
// beyond the moment it would have landed.
TEST_F(CarryItemCtrl_InAScene, AGoodHandedOutMidJumpKeepsTheRotationItsReceiverGaveIt) {
  GameObject* bread = Good(ItemType::Bread);
  carry->Carry(ItemType::Bread, bread, false);
  test::TickSeconds(scene, 0.2f);
  ASSERT_EQ(carry->GiveItem(ItemType::Bread), bread);
  // GiveItem leaves the good under the hand, so the receiver detaches it before placing it.
  bread->transform().SetParent(nullptr, true);
  // 100 degrees away from the carrier's 30 degrees of yaw, so a late landing step would be plainly
  // visible in the dot product.
  const glm::quat slot = glm::angleAxis(glm::radians(-70.0f), glm::vec3(0, 1, 0));
  bread->transform().SetRotation(slot);
  test::TickSeconds(scene, 0.5f);
  EXPECT_NEAR(std::abs(glm::dot(bread->transform().rotation(), slot)), 1.0f, kEps);
}

TEST_F(CarryItemCtrl_InAScene, GoodsThatFellUnderGravityTurnKinematicAndIntoTriggersWhenTaken) {
  GameObject* bread = Good(ItemType::Bread);
  auto* body = bread->AddComponent<Rigidbody>();
  auto* shape = bread->AddComponent<Collider>();
  GoodsStack stack{Ref<GameObject>(bread)};
  // The last argument being true is what makes the call switch off the physics. It has to happen
  // at once, as no tick runs before the checks, or the good would go on falling while it is
  // carried.
  ASSERT_TRUE(carry->Carry(ItemType::Bread, stack, true));
  EXPECT_TRUE(body->isKinematic);
  EXPECT_TRUE(shape->isTrigger);
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(carry->itemType, ItemType::Bread);
}

TEST_F(CarryItemCtrl_InAScene, PlacingAtOnceNeedsNoTweenAndIntoListUsesTheGoodsOwnSpacing) {
  // Leaves the spacing at 0.45 with two goods held. The trash landing at 0.15 x 2 = 0.3 then
  // proves that IntoList switched to the spacing of the good it received.
  TakeFromStack({ItemType::Bread, ItemType::Bread});
  GameObject* trash = Good(ItemType::Trash);
  carry->IntoList(trash);
  EXPECT_NEAR(trash->transform().localPosition().y, 0.15f * 2, kEps)
      << "no tween: in place at once";
  EXPECT_EQ(carry->carryCount, 3);
  EXPECT_FLOAT_EQ(MoveType(), 3.0f);

  GameObject* pushed = Good(ItemType::Cake);
  // Push places by the spacing last set, so the cake goes to 0.15 x 3 = 0.45 and not to 0.45 x 3 =
  // 1.35. It stores the good in a second container, separate from carryList, but both share one
  // count.
  carry->Push(pushed);  // keeps the trash spacing in force
  EXPECT_NEAR(pushed->transform().localPosition().y, 0.15f * 3, kEps);
  EXPECT_EQ(carry->carryCount, 4);
  EXPECT_EQ(carry->carry.size(), 1u);
  EXPECT_EQ(carry->Pop(), pushed);
  EXPECT_EQ(carry->carryCount, 3);
  // Three goods are still counted, but they are in carryList, where Pop does not look. The count
  // must stay as it is when nothing is handed out.
  EXPECT_EQ(carry->Pop(), nullptr) << "an empty second container gives nothing";
  EXPECT_EQ(carry->carryCount, 3);
}

// Pop resets the kind when the shared count reaches zero. GetLastItem differs: it empties the pile
// and leaves the kind as it was.
TEST_F(CarryItemCtrl_InAScene, PoppingTheLastCountedGoodClearsTheKind) {
  carry->itemType = ItemType::Bread;
  carry->Push(Good(ItemType::Bread));
  ASSERT_NE(carry->Pop(), nullptr);
  EXPECT_EQ(carry->carryCount, 0);
  EXPECT_EQ(carry->itemType, ItemType::Nothing);
  EXPECT_FLOAT_EQ(MoveType(), 0.0f);
}

// ---- Capacity -----------------------------------------------------------------------------

TEST_F(CarryItemCtrl_InAScene, AFullCarrierRefusesBothFormsAndTheGiverKeepsItsGood) {
  carry->MaxCount = 2;
  TakeFromStack({ItemType::Bread, ItemType::Bread});
  EXPECT_TRUE(carry->isMax());

  GameObject* third = Good(ItemType::Bread);
  GoodsStack stack{Ref<GameObject>(third)};
  // Offers a different kind from the one held, so a carrier that changed its kind before checking
  // for room would be caught.
  EXPECT_FALSE(carry->Carry(ItemType::Cake, stack, false));
  EXPECT_EQ(stack.size(), 1u) << "the giver keeps its good";
  EXPECT_EQ(carry->itemType, ItemType::Bread) << "a refusal changes nothing";
  carry->Carry(ItemType::Bread, third, false);
  EXPECT_EQ(carry->carryCount, 2);
  // The one-item form returns nothing, so the unchanged count and the missing parent are the only
  // signs of its refusal.
  EXPECT_EQ(third->transform().parent(), nullptr);

  // With two goods and a capacity of 1, isMax compares for equality and gives false, while Carry
  // still refuses. Code that needs to know whether there is room cannot rely on isMax alone.
  carry->MaxCount = 1;  // a capacity lowered below the count
  EXPECT_FALSE(carry->isMax()) << "full only at exact equality";
  EXPECT_FALSE(carry->Carry(ItemType::Bread, stack, false)) << "but still refuses";
}

TEST_F(CarryItemCtrl_InAScene, TakingFromAnEmptyOrDestroyedStackGivesFalseAndChangesNothing) {
  GoodsStack empty;
  EXPECT_FALSE(carry->Carry(ItemType::Bread, empty, false));
  GameObject* gone = Good(ItemType::Bread);
  GoodsStack stale{Ref<GameObject>(gone)};
  // The stack still has one entry, but its reference now points to nothing. Checking only whether
  // the stack is empty would miss this case.
  scene.DestroyImmediate(gone);
  EXPECT_FALSE(carry->Carry(ItemType::Bread, stale, false));
  EXPECT_EQ(carry->carryCount, 0);
  EXPECT_EQ(carry->itemType, ItemType::Nothing);
}

// ---- Handing out ----------------------------------------------------------------------------

TEST_F(CarryItemCtrl_InAScene, GiveItemHandsOutTheHighestGoodOfTheKindAndLaysTheRestOutAgain) {
  TakeFromStack({ItemType::Bread, ItemType::Cake, ItemType::Bread});
  test::TickSeconds(scene, 0.6f);
  GameObject* top = carry->carryList[2].Get();
  // Set to a kind other than the one requested, so any write to the field by GiveItem would show.
  carry->itemType = ItemType::Cake;

  // Bread lies at indexes 0 and 2, and the search takes the upper one. The remaining goods are
  // laid out within the same call, as no tick runs before their heights are checked.
  EXPECT_EQ(carry->GiveItem(ItemType::Bread), top);
  EXPECT_EQ(top->transform().parent(), &carry->hand->transform()) << "the receiver moves it";
  ASSERT_EQ(carry->carryList.size(), 2u);
  EXPECT_EQ(carry->carryCount, 2);
  EXPECT_FLOAT_EQ(MoveType(), 2.0f);
  EXPECT_NEAR(carry->carryList[0]->transform().position().y, HandY(), kEps);
  EXPECT_NEAR(carry->carryList[1]->transform().position().y, HandY() + 0.45f, kEps);
  EXPECT_EQ(carry->itemType, ItemType::Cake) << "the kind is not touched by hand-outs";

  // Asking for a kind that is not held gives null and must leave the count and the list untouched.
  EXPECT_EQ(carry->GiveItem(ItemType::Pudding), nullptr);
  EXPECT_EQ(carry->carryCount, 2);
  EXPECT_EQ(carry->carryList.size(), 2u);
}

TEST_F(CarryItemCtrl_InAScene, GiveItemClosesTheGapOverALowerGood) {
  TakeFromStack({ItemType::Cake, ItemType::Bread, ItemType::Trash});
  test::TickSeconds(scene, 0.6f);
  GameObject* cake = carry->carryList[0].Get();
  // Taking the lowest good moves the others down one index: the bread goes to 0 and the trash from
  // index 2 to 1, at 0.15 x 1.
  EXPECT_EQ(carry->GiveItem(ItemType::Cake), cake);
  ASSERT_EQ(carry->carryList.size(), 2u);
  EXPECT_NEAR(carry->carryList[0]->transform().position().y, HandY(), kEps);
  EXPECT_NEAR(carry->carryList[1]->transform().position().y, HandY() + 0.15f, kEps)
      << "re-laid at the trash spacing times its new index";
  EXPECT_NEAR(carry->distance, 0.15f, kEps) << "the top good's spacing stays in force";
}

// No tick runs here, so goods can be handed out while still jumping. A call on the empty pile
// gives null and must not push the count below zero.
TEST_F(CarryItemCtrl_InAScene, GetLastItemHandsOutTheTopUntilThePileIsEmpty) {
  TakeFromStack({ItemType::Bread, ItemType::Cake});
  GameObject* cake = carry->carryList[1].Get();
  GameObject* bread = carry->carryList[0].Get();
  EXPECT_EQ(carry->GetLastItem(), cake);
  EXPECT_EQ(carry->GetLastItem(), bread);
  EXPECT_EQ(carry->carryCount, 0);
  EXPECT_FLOAT_EQ(MoveType(), 0.0f);
  EXPECT_EQ(carry->GetLastItem(), nullptr);
  EXPECT_EQ(carry->carryCount, 0);
  EXPECT_EQ(carry->itemType, ItemType::Cake) << "the kind stays what was last taken";
}

TEST_F(CarryItemCtrl_InAScene, AGoodDestroyedWhileHeldIsForgottenAndNoLongerCounted) {
  TakeFromStack({ItemType::Bread, ItemType::Bread, ItemType::Cake});
  test::TickSeconds(scene, 0.6f);
  GameObject* middle = carry->carryList[1].Get();
  // Destroys the good without telling the carrier, so its list keeps a dead reference on top and
  // its count is still 3. The next GetLastItem drops that entry and hands out the one below,
  // taking the count from 3 to 1.
  scene.DestroyImmediate(carry->carryList[2].Get());
  EXPECT_EQ(carry->GetLastItem(), middle) << "the destroyed top is skipped, not handed out";
  EXPECT_EQ(carry->carryCount, 1);
  EXPECT_EQ(carry->carryList.size(), 1u);
}

// ---- Capacity levels ------------------------------------------------------------------------

class CarryItemCtrl_CapacityLevels : public CarryItemCtrl_InAScene {
 protected:
  // The temporary data directory comes first, so it is in place before the manager exists. Marking
  // the carrier as the player selects the branch of UpdateMax that derives capacity from the
  // level.
  void SetUp() override {
    data_.emplace("sweetshop-carry");
    manager = scene.CreateObject("GameManager")->AddComponent<GameManager>();
    carry->isPlayer = true;
  }
  void TearDown() override { data_.reset(); }
  // Optional, so that the directory is opened in SetUp and released in TearDown instead of living
  // as long as the fixture object.
  std::optional<test::TempDataDir> data_;
  GameManager* manager = nullptr;
};

// The rows fit a plain capacity of 2 + 3 x level and a rewarded one of 1.8 times that, cut to a
// whole number. Level 3 gives 11 plain and 19.8, hence 19, with the reward.
TEST_F(CarryItemCtrl_CapacityLevels, ThePlayersCapacityFollowsTheLevelWithAndWithoutTheReward) {
  struct Row {
    int level, plain, rewarded;
  };
  for (const Row row : {Row{0, 2, 3}, Row{1, 5, 9}, Row{2, 8, 14}, Row{3, 11, 19}, Row{4, 14, 25},
                        Row{5, 17, 30}}) {
    manager->playerCapacityLevel = row.level;
    // The reward is switched off again for each row, so the plain value also shows that nothing is
    // left over from the rewarded capacity before it.
    carry->isRewardCaPlayerCapacity = false;
    carry->UpdateMax();
    EXPECT_EQ(carry->max, row.plain) << "level " << row.level;
    EXPECT_EQ(carry->MaxCount, row.plain) << "level " << row.level;
    carry->isRewardCaPlayerCapacity = true;
    carry->UpdateMax();
    EXPECT_EQ(carry->MaxCount, row.rewarded) << "level " << row.level << " rewarded";
  }
}

TEST_F(CarryItemCtrl_CapacityLevels, ATrashCapacitySurvivesAndOtherCarriersCopyTheirSceneValue) {
  manager->playerCapacityLevel = 2;
  // A carrier set to the trash capacity keeps it: UpdateMax still refreshes max to 2 + 3 x 2 = 8
  // but leaves MaxCount at 999.
  carry->MaxCount = carry->trashMax;
  carry->UpdateMax();
  EXPECT_EQ(carry->max, 8);
  EXPECT_EQ(carry->MaxCount, 999);

  // For a carrier that is not the player, max is an input and not a result: UpdateMax copies it to
  // MaxCount and ignores the level.
  carry->isPlayer = false;
  carry->max = 4;
  carry->MaxCount = 7;
  carry->UpdateMax();
  EXPECT_EQ(carry->MaxCount, 4) << "a worker's max is its scene value";
}

TEST_F(CarryItemCtrl_CapacityLevels, ALevelOutsideTheRangeIsHeldInsteadOfOverflowing) {
  CaptureSink log;
  // A negative level is treated as level 0, which gives 2, and a warning names the rejected value.
  manager->playerCapacityLevel = -4;
  carry->UpdateMax();
  EXPECT_EQ(carry->MaxCount, 2);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "capacity level -4"));

  // The largest possible level would overflow an int when multiplied, and the reward scales it
  // further. The result must stop at the largest int instead of wrapping to a negative capacity.
  manager->playerCapacityLevel = std::numeric_limits<std::int32_t>::max();
  carry->isRewardCaPlayerCapacity = true;
  carry->UpdateMax();
  EXPECT_EQ(carry->MaxCount, std::numeric_limits<std::int32_t>::max());
}

// The base fixture has no GameManager, so UpdateMax must cope without one and fall back to the
// level 0 capacity of 2.
TEST_F(CarryItemCtrl_InAScene, WithoutAGameManagerThePlayerCarriesAsAtLevelZero) {
  carry->isPlayer = true;
  carry->UpdateMax();
  EXPECT_EQ(carry->MaxCount, 2);
}

}  // namespace
}  // namespace sweetshop
