// The mixing machine: the recipe, the order in which a carrier's goods enter the inputs,
// capacities by level, the full output offered as work, releasing an emptied worker once,
// the output side's hand-out and the Escape key's extra attempt.

#include "goods/MixedMachine.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Input.h"
#include "goods/MixedTrigger.h"
#include "goods/Settings.h"
#include "staff/StaffTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace sweetshop {
namespace {

constexpr glm::vec3 kMixerAt{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kOutputAt{0.0f, 0.0f, -5.0f};
// Stands half a unit to the side of the mixer. The matching point for the output below has the
// same offset, (0.5, 0, -0.5), from the output's place.
constexpr glm::vec3 kAtInputs{0.5f, 0.0f, -0.5f};
constexpr glm::vec3 kAtOutput{0.5f, 0.0f, -5.5f};

class MixedMachine_InAShop : public test::StaffWorld {
 protected:
  // Key state is global and outlives a test. Resetting it on both sides keeps an Escape press fed
  // by one test from reaching the machine of another.
  MixedMachine_InAShop() { Input::Reset(); }
  ~MixedMachine_InAShop() override { Input::Reset(); }

  // Builds the usual two-input machine. The inputs follow the order of the list, so index 0 takes
  // bread and index 1 ice cream, and the literal 2 is the capacity gained per level.
  Mixer BreadAndIceCream(int maxCount = 5, int capacityLevel = 0,
                         std::vector<GameObject*> deliverTo = {}) {
    Mixer m = AddMixer(kMixerAt, kOutputAt, {ItemType::Bread, ItemType::IceCream}, maxCount, 2,
                       capacityLevel, std::move(deliverTo));
    // An interval of 100 seconds is far longer than these tests run, so products appear only when
    // a test asks for them. The SpeedLevelUp call that follows puts the new value into effect at
    // level 0.
    m.machine->speed = 100.0f;  // ticks by hand (Produce) unless a test says otherwise
    m.machine->SpeedLevelUp(0);
    Frames(1);  // start: needCount
    return m;
  }
  // Puts a good straight onto an input, past the carrier and the trigger. Neither kind nor
  // capacity is checked here, so the caller has to pass a kind that fits the input.
  void PutRaw(MixedMachine& machine, int input, ItemType type) {
    machine.rawsInfos[static_cast<std::size_t>(input)].itemStack.emplace_back(Good(type));
  }
  static std::size_t InputCount(const MixedMachine& machine, int input) {
    return machine.rawsInfos[static_cast<std::size_t>(input)].itemStack.size();
  }
};

// ---- The recipe ---------------------------------------------------------------------------

TEST_F(MixedMachine_InAShop, OneGoodOfEveryInputMakesOneProductOnTheOutput) {
  Mixer m = BreadAndIceCream();
  EXPECT_EQ(m.machine->needCount, 2);
  PutRaw(*m.machine, 0, ItemType::Bread);
  PutRaw(*m.machine, 1, ItemType::IceCream);
  // Kept before Produce, because the stack entry is gone afterwards. No frame passes before the
  // pointer is read again, so the object is marked for destruction but still there.
  GameObject* bread = m.machine->rawsInfos[0].itemStack[0].Get();
  m.machine->Produce();
  EXPECT_EQ(InputCount(*m.machine, 0), 0u);
  EXPECT_EQ(InputCount(*m.machine, 1), 0u);
  ASSERT_EQ(m.machine->productStack.size(), 1u);
  EXPECT_TRUE(bread->isDestroying()) << "raw goods end destroyed";
  GameObject* product = m.machine->productStack[0].Get();
  EXPECT_EQ(product->GetComponent<ItemTypes>()->itemType, ItemType::Cake);
  EXPECT_EQ(product->transform().parent(), &m.machine->productPos->transform());
  // ProductItem adds a product without looking at the inputs: both are empty at this point and the
  // stack still grows to two.
  m.machine->ProductItem();
  // Product 1 stands at 1 x 0.45 above productPos, the spacing that Settings gives for Cake.
  const float rise = m.machine->productStack[1]->transform().position().y -
                     m.machine->productPos->transform().position().y;
  EXPECT_NEAR(rise, Settings::GetItemDistance(ItemType::Cake), 1e-5f)
      << "the second product stands one spacing above the base";
}

TEST_F(MixedMachine_InAShop, AnIncompleteRecipeConsumesNothingUntilTheMissingGoodArrives) {
  Mixer m = BreadAndIceCream();
  for (int i = 0; i < 3; ++i) PutRaw(*m.machine, 0, ItemType::Bread);
  // Several attempts in a row, because a machine that took the bread first and then noticed the
  // missing ice cream would lose one on each attempt.
  for (int tick = 0; tick < 4; ++tick) m.machine->Produce();
  EXPECT_EQ(InputCount(*m.machine, 0), 3u);
  EXPECT_TRUE(m.machine->productStack.empty());
  PutRaw(*m.machine, 1, ItemType::IceCream);
  m.machine->Produce();
  EXPECT_EQ(InputCount(*m.machine, 0), 2u);
  EXPECT_EQ(InputCount(*m.machine, 1), 0u);
  EXPECT_EQ(m.machine->productStack.size(), 1u);
}

TEST_F(MixedMachine_InAShop, ProductionRunsOnTheIntervalOfItsSpeedLevel) {
  Mixer m = BreadAndIceCream();
  // Undoes the helper's 100 seconds. One level up then gives 1.0 + 1 x (-0.25) = 0.75 seconds; a
  // negative increase makes the machine faster.
  m.machine->speed = 1.0f;
  m.machine->speedIncrease = -0.25f;
  m.machine->stageNode->SpeedLevelUp();  // 0.75 s
  EXPECT_FLOAT_EQ(m.machine->currentSpeed, 0.75f);
  // Three full recipes for two expected products, so that time and not supply is what limits
  // production.
  for (int i = 0; i < 3; ++i) {
    PutRaw(*m.machine, 0, ItemType::Bread);
    PutRaw(*m.machine, 1, ItemType::IceCream);
  }
  // Products are due at 0.75 and 1.5 seconds. The checks fall at 0.7, 0.8 and 1.55 seconds, close
  // around those moments.
  Seconds(0.7f);
  EXPECT_EQ(m.machine->productStack.size(), 0u);
  Seconds(0.1f);
  EXPECT_EQ(m.machine->productStack.size(), 1u);
  Seconds(0.75f);
  EXPECT_EQ(m.machine->productStack.size(), 2u);
}

TEST_F(MixedMachine_InAShop, AFullOutputProducesNothingAndIsOfferedToTheStaffOnEveryTick) {
  AddStaffManager();
  Mixer m = BreadAndIceCream(/*maxCount=*/2);
  // Four recipes against an output for two: two are used up filling it and two must still be on
  // the inputs at the end.
  for (int i = 0; i < 4; ++i) {
    PutRaw(*m.machine, 0, ItemType::Bread);
    PutRaw(*m.machine, 1, ItemType::IceCream);
  }
  int announcements = 0;
  int marker = 0;
  EventCenter::GetInstance().AddEventListener(
      EventTypes::SetWork,
      EventCenter::Listener::Keyed(&marker, "count", [&] { ++announcements; }));
  // These two attempts fill the output to its limit of 2. Reaching the limit does not announce
  // anything yet; the next attempt, which finds no room, does.
  m.machine->Produce();
  m.machine->Produce();
  EXPECT_EQ(announcements, 0);
  EXPECT_TRUE(manager->AITargets.empty());
  for (int tick = 1; tick <= 3; ++tick) {
    m.machine->Produce();
    EXPECT_EQ(announcements, tick);
  }
  EXPECT_EQ(m.machine->productStack.size(), 2u);
  EXPECT_EQ(InputCount(*m.machine, 0), 2u) << "nothing consumed while the output is full";
  // Three announcements leave one entry, so a target that is already waiting is not listed a
  // second time.
  ASSERT_EQ(manager->AITargets.size(), 1u);
  EXPECT_TRUE(manager->AITargets[0].SameTarget(m.machine->aiTargetInfo));
  // A product taken: production resumes.
  test::Carrier player = AddPlayer(kAtOutput, 5);
  Frames(5);
  EXPECT_EQ(player.carry->carryCount, 2);
  // The player has emptied the output, and two recipes are still on the inputs. One attempt
  // therefore gives exactly one product.
  m.machine->Produce();
  EXPECT_EQ(m.machine->productStack.size(), 1u);
}

// The expected capacity is the base of 5 plus level times increase: level 2 with increase 2 gives
// 5 + 4 = 9, and with increase 3 it gives 5 + 6 = 11.
struct CapacityCase {
  int level;
  int increase;
  int expected;
};
class MixedMachine_Capacity : public MixedMachine_InAShop,
                              public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(MixedMachine_Capacity, EveryInputAndTheOutputHoldTheCapacityOfTheLevel) {
  const CapacityCase c = GetParam();
  Mixer m =
      AddMixer(kMixerAt, kOutputAt, {ItemType::Bread, ItemType::IceCream}, 5, c.increase, c.level);
  EXPECT_EQ(m.machine->maxRawNum, c.expected);
  EXPECT_EQ(m.machine->maxProductNum, c.expected);
  // The player fills the bread input up to the capacity and keeps the rest.
  test::Carrier player = AddPlayer(kAtInputs, 40);
  for (int i = 0; i < c.expected + 2; ++i) Load(player, {ItemType::Bread});
  Seconds(0.5f);
  EXPECT_EQ(static_cast<int>(InputCount(*m.machine, 0)), c.expected);
  EXPECT_EQ(player.carry->carryCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, MixedMachine_Capacity,
                         ::testing::Values(CapacityCase{0, 2, 5}, CapacityCase{2, 2, 9},
                                           CapacityCase{2, 3, 11}));

// ---- Taking raw goods in ------------------------------------------------------------------

TEST_F(MixedMachine_InAShop, ACarriersGoodsEnterByInputOrderOnePerPhysicsStep) {
  Mixer m = BreadAndIceCream();
  // Loaded away from the machine, so that no good can enter before the step counting below is set
  // up.
  test::Carrier player = AddPlayer(kAway, 5);
  Load(player, {ItemType::Bread, ItemType::IceCream, ItemType::Bread});
  const std::vector<GameObject*> pile{player.carry->carryList[0].Get(),
                                      player.carry->carryList[1].Get(),
                                      player.carry->carryList[2].Get()};
  MoveTo(player, kAtInputs);
  PhysicsWorld& physics = scene.System<PhysicsWorld>();
  // The physics step in which each good of the pile (bottom first) reached an input.
  std::vector<std::uint64_t> enteredAt(3, 0);
  for (int frame = 0; frame < 30; ++frame) {
    scene.Tick(kFrame);  // at most one physics step per frame
    for (std::size_t i = 0; i < pile.size(); ++i) {
      // The parent tells where a good is: it becomes a child of the input's creatPos when it is
      // placed there.
      const Transform* parent = pile[i]->transform().parent();
      const bool onInput = parent == &m.machine->rawsInfos[0].creatPos->transform() ||
                           parent == &m.machine->rawsInfos[1].creatPos->transform();
      if (onInput && enteredAt[i] == 0) {
        enteredAt[i] = physics.stepCount();
        // The carrier's pile is laid out again after each good leaves.
        for (std::size_t k = 0; k < player.carry->carryList.size(); ++k) {
          const float y = player.carry->carryList[k]->transform().position().y -
                          player.carry->hand->transform().position().y;
          EXPECT_NEAR(y, 0.45f * static_cast<float>(k), 1e-4f);
        }
      }
    }
  }
  // The product is zero as soon as one of the three steps is still zero, so a single check covers
  // all goods.
  ASSERT_GT(enteredAt[0] * enteredAt[1] * enteredAt[2], 0u) << "every good went in";
  // The pile is bread, ice cream, bread from the bottom. If the top bread enters in step n, the
  // bottom bread follows in n + 1 and the ice cream in n + 2: the first input is served until no
  // bread is left, taking the highest match each time.
  EXPECT_EQ(enteredAt[0], enteredAt[2] + 1) << "the top bread first, then the bottom bread";
  EXPECT_EQ(enteredAt[1], enteredAt[0] + 1) << "then the ice cream, since bread comes first";
  EXPECT_EQ(player.carry->carryCount, 0);
  // Placed: a child of the input's base, one spacing per good below it, collider off.
  const RawsInfo& breads = m.machine->rawsInfos[0];
  ASSERT_EQ(breads.itemStack.size(), 2u);
  // Moving from the top of one pile to another turns the order round, so the carrier's top bread
  // is now the lowest on the input.
  EXPECT_EQ(breads.itemStack[0].Get(), pile[2]);
  for (std::size_t i = 0; i < breads.itemStack.size(); ++i) {
    const Transform& t = breads.itemStack[i]->transform();
    EXPECT_NEAR(t.position().y - breads.creatPos->transform().position().y,
                0.45f * static_cast<float>(i), 1e-4f);
  }
}

TEST_F(MixedMachine_InAShop, AGoodStillJumpingOntoTheCarrierLandsOnTheInputAndStaysThere) {
  Mixer m = BreadAndIceCream();
  // With one bread already in place, the arriving one has to land at index 1, which is 0.45 above
  // the base.
  PutRaw(*m.machine, 0, ItemType::Bread);
  test::Carrier player = AddPlayer(kAtInputs, 5);
  GameObject* bread = Good(ItemType::Bread, {3.0f, 0.0f, 3.0f});
  bread->AddComponent<Collider>()->size = glm::vec3(0.3f);
  player.carry->Carry(ItemType::Bread, bread, false);  // a 0.5 s jump begins
  // Longer than the 0.5 second jump. If the jump still had hold of the bread after the handover,
  // it would have pulled it away by now.
  Seconds(0.6f);
  ASSERT_EQ(InputCount(*m.machine, 0), 2u);
  const Transform& base = m.machine->rawsInfos[0].creatPos->transform();
  EXPECT_LT(glm::length(bread->transform().position() - (base.position() + glm::vec3(0, 0.45f, 0))),
            1e-4f)
      << "the flight onto the carrier's pile does not carry it off the input";
  EXPECT_FALSE(bread->GetComponent<Collider>()->enabled());
}

TEST_F(MixedMachine_InAShop, GoodsOfNoInputKindOrForFullInputsStayWithTheCarrier) {
  Mixer m = BreadAndIceCream(/*maxCount=*/1);
  PutRaw(*m.machine, 0, ItemType::Bread);  // the bread input is full
  test::Carrier player = AddPlayer(kAtInputs, 5);
  // One good of each refused sort: pudding fits neither input, and the bread's input is full. The
  // ice cream input has room but must not take either.
  Load(player, {ItemType::Pudding, ItemType::Bread});
  Seconds(0.3f);
  EXPECT_EQ(player.carry->carryCount, 2);
  EXPECT_EQ(InputCount(*m.machine, 0), 1u);
  EXPECT_EQ(InputCount(*m.machine, 1), 0u);
}

TEST_F(MixedMachine_InAShop, EveryWorkerEmptiedAtTheInputsIsReleased) {
  AddFloor();
  AddStaffManager();
  Mixer m = BreadAndIceCream();
  GameObject* oven = AddTarget("OvenTarget", {6.0f, 0.0f, 6.0f}, ItemType::Bread, {m.inputTarget});
  const AITargetInfo& ovenTarget = InfoOf(oven);
  StaffController* first = AddWorker("First", kAtInputs);
  StaffController* second = AddWorker("Second", kAtInputs + glm::vec3(-0.8f, 0, 0));
  Frames(1);
  // Puts both workers by hand into the state of a delivery under way: goods in hand, busy, and
  // holding the oven's target.
  for (StaffController* w : {first, second}) {
    Load(test::Carrier{&w->gameObject(), w->carryItemCtrl.Get(), nullptr}, {ItemType::Bread});
    w->isBusy = true;
    w->staffTargetInfo = ovenTarget;
  }
  manager->AITargets.push_back(ovenTarget);  // announced again meanwhile
  // The map keeps one worker per target, so only the first is entered although both serve the same
  // one. The second must be released all the same.
  manager->staffsOnWork[ovenTarget.aiTarget] = first;
  Frames(3);
  // Both stand at the inputs with bread already, but canCarry is still false, so standing in the
  // right place is not enough to be served.
  EXPECT_EQ(InputCount(*m.machine, 0), 0u) << "a worker still walking is not served";
  first->canCarry = true;
  second->canCarry = true;
  Frames(3);
  EXPECT_EQ(InputCount(*m.machine, 0), 2u);
  for (StaffController* freed : {first, second}) {
    EXPECT_FALSE(freed->isBusy) << freed->gameObject().name() << " emptied but still busy";
    EXPECT_EQ(freed->staffTargetInfo.type, ItemType::Nothing) << "back on its start target";
    EXPECT_TRUE(freed->canCarry) << "it stays where it stands";
  }
  EXPECT_TRUE(manager->AITargets.empty()) << "the pending target was withdrawn";
  EXPECT_TRUE(manager->staffsOnWork.empty());
}

// ---- The output side ----------------------------------------------------------------------

TEST_F(MixedMachine_InAShop, TheOutputHandsTheTopProductOverAtOnceUntilTheCarrierIsFull) {
  Mixer m = BreadAndIceCream();
  // Fills the output without raw goods. The last product made lies on top and is at the back of
  // the stack.
  for (int i = 0; i < 3; ++i) m.machine->ProductItem();
  GameObject* top = m.machine->productStack.back().Get();
  test::Carrier player = AddPlayer(kAtOutput, 2);
  // Stops at the first frame in which the player holds something. Finding exactly one good then
  // shows that a single step did not hand over more.
  ASSERT_GT(TickUntil([&] { return player.carry->carryCount > 0; }, 0.5f), 0.0f);
  ASSERT_EQ(player.carry->carryCount, 1) << "one product per physics step";
  EXPECT_EQ(player.carry->carryList[0].Get(), top);
  EXPECT_EQ(top->transform().parent(), &player.carry->hand->transform());
  EXPECT_NEAR(top->transform().localPosition().y, 0.0f, 1e-5f) << "placed at once, no jump";
  Frames(5);
  EXPECT_EQ(player.carry->carryCount, 2);
  // Three products less the two the player has room for.
  EXPECT_EQ(m.machine->productStack.size(), 1u) << "a full carrier gets no more";
}

TEST_F(MixedMachine_InAShop, AWorkerFilledAtTheOutputIsSentOnToADeliveryPlace) {
  AddFloor();
  AddStaffManager();
  GameObject* shelf = AddPlace("CakeShelf", {6.0f, 0.0f, -6.0f});
  Mixer m = BreadAndIceCream(5, 0, {shelf});
  for (int i = 0; i < 3; ++i) m.machine->ProductItem();
  StaffController* worker =
      AddWorker("Worker", kAtOutput + glm::vec3(0.5f, 0, -0.5f), {.capacity = 2});
  Frames(1);
  // Sets the state of a worker that has arrived to collect: busy, holding this machine's target
  // and allowed to take goods.
  worker->isBusy = true;
  worker->staffTargetInfo = m.machine->aiTargetInfo;
  worker->canCarry = true;
  Frames(4);
  EXPECT_EQ(worker->carryItemCtrl->carryCount, 2);
  // Once its hands are full the worker counts as walking again. Until it arrives somewhere,
  // triggers it passes do not serve it.
  EXPECT_FALSE(worker->canCarry);
  // The destination is compared with some tolerance and not for equality, since it only has to lie
  // at the shelf.
  EXPECT_LT(FlatDistance(worker->meshAgent->destination(), shelf->transform().position()), 0.5f);
  EXPECT_EQ(m.machine->productStack.size(), 1u);
}

// ---- The Escape key -----------------------------------------------------------------------

TEST_F(MixedMachine_InAShop, ReleasingEscapeWithACompleteRecipeMakesOneProductAtOnce) {
  Mixer m = BreadAndIceCream();
  PutRaw(*m.machine, 0, ItemType::Bread);
  PutRaw(*m.machine, 1, ItemType::IceCream);
  PutRaw(*m.machine, 0, ItemType::Bread);
  // Press and release are fed with a frame between them, so the machine sees them as separate
  // events. The helper's 100 second interval rules out the regular tick as the source of a
  // product.
  Input::Feed::KeyDown(Key::Escape);
  Frames(1);
  EXPECT_TRUE(m.machine->productStack.empty()) << "pressing is not enough";
  Input::Feed::KeyUp(Key::Escape);
  Frames(1);
  EXPECT_EQ(m.machine->productStack.size(), 1u);
  Input::Feed::KeyDown(Key::Escape);
  Frames(1);
  Input::Feed::KeyUp(Key::Escape);
  Frames(1);
  EXPECT_EQ(m.machine->productStack.size(), 1u) << "no ice cream left: nothing";
  // Two breads were put in and one was used. The second release found no ice cream and had to
  // leave the remaining bread alone.
  EXPECT_EQ(InputCount(*m.machine, 0), 1u);
}

}  // namespace
}  // namespace sweetshop
