// The sales cabinet: stocking by the player and by staff (and the release of a worker),
// hand-out to customers at one good per shared cool-down, the end of a customer's visit, and
// the registration of its stand positions 0.1 s after it starts.

#include "shop/SalesCabinets.h"

#include "ShopTestScene.h"
#include "staff/AITargetTransform.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace sweetshop {
namespace {

constexpr float kStep = 0.02f;  // one frame = one physics step
constexpr glm::vec3 kCabinetAt{0.0f, 0.0f, 0.0f};
// Inside the trigger volume that AddCabinet gives a cabinet at the origin: that volume spans x -2
// to 2 and z -2.7 to 0.7, and this point has x 0 and z -1.5.
constexpr glm::vec3 kInFront{0.0f, 0.0f, -1.5f};
// Outside the volume but still on the 30 m floor, which ends at 15 on both axes. Carriers are
// loaded here so that the cabinet takes nothing before the test moves them to kInFront.
constexpr glm::vec3 kAway{10.0f, 0.0f, -10.0f};

// Base of the fixtures below: a shop with a floor, plus helpers that load carriers and count goods
// by looking at the slots and the carry list themselves.
class SalesCabinets_InAShop : public test::ShopFloor {
 protected:
  SalesCabinets_InAShop() { AddFloor(); }

  // Good() adds no collider. The stocking test needs one, because it checks that a good's collider
  // is off once the good sits on a slot.
  GameObject* GoodWithCollider(ItemType type) {
    GameObject* good = Good(type);
    good->AddComponent<Collider>()->size = glm::vec3(0.3f);
    return good;
  }
  // Hands the goods over one by one, each as a stack of its own. A failed ASSERT_TRUE ends only
  // this helper, not the calling test, so the test runs on with fewer goods and further checks may
  // fail after it.
  void Give(CarryItemCtrl& carrier, std::initializer_list<ItemType> kinds) {
    for (ItemType kind : kinds) {
      GoodsStack stack{Ref<GameObject>(GoodWithCollider(kind))};
      ASSERT_TRUE(carrier.Carry(kind, stack, false));
    }
  }
  // Counts slots that have a child, without looking at currentNum. Tests compare the two numbers,
  // so a count that drifts away from the goods really on the shelf is noticed.
  static int TakenSlots(const SalesCabinets& cabinet) {
    return static_cast<int>(
        std::count_if(cabinet.foodPos.begin(), cabinet.foodPos.end(),
                      [](const Ref<GameObject>& s) { return s->transform().childCount() > 0; }));
  }
  // Entries of carryList that no longer refer to an object are skipped, so the result can be lower
  // than the length of the list.
  static int Kinds(const CarryItemCtrl& carrier, ItemType kind) {
    int n = 0;
    for (const Ref<GameObject>& good : carrier.carryList)
      if (good && good->GetComponent<ItemTypes>()->itemType == kind) ++n;
    return n;
  }
};

// ---- Stocking by the player -------------------------------------------------------------

struct StockCase {
  const char* what;
  // Slots built on the cabinet, its capacity, and the goods already on it before the player comes.
  // Capacity and slots are set apart from each other so that either one can be the limit.
  int slots, maxNum, already;
  std::vector<ItemType> carried;
  // The smallest of the breads carried, maxNum - already, and slots - already. With 5 breads, 4
  // slots, maxNum 9 and 1 good there, that is min(5, 8, 3) = 3.
  int placed;  // goods that move onto the cabinet
};
// GoogleTest finds this by argument-dependent lookup and prints the case's text in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const StockCase& c, std::ostream* os) {
  *os << c.what;
}

class SalesCabinets_PlayerStocking : public SalesCabinets_InAShop,
                                     public ::testing::WithParamInterface<StockCase> {};

