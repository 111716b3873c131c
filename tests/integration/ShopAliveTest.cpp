// The shop comes alive: a small shop built in code (a bread machine, a bread cabinet, a
// counter with three queue positions, a table of two seats, a trash box, one staff worker and
// the cleaner robot) where the only input is the player standing still in the selling area.
// Within five game minutes customers come, take bread, queue, pay, sit, eat and leave; the
// trash they leave is cleared by the robot; the worker keeps the cabinet stocked; both money
// piles grow; the number of live objects stays bounded and nothing is logged as an error.

#include "engine/physics/Rigidbody.h"
#include "game/GameComponents.h"
#include "goods/CreatMachine.h"
#include "goods/TrashBox.h"
#include "shop/ShopTestScene.h"
#include "staff/AITargetTransform.h"
#include "staff/CleanerController.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>

namespace sweetshop {
namespace {

// The shop is laid out on the floor plane at y 0, with machine, cabinet and counter in a row at z
// 8 and the table, trash box, charger and spawn point at negative z. Code that needs a height adds
// it as an offset to these points.
constexpr glm::vec3 kMachineAt{-8.0f, 0.0f, 8.0f};
constexpr glm::vec3 kCabinetAt{-2.0f, 0.0f, 8.0f};
constexpr glm::vec3 kCounterAt{5.0f, 0.0f, 8.0f};
constexpr glm::vec3 kTableAt{-2.0f, 0.0f, -3.0f};
constexpr glm::vec3 kTrashBoxAt{-8.0f, 0.0f, -8.0f};
constexpr glm::vec3 kChargerAt{8.0f, 0.0f, -8.0f};
constexpr glm::vec3 kSpawn{0.0f, 0.0f, -12.0f};
constexpr float kRunSeconds = 300.0f;
constexpr int kMaxLayer = 10;  // money notes drawn per pile: at most kMaxLayer x 8

class ShopAlive : public test::ShopFloor {
 protected:
  // The order matters: the trash box exists before the table that is given it, and the worker spot
  // before BuildMachine, which names it as the machine's next target.
  ShopAlive() {
    RegisterGameComponents();
    AddFloor();
    AddStageManager();
    staff = scene.CreateObject("StaffManager")->AddComponent<StaffManager>();
    customers = AddCustomerManager(/*carry=*/2, /*levelUpMax=*/4, /*levelUpIncrease=*/1);

    trashBox = AddBox("TrashBox", kTrashBoxAt + glm::vec3(0.0f, 0.5f, 0.0f), {1.2f, 1.0f, 1.2f},
                      NavigationRole::None, true);
    trashBox->SetTag("TrashBox");
    trashBox->AddComponent<TrashBox>()->transhBoxType = TranshBoxType::OnlyTrash;

    cabinet = AddCabinet("SalesCabinets1", kCabinetAt, ItemType::Bread, Shelfs::CroassantShelf, 12,
                         3, 9, false);
    auto* volume = cabinet->GetComponent<Collider>();
    // Relative to the cabinet this volume spans x -2.0 to 3.0 and z -2.7 to 0.7, so the worker
    // spot at (2.1, -0.9) lies inside it. Moving one means checking the other.
    volume->center = {0.5f, 1.0f, -1.0f};
    volume->size = {5.0f, 2.0f, 3.4f};
    workerSpot = Marker("CabinetWorkerSpot", kCabinetAt + glm::vec3(2.1f, 0.0f, -0.9f),
                        &cabinet->transform());
    cabinet->gameObject().SetActive(true);

    BuildMachine();
    counter = AddCounter(CustomerTemplate(), kCounterAt, 3, kSpawn);
    // Capping the layers here and on the table's pile is what makes the note allowance in the
    // test's object bounds hold.
    counter->moneyArea->maxLayer = kMaxLayer;
    table = AddTable(kTableAt, 2, trashBox);
    table->moneyArea->maxLayer = kMaxLayer;
    // Called once the table has been added, so that the list is brought up to date with it.
    StageManager::instance->UpdateTableList();
    worker = BuildWorker();
    robot = BuildRobot();
    // The player is placed 1.6 from the counter's centre and nothing in the test moves it or sends
    // it input.
    player = AddPlayer(kCounterAt + glm::vec3(0.0f, 0.0f, 1.6f));
  }