// Loads the player outside the volume, puts it in front of the cabinet and checks one step at a
// time while goods should move. A longer run afterwards shows that nothing more moves once the
// expected number is reached.
TEST_P(SalesCabinets_PlayerStocking,
       OneGoodOfTheCabinetsKindMovesPerPhysicsStepOntoTheFirstFreeSlot) {
  const StockCase& c = GetParam();
  SalesCabinets* cabinet = AddCabinet("Bread", kCabinetAt, ItemType::Bread, Shelfs::CroassantShelf,
                                      c.slots, 3, c.maxNum);
  // Stock fills the first free slots in order, so the first slot left for the player's goods has
  // the index c.already.
  Stock(*cabinet, c.already);
  GameObject* player = AddPlayer(kAway, 20);
  auto* carrier = player->GetComponent<CarryItemCtrl>();
  for (ItemType kind : c.carried) Give(*carrier, {kind});
  test::TickSeconds(scene, 0.1f, kStep);  // the goods are still in flight when handed on
  // Set directly rather than walked, so the player is inside the volume from the next tick on and
  // the steps can be counted from there.
  player->transform().SetPosition(kInFront);

  // Taken before the first good moves; the checks after the loop subtract the placed goods from
  // it.
  const int breads = Kinds(*carrier, ItemType::Bread);
  for (int step = 1; step <= c.placed; ++step) {
    scene.Tick(kStep);
    EXPECT_EQ(cabinet->currentNum, c.already + step) << c.what << ": one good per step";
    // The slot that this step should have filled. With 2 goods there before, step 1 looks at index
    // 2, the third slot.
    GameObject* slot = cabinet->foodPos[static_cast<std::size_t>(c.already + step - 1)].Get();
    // An assertion rather than an expectation, because GetChild(0) below needs a child to be
    // there.
    ASSERT_EQ(slot->transform().childCount(), 1u) << c.what << ": slots fill in order";
    GameObject& good = slot->transform().GetChild(0)->gameObject();
    EXPECT_EQ(good.GetComponent<ItemTypes>()->itemType, ItemType::Bread);
    EXPECT_FALSE(good.GetComponent<Collider>()->enabled());
  }
  // Thirty more steps. They give the jumps time to end before positions are compared, and give a
  // cabinet that ignores its limits time to take too much.
  test::TickSeconds(scene, 0.6f, kStep);
  EXPECT_EQ(cabinet->currentNum, c.already + c.placed) << c.what;
  EXPECT_EQ(TakenSlots(*cabinet), c.already + c.placed) << c.what;
  EXPECT_EQ(Kinds(*carrier, ItemType::Bread), breads - c.placed) << c.what;
  // Goods of another kind must stay with the player. In the mixed pile 3 are carried and 2 placed,
  // so 1 is left, the ice cream.
  EXPECT_EQ(carrier->GetListCount(), static_cast<int>(c.carried.size()) - c.placed) << c.what;
  for (const Ref<GameObject>& slot : cabinet->foodPos) {
    if (slot->transform().childCount() == 0) continue;
    const Transform& good = *slot->transform().GetChild(0);
    // Loading started a jump toward the player's hand. If that jump were still moving the good
    // after the hand-over, it would end up away from its slot.
    EXPECT_LT(glm::distance(good.position(), slot->transform().position()), 1e-4f)
        << c.what << ": a good handed over mid-jump stays on its slot";
  }
}

// Between them the cases let each limit decide: the breads carried, maxNum, the number of slots,
// and the kind of the goods. Test names are built from the index because GoogleTest allows no
// spaces or commas in them, which the descriptions have.
INSTANTIATE_TEST_SUITE_P(
    SalesCabinets, SalesCabinets_PlayerStocking,
    ::testing::Values(
        StockCase{"three breads, an empty cabinet",
                  12,
                  9,
                  0,
                  {ItemType::Bread, ItemType::Bread, ItemType::Bread},
                  3},
        StockCase{"a full cabinet", 12, 9, 9, {ItemType::Bread, ItemType::Bread}, 0},
        StockCase{"only ice cream at a bread cabinet",
                  12,
                  9,
                  0,
                  {ItemType::IceCream, ItemType::IceCream},
                  0},
        StockCase{"only the bread of a mixed pile",
                  12,
                  9,
                  0,
                  {ItemType::Bread, ItemType::IceCream, ItemType::Bread},
                  2},
        StockCase{
            "stops at maxNum", 12, 4, 2, {ItemType::Bread, ItemType::Bread, ItemType::Bread}, 2},
        StockCase{
            "stops when the slots run out",
            4,
            9,
            1,
            {ItemType::Bread, ItemType::Bread, ItemType::Bread, ItemType::Bread, ItemType::Bread},
            3}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

// ---- Stocking by staff ------------------------------------------------------------------

class SalesCabinets_WorkerStocking : public SalesCabinets_InAShop {
 protected:
  // The machine stands at (8, 0, 8), far outside the cabinet's volume. It is only the target that
  // a worker has come from, and machineTarget is the entry that tests put into the staff manager's
  // list.
  SalesCabinets_WorkerStocking() {
    staff = scene.CreateObject("StaffManager")->AddComponent<StaffManager>();
    GameObject* machine = Marker("Machine1", {8.0f, 0.0f, 8.0f});
    machineTarget.aiTarget = machine;
    machineTarget.type = ItemType::Bread;
  }
  // Builds a worker that looks as if it had just fetched goods from the machine: busy, allowed to
  // hand over and still holding the machine as its target. It stands at kAway until the test moves
  // it.
  StaffController* AddWorker(const char* name, int breads) {
    // Created inactive so that the collider, the carrier and the controller are all present when
    // the object is activated.
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->SetTag("Worker");
    object->transform().SetPosition(kAway);
    auto* body = object->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->radius = 0.3f;
    body->center = {0.0f, 1.0f, 0.0f};
    AddCarrier(*object, 5);
    auto* worker = object->AddComponent<StaffController>();
    object->SetActive(true);
    // The controller's carryItemCtrl is not set here but is used on the next line, so the worker
    // needs this tick to find it. The state below is also set after the tick, so start-up cannot
    // overwrite it.
    scene.Tick(kStep);
    for (int i = 0; i < breads; ++i) Give(*worker->carryItemCtrl, {ItemType::Bread});
    worker->isBusy = true;
    worker->canCarry = true;
    worker->staffTargetInfo = machineTarget;
    return worker;
  }
  // Whether the staff manager still lists the machine as a target waiting for a worker.
  bool Pending() const {
    return std::any_of(staff->AITargets.begin(), staff->AITargets.end(),
                       [&](const AITargetInfo& t) { return t.SameTarget(machineTarget); });
  }

  StaffManager* staff = nullptr;
  AITargetInfo machineTarget;
};

// Follows two workers through the same cabinet. The first stays in the volume after its release,
// so the second must be released on its own account and not because somebody left.
TEST_F(SalesCabinets_WorkerStocking,
       EveryWorkerThatHandsOverItsLastGoodIsReleasedEvenWithAnotherStillThere) {
  SalesCabinets* cabinet =
      AddCabinet("Bread", kCabinetAt, ItemType::Bread, Shelfs::CroassantShelf, 12, 3);
  // Two goods, so that one step leaves the worker busy with one good and the next step empties it.
  // That separates handing over a good from handing over the last one.
  StaffController* first = AddWorker("Worker1", 2);
  StaffController* second = AddWorker("Worker2", 1);
  staff->AITargets.push_back(machineTarget);  // the machine has announced itself again

  // The position alone must not be enough: with canCarry off, five steps inside the volume move
  // nothing.
  first->canCarry = false;
  first->transform().SetPosition(kInFront);
  test::TickSeconds(scene, 0.1f, kStep);
  EXPECT_EQ(cabinet->currentNum, 0) << "a worker still walking gives nothing";

  first->canCarry = true;
  scene.Tick(kStep);
  EXPECT_EQ(cabinet->currentNum, 1);
  EXPECT_TRUE(first->isBusy) << "one good left";
  scene.Tick(kStep);
  EXPECT_EQ(cabinet->currentNum, 2);
  EXPECT_FALSE(first->isBusy);
  EXPECT_EQ(first->staffTargetInfo.type, ItemType::Nothing) << "back to its start target";
  EXPECT_FALSE(Pending()) << "its target is done";
  EXPECT_TRUE(cabinet->staffIsLeave);
  EXPECT_TRUE(first->canCarry) << "it keeps standing there";

  // Announced again, since the first release removed the entry. Without this the last Pending()
  // check would hold whatever the second release did.
  staff->AITargets.push_back(machineTarget);
  // One metre to the side, so the two capsules of radius 0.3 do not overlap, yet still inside the
  // volume, which reaches to x = 2.
  second->transform().SetPosition(kInFront + glm::vec3(1.0f, 0.0f, 0.0f));
  test::TickSeconds(scene, 0.1f, kStep);
  EXPECT_EQ(cabinet->currentNum, 3) << "the second worker stocks";
  EXPECT_FALSE(second->isBusy)
      << "a worker emptied here is released although the first one has not left";
  EXPECT_EQ(second->staffTargetInfo.type, ItemType::Nothing);
  EXPECT_FALSE(Pending());
}

// Capacity is the limit here, not space: 2 goods fill a maxNum of 2 while 10 of the 12 slots are
// free. The worker must keep both its good and its busy state, as it has not finished its job.
TEST_F(SalesCabinets_WorkerStocking, AFullCabinetIgnoresWorkers) {
  SalesCabinets* cabinet =
      AddCabinet("Bread", kCabinetAt, ItemType::Bread, Shelfs::CroassantShelf, 12, 3, 2);
  Stock(*cabinet, 2);
  StaffController* worker = AddWorker("Worker1", 1);
  worker->transform().SetPosition(kInFront);
  test::TickSeconds(scene, 0.2f, kStep);
  EXPECT_EQ(worker->carryItemCtrl->GetListCount(), 1);
  EXPECT_TRUE(worker->isBusy);
}

// ---- Hand-out to customers --------------------------------------------------------------

class SalesCabinets_HandOut : public SalesCabinets_InAShop {
 protected:
  // The manager is created before the cabinet, so it is there when the cabinet registers. The 0.2
  // s at the end let that registration, due 0.1 s after the start, go by before Waiting takes
  // stands out of the manager.
  SalesCabinets_HandOut() {
    manager = AddCustomerManager(20);
    customerTemplate = CustomerTemplate();
    cabinet = AddCabinet("Bread", kCabinetAt, ItemType::Bread, Shelfs::CroassantShelf, 12, 3);
    Seconds(0.2f);
  }
  // A customer standing at stand position `stand`, arrived, wanting `want` goods.
  CustomerController* Waiting(int stand, int want) {
    // Stands lie 1.5 m in front of the cabinet, inside its volume, so the customer is within reach
    // as soon as it is spawned.
    const Ref<GameObject> marker = cabinet->customerList[static_cast<std::size_t>(stand)];
    CustomerController* customer = SpawnCustomer(*customerTemplate, marker->transform().position());
    customer->target = marker;
    customer->lastShelfsType = Shelfs::CroassantShelf;
    customer->transform().SetParent(&marker->transform(), true);
    // Tells the manager that this stand is taken, since the customer was placed by hand and the
    // manager did not assign it.
    manager->RemoveCustomerTarget(Shelfs::CroassantShelf, marker);
    customer->leftNeedNum = want;
    // This marks the customer as arrived. The test that switches it off again gets no goods handed
    // out.
    customer->canCarry = true;
    return customer;
  }

  CustomerManager* manager = nullptr;
  GameObject* customerTemplate = nullptr;
  SalesCabinets* cabinet = nullptr;
};

// Two customers want 20 goods together and only 9 are there, so the cabinet empties while both
// still wait. The hand-out times then show whether the cool-down belongs to the cabinet; one per
// customer would give goods twice as fast.
TEST_F(SalesCabinets_HandOut, CustomersAtOneCabinetShareOneGoodPerCoolDown) {
  Stock(*cabinet, 9);
  CustomerController* a = Waiting(0, 10);
  CustomerController* b = Waiting(2, 10);
  std::vector<double> handOuts;
  // Stock before the current frame. The callback compares it with the stock after the tick, so a
  // drop of one is one hand-out and a larger drop means two in the same frame.
  int last = cabinet->currentNum;
  // TickUntil runs the callback before it tests the end condition, so the hand-out that empties
  // the cabinet is recorded too.
  TickUntil([&] { return cabinet->currentNum == 0; }, 3.0f, kFrame,
            [&] {
              EXPECT_GE(last - cabinet->currentNum, 0);
              EXPECT_LE(last - cabinet->currentNum, 1) << "never two in one frame";
              if (cabinet->currentNum < last) handOuts.push_back(scene.clock().time);
              last = cabinet->currentNum;
            });
  ASSERT_EQ(handOuts.size(), 9u);
  // Nine hand-outs have eight gaps between them. The small tolerance absorbs rounding in the
  // clock.
  for (std::size_t i = 1; i < handOuts.size(); ++i)
    EXPECT_GE(handOuts[i] - handOuts[i - 1], SalesCabinets::kCoolDown - 1e-4) << "hand-out " << i;
  // The upper limit: the eight gaps together must stay below 0.8 s, so no long pause can hide
  // behind the check on the minimum.
  EXPECT_LT(handOuts.back() - handOuts.front(), 8 * 0.1)
      << "no slower than the cool-down and a frame";
  // Only the sums are checked, as the test does not fix how the 9 goods are split between the two
  // customers.
  EXPECT_EQ(a->carryItem->carryCount + b->carryItem->carryCount, 9);
  EXPECT_EQ(a->leftNeedNum + b->leftNeedNum, 20 - 9);
  EXPECT_EQ(TakenSlots(*cabinet), 0);
}

// Getting the last good and finishing are two separate steps, at least one cool-down apart. The
// test notes the time of each and compares them.
TEST_F(SalesCabinets_HandOut, ACustomerWhoseWishIsMetFinishesOnItsNextTryAfterTheCoolDown) {
  Stock(*cabinet, 5);
  CustomerController* customer = Waiting(1, 2);
  // Kept in a copy, because the customer's own target is empty once it has finished.
  const Ref<GameObject> stand = customer->target;
  double metAt = -1.0, finishedAt = -1.0;
  TickUntil([&] { return customer->isFinish; }, 2.0f, kFrame,
            [&] {
              // The check for a negative metAt makes this run once, in the first frame where
              // nothing more is wanted.
              if (metAt < 0.0 && customer->leftNeedNum == 0) {
                metAt = scene.clock().time;
                EXPECT_FALSE(customer->isFinish) << "not in the step that gave the last good";
              }
              if (customer->isFinish) finishedAt = scene.clock().time;
            });
  ASSERT_GT(metAt, 0.0);
  ASSERT_GT(finishedAt, 0.0);
  EXPECT_GE(finishedAt - metAt, SalesCabinets::kCoolDown - 1e-4);
  // Five goods less the two wanted. The try that finishes the visit must not take a third.
  EXPECT_EQ(cabinet->currentNum, 3);
  EXPECT_EQ(customer->carryItem->carryCount, 2);
  EXPECT_FALSE(customer->canCarry);
  EXPECT_FALSE(customer->target) << "its stand position is given back";
  EXPECT_NE(std::find(cabinet->customerList.begin(), cabinet->customerList.end(), stand),
            cabinet->customerList.end());
}

// Covers both sides of an empty shelf: wanting 0 goods, a customer can finish without stock, while
// one wanting 3 stays until goods arrive and then finishes as well.
TEST_F(SalesCabinets_HandOut, AnEmptyCabinetStillLetsASatisfiedCustomerGoButMakesAWishfulOneWait) {
  CustomerController* satisfied = Waiting(0, 0);
  CustomerController* wishful = Waiting(2, 3);
  Seconds(1.0f);
  EXPECT_TRUE(satisfied->isFinish);
  EXPECT_FALSE(wishful->isFinish);
  EXPECT_TRUE(wishful->canCarry) << "it waits for the cabinet to be stocked";
  Stock(*cabinet, 3);
  Seconds(0.5f);
  EXPECT_EQ(wishful->carryItem->carryCount, 3);
  EXPECT_TRUE(wishful->isFinish);
}

// The customer still wants a good but its carrier holds its one cake and is full. A refused
// hand-over must leave the slot, the cabinet's count and the customer's wish all unchanged.
TEST_F(SalesCabinets_HandOut, AGoodThatAFullCustomerCannotTakeStaysOnTheCabinetAndCounted) {
  Stock(*cabinet, 2);
  CustomerController* full = Waiting(0, 1);
  // Lowered before the cake is loaded, so a single good makes the carrier full.
  full->carryItem->MaxCount = 1;
  Load(*full->carryItem, {ItemType::Cake});
  Seconds(0.5f);
  EXPECT_EQ(cabinet->currentNum, 2);
  EXPECT_EQ(TakenSlots(*cabinet), 2);
  EXPECT_EQ(full->leftNeedNum, 1);
  EXPECT_EQ(full->carryItem->carryCount, 1);
}

TEST_F(SalesCabinets_HandOut, ACustomerThatHasNotArrivedGetsNothing) {
  Stock(*cabinet, 2);
  CustomerController* walking = Waiting(0, 2);
  // Overrides what Waiting has set; otherwise the customer meets every condition for getting
  // goods.
  walking->canCarry = false;
  Seconds(0.5f);
  EXPECT_EQ(cabinet->currentNum, 2);
  EXPECT_EQ(walking->carryItem->carryCount, 0);
}

// Being in the volume with canCarry on is not enough to get goods. Each case puts such a customer
// in front of the bread cabinet without a claim to one of its stands.
TEST_F(SalesCabinets_HandOut, OnlyACustomerShoppingAtOneOfItsStandsTakesGoods) {
  // Eight metres along x puts the second volume at x 6 to 10, clear of the first one at -2 to 2.
  SalesCabinets* other = AddCabinet("IceCream", kCabinetAt + glm::vec3(8.0f, 0.0f, 0.0f),
                                    ItemType::IceCream, Shelfs::IcecreamShelf, 12, 3);
  Seconds(0.2f);
  struct Case {
    const char* who;
    bool served;  // paid, on its way to a chair: no stand, its shopping finished
  };
  for (const Case& c : {Case{"a served customer on its way to a chair", true},
                        Case{"a customer shopping at another cabinet", false}}) {
    SCOPED_TRACE(c.who);
    if (cabinet->currentNum == 0) Stock(*cabinet, 2);
    // The middle one of three stands, at x 0 and z -1.5.
    const glm::vec3 inVolume = cabinet->customerList[1]->transform().position();
    CustomerController* passer = SpawnCustomer(*customerTemplate, inVolume);
    passer->canCarry = true;  // as it was left by its last arrival (in the queue)
    if (c.served) {
      passer->isFinish = true;
      passer->leftNeedNum = 0;
    } else {
      // The customer wants 2 goods and has a stand, but that stand belongs to the other cabinet.
      passer->target = other->customerList[0];
      passer->leftNeedNum = 2;
    }
    Seconds(0.5f);
    EXPECT_EQ(cabinet->currentNum, 2) << "the cabinet handed it goods for free";
    EXPECT_EQ(passer->carryItem->carryCount, 0);
    scene.Destroy(&passer->gameObject());
    // Lets a frame pass after the destruction before the next case spawns a customer at the same
    // spot.
    scene.Tick(kFrame);
  }
}

// ---- Capacity levels --------------------------------------------------------------------

TEST_F(SalesCabinets_InAShop, EveryCapacityLevelOfItsStationAddsNumIncreaseSlotsThatTakeGoods) {
  auto* node = scene.CreateObject("BreadShelf")->AddComponent<StageNode>();
  node->stageType = StageType::SalesCabinets1;
  node->currentCapacityLevel = 1;  // as loaded from the save file
  // Built inactive, because numIncrease and stageNode have to be set before the cabinet starts and
  // works out its capacity from the saved level.
  SalesCabinets* cabinet =
      AddCabinet("Bread", kCabinetAt, ItemType::Bread, Shelfs::CroassantShelf, 8, 3, 2, false);
  cabinet->numIncrease = 2;
  cabinet->stageNode = node;
  cabinet->gameObject().SetActive(true);
  EXPECT_EQ(cabinet->maxNum, 4) << "level 1 at creation: 2 + 2";

  GameObject* player = AddPlayer(kAway, 20);
  auto* carrier = player->GetComponent<CarryItemCtrl>();
  // More than the cabinet may take at either level: 4 go at level 1, 2 more after the upgrade, and
  // 2 stay with the player.
  for (int i = 0; i < 8; ++i) Give(*carrier, {ItemType::Bread});
  test::TickSeconds(scene, 0.1f, kStep);
  player->transform().SetPosition(kInFront);
  test::TickSeconds(scene, 0.3f, kStep);
  EXPECT_EQ(cabinet->currentNum, 4) << "full at its capacity";

  // Adds one more numIncrease, 4 + 2 = 6. The player has not moved, so the new room must be used
  // without anyone entering the volume again.
  node->CapticalLevelUp();  // the upgrade panel's step
  EXPECT_EQ(cabinet->maxNum, 6);
  test::TickSeconds(scene, 0.3f, kStep);
  EXPECT_EQ(cabinet->currentNum, 6) << "the new slots are stocked at once";
  EXPECT_EQ(TakenSlots(*cabinet), 6);
  EXPECT_EQ(carrier->GetListCount(), 2);
}

// Capacity grows from 3 to 4 while there are 3 slots. The capacity is not cut down to the slots;
// the mismatch is reported as a warning.
TEST_F(SalesCabinets_InAShop, ACapacityLevelBeyondTheSlotsIsLogged) {
  auto* node = scene.CreateObject("BreadShelf")->AddComponent<StageNode>();
  SalesCabinets* cabinet =
      AddCabinet("Bread", kCabinetAt, ItemType::Bread, Shelfs::CroassantShelf, 3, 3, 3, false);
  cabinet->numIncrease = 1;
  cabinet->stageNode = node;
  cabinet->gameObject().SetActive(true);
  node->CapticalLevelUp();
  EXPECT_EQ(cabinet->maxNum, 4);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "holds 4 goods at capacity level 1 but has 3 slots"));
}