  // Builds the machine under an inactive root and switches it on last, so that its item, output
  // position, target and limits are set before it first runs.
  void BuildMachine() {
    GameObject* bread = GoodTemplate(ItemType::Bread);
    // The loaves get a solid collider and a rigid body, so they take part in physics as bodies and
    // not as mere triggers.
    bread->GetComponent<Collider>()->isTrigger = false;
    bread->AddComponent<Rigidbody>()->mass = 0.5f;
    GameObject* object = scene.CreateObject("Machine1", nullptr, false);
    object->transform().SetPosition(kMachineAt);
    AddBox("MachineBody", kMachineAt + glm::vec3(0.0f, 0.5f, 0.5f), {2.0f, 1.0f, 1.5f},
           NavigationRole::Obstacle, false, &object->transform());
    auto* volume = object->AddComponent<Collider>();
    volume->isTrigger = true;
    // The volume reaches from z -1.9 to 1.3 around the machine, which takes in the target placed
    // at z -1.3 below.
    volume->center = {0.0f, 1.0f, -0.3f};
    volume->size = {3.4f, 2.0f, 3.2f};
    GameObject* target = scene.CreateObject("Machine1Target", &object->transform(), false);
    target->transform().SetPosition(kMachineAt + glm::vec3(0.0f, 0.0f, -1.3f));
    auto* announced = target->AddComponent<AITargetTransform>();
    announced->aITargetTransformInfo.type = ItemType::Bread;
    // Links the two ends of the worker's route: bread announced at the machine has the spot beside
    // the cabinet as its next stop.
    announced->aITargetTransformInfo.nextTargetList.emplace_back(workerSpot);
    target->SetActive(true);
    machine = object->AddComponent<CreatMachine>();
    machine->itemType = ItemType::Bread;
    machine->creatPos =
        Marker("CreatPos", kMachineAt + glm::vec3(1.5f, 0.3f, -0.6f), &object->transform());
    machine->produceItem = bread;
    machine->maxNum = 8;
    machine->speed = 1.0f;
    machine->aiTargetTransform = target;
    object->SetActive(true);
  }

  // Builds the worker inactive and activates it once wired. The walking speed is set on the
  // StaffController and not on the agent, unlike the robot's, which is set on its agent.
  StaffController* BuildWorker() {
    GameObject* object = scene.CreateObject("Staff1", nullptr, false);
    object->SetTag("Worker");
    object->transform().SetPosition({-5.0f, 0.0f, 3.0f});
    auto* body = object->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->radius = 0.3f;
    body->center = {0.0f, 1.0f, 0.0f};
    auto* agent = object->AddComponent<NavMeshAgent>();
    agent->acceleration = 20.0f;
    AddCarrier(*object, 4);
    auto* staffer = object->AddComponent<StaffController>();
    staffer->meshAgent = agent;
    staffer->speed = 3.0f;
    object->SetActive(true);
    return staffer;
  }

  // Builds the robot the same way, but hands it its carrier explicitly. The limit of 999 keeps
  // capacity from playing a part in the run.
  CleanerController* BuildRobot() {
    GameObject* object = scene.CreateObject("Cleaner", nullptr, false);
    object->SetTag("Cleaner");
    object->transform().SetPosition(kChargerAt);
    auto* body = object->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->radius = 0.35f;
    body->center = {0.0f, 1.0f, 0.0f};
    auto* agent = object->AddComponent<NavMeshAgent>();
    agent->speed = 3.0f;
    agent->acceleration = 20.0f;
    CarryItemCtrl* carry = AddCarrier(*object, 999);
    auto* cleaner = object->AddComponent<CleanerController>();
    cleaner->meshAgent = agent;
    cleaner->carryItemCtrl = carry;
    cleaner->chargePos = Marker("Charger", kChargerAt);
    // The trash marker is a child of the robot and travels with it, one unit up, while the charger
    // marker is given no parent and marks a fixed place.
    cleaner->trashPos = Marker("RobotTrash", kChargerAt + glm::vec3(0, 1, 0), &object->transform());
    object->SetActive(true);
    return cleaner;
  }