// ---- Start ------------------------------------------------------------------------------

TEST_F(SalesCabinets_InAShop, RegistersItsStandPositionsATenthOfASecondAfterItStarts) {
  CustomerManager* manager = AddCustomerManager();
  GameObject* target = Marker("BreadTarget", {0.0f, 0.0f, -2.0f});
  // Switched off while the component is added and its type is set, so activation sees the finished
  // entry.
  target->SetActive(false);
  target->AddComponent<AITargetTransform>()->aITargetTransformInfo.type = ItemType::Nothing;
  target->SetActive(true);
  SalesCabinets* cabinet =
      AddCabinet("Bread", kCabinetAt, ItemType::Bread, Shelfs::CroassantShelf, 4, 3, 9, false);
  // Set before activation; the check after the first tick expects the cabinet to have taken its
  // aiTarget from here.
  cabinet->targetInfo = target;
  cabinet->gameObject().SetActive(true);
  scene.Tick(kStep);  // start
  EXPECT_EQ(cabinet->aITargetInfo.aiTarget, Ref<GameObject>(target));
  // About three steps, which ends before the 0.1 s are over; the second run of the same length
  // passes that mark.
  test::TickSeconds(scene, 0.06f, kStep);
  EXPECT_TRUE(manager->shelfsList.empty());
  test::TickSeconds(scene, 0.06f, kStep);
  EXPECT_EQ(manager->shelfsList, std::vector<Shelfs>{Shelfs::CroassantShelf});
  // The manager started with a maximum of 0 customers, so the 3 come from the cabinet's three
  // stands.
  EXPECT_EQ(manager->maxCustomerNum, 3);
}

// The cabinet is destroyed after one step, while its registration is still pending. The wait then
// runs well past 0.1 s to show that the delayed call neither registers anything nor logs an error.
TEST_F(SalesCabinets_InAShop, ACabinetGoneBeforeItsRegistrationRegistersNothing) {
  CustomerManager* manager = AddCustomerManager();
  SalesCabinets* cabinet =
      AddCabinet("Bread", kCabinetAt, ItemType::Bread, Shelfs::CroassantShelf, 4, 3);
  scene.Tick(kStep);
  scene.Destroy(&cabinet->gameObject());
  test::TickSeconds(scene, 0.3f, kStep);
  EXPECT_TRUE(manager->shelfsList.empty());
  EXPECT_EQ(manager->maxCustomerNum, 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace sweetshop