  StaffManager* staff = nullptr;
  CustomerManager* customers = nullptr;
  GameObject* trashBox = nullptr;
  SalesCabinets* cabinet = nullptr;
  GameObject* workerSpot = nullptr;
  CreatMachine* machine = nullptr;
  CounterController* counter = nullptr;
  TableController* table = nullptr;
  StaffController* worker = nullptr;
  CleanerController* robot = nullptr;
  GameObject* player = nullptr;
};

// Ticks the scene frame by frame and samples its state after each tick. Customers are gathered as
// handle ids in sets, so each counts once per set however many frames it shows a state, and stays
// counted after it has gone.
TEST_F(ShopAlive, WithThePlayerSellingTheShopRunsOnItsOwnForFiveMinutes) {
  // What happened, gathered frame by frame.
  std::unordered_set<HandleId> spawned, tookBread, queued, sat, ate;
  // servedMeals rises only while it equals trashMade. With both at 0, a running EatFood lifts it
  // to 1, and further frames add nothing until the first trash brings trashMade to 1.
  int servedMeals = 0, trashMade = 0, trashCleared = 0, workerDeliveries = 0, left = 0;
  bool robotCarriedTrash = false;
  std::size_t liveMost = 0, liveAtHalfTime = 0, liveAtEnd = 0;
  int counterMoney = 0, tableMoney = 0, lastCounterMoney = 0, lastTableMoney = 0;
  std::vector<Ref<GameObject>> trashSeen;
  bool workerWasAtCabinet = false;

  const int frames = static_cast<int>(kRunSeconds * 60.0f);
  for (int frame = 0; frame < frames; ++frame) {
    // Stock and worker position are read before the tick, so that a rise during the tick can be
    // matched to where the worker stood when it began.
    const int cabinetBefore = cabinet->currentNum;
    const bool workerHere =
        worker->canCarry &&
        FlatDistance(worker->transform().position(), workerSpot->transform().position()) < 1.0f;
    scene.Tick(kFrame);
    // Customers and what they do.
    for (CustomerController* c : scene.FindObjectsOfType<CustomerController>()) {
      const HandleId id = c->handleId();
      spawned.insert(id);
      if (c->carryItem->carryCount > 0) tookBread.insert(id);
      for (const Ref<GameObject>& place : counter->customerList)
        if (IsChildOf(c->gameObject(), *place)) queued.insert(id);
      if (c->anim->GetBool("Sit")) sat.insert(id);
      if (c->anim->GetBool("Eat")) ate.insert(id);
    }
    // Stocking by the worker: the cabinet grows while the worker stands at it.
    if ((workerHere || workerWasAtCabinet) && cabinet->currentNum > cabinetBefore)
      ++workerDeliveries;
    // Remembering the previous frame lets a rise still count when the worker has just stepped
    // away. A frame counts as one delivery however many loaves it adds.
    workerWasAtCabinet = workerHere;
    // Meals, trash and the robot.
    if (table->IsRoutineRunning("EatFood") && servedMeals == trashMade) ++servedMeals;
    for (const Ref<GameObject>& trash : table->trashStack)
      if (trash && std::find(trashSeen.begin(), trashSeen.end(), trash) == trashSeen.end()) {
        // The reference is kept after the table's stack drops it, which stops a piece being
        // counted twice and shows later whether the object still exists.
        trashSeen.push_back(trash);
        ++trashMade;
      }
    robotCarriedTrash = robotCarriedTrash || robot->carryItemCtrl->carryCount > 0;
    // Recounted from the whole list each frame, not added up: a reference that has become empty
    // stands for a piece of trash that was destroyed.
    trashCleared = static_cast<int>(std::count_if(trashSeen.begin(), trashSeen.end(),
                                                  [](const Ref<GameObject>& t) { return !t; }));
    // Money and objects.
    counterMoney += std::max(0, counter->moneyArea->moneyCount - lastCounterMoney);
    // Only rises are added, so collecting a pile does not reduce the total: a pile going 10, 0, 5
    // adds 10 and then 5, making 15.
    tableMoney += std::max(0, table->moneyArea->moneyCount - lastTableMoney);
    lastCounterMoney = counter->moneyArea->moneyCount;
    lastTableMoney = table->moneyArea->moneyCount;
    liveMost = std::max(liveMost, scene.liveObjectCount());
    // With 18000 frames this samples frame 9000, the baseline for the growth check at the end.
    if (frame == frames / 2) liveAtHalfTime = scene.liveObjectCount();
  }
  liveAtEnd = scene.liveObjectCount();
  // Customers seen at some time minus those still in the scene gives the number who have left.
  left = static_cast<int>(spawned.size()) -
         static_cast<int>(scene.FindObjectsOfType<CustomerController>().size());

  // Built before the first expectation, so that the trace attaches all the figures to whichever
  // check fails.
  const std::string summary =
      (testing::Message() << "spawned " << spawned.size() << ", took bread " << tookBread.size()
                          << ", queued " << queued.size() << ", sat " << sat.size() << ", ate "
                          << ate.size() << ", left " << left << ", meals " << servedMeals
                          << ", trash " << trashMade << "/" << trashCleared
                          << ", worker deliveries " << workerDeliveries << ", money "
                          << counterMoney << "/" << tableMoney << ", live objects most " << liveMost
                          << " half " << liveAtHalfTime << " end " << liveAtEnd)
          .GetString();
  RecordProperty("summary", summary);
  SCOPED_TRACE(summary);
  EXPECT_GE(spawned.size(), 10u);
  EXPECT_GE(tookBread.size(), 8u);
  EXPECT_GE(queued.size(), 8u);
  EXPECT_GE(sat.size(), 4u);
  EXPECT_GE(ate.size(), 4u);
  EXPECT_GE(left, 6);
  EXPECT_GE(trashMade, 2);
  EXPECT_GE(trashCleared, 1);
  EXPECT_TRUE(robotCarriedTrash) << "the robot, not the player, cleared the table";
  EXPECT_GE(workerDeliveries, 10);
  EXPECT_GT(counterMoney, 0);
  EXPECT_GT(tableMoney, 0);
  EXPECT_EQ(player->GetComponent<CarryItemCtrl>()->carryCount, 0) << "the player only sold";
  // Bounded: the stations, at most three customers with their goods, the machine's pile and
  // the notes the two piles draw.
  const std::size_t notes = 2 * kMaxLayer * 8;
  // The allowance is 2 x 10 x 8 = 160 notes, so the peak must stay below 420 objects.
  EXPECT_LT(liveMost, 260u + notes);
  // Compares the two halves of the run: steady growth would show here even below the peak limit.
  // The notes are allowed for because the piles may be drawn at different heights at the two
  // moments.
  EXPECT_LE(liveAtEnd, liveAtHalfTime + notes);
  int errors = 0;
  for (const auto& entry : log.entries())
    if (entry.level == LogLevel::Error) {
      // Every error is counted, but only the first ten are printed, which keeps an error repeated
      // each frame from flooding the output.
      if (++errors <= 10) ADD_FAILURE() << "error logged: " << entry.message;
    }
  EXPECT_EQ(errors, 0);
}

}  // namespace
}  // namespace sweetshop
