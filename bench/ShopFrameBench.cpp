// One Scene::Tick of a full shop: the shop of the whole-shop run (a bread machine, a bread
// cabinet, a counter with its queue, a table, a trash box, the cleaner robot and the player
// standing in the selling area) with five staff workers and the shop's caps raised so that
// fifteen customers are inside at once. The scene is warmed up until fifteen customers are
// present; then the time of a 1/60 s frame and the heap allocations per frame are measured,
// the latter by replacing the global operator new of this program.
//
// Every repetition builds the shop afresh from the same seed, so repetitions replay the same
// game and differ only by the machine.

#include "engine/physics/Rigidbody.h"
#include "game/GameComponents.h"
#include "goods/CreatMachine.h"
#include "goods/TrashBox.h"
#include "shop/ShopTestScene.h"
#include "staff/AITargetTransform.h"
#include "staff/CleanerController.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace sweetshop {
namespace {

constexpr glm::vec3 kMachineAt{-8.0f, 0.0f, 8.0f};
constexpr glm::vec3 kCabinetAt{-2.0f, 0.0f, 8.0f};
constexpr glm::vec3 kCounterAt{5.0f, 0.0f, 8.0f};
constexpr glm::vec3 kTableAt{-2.0f, 0.0f, -3.0f};
constexpr glm::vec3 kTrashBoxAt{-8.0f, 0.0f, -8.0f};
constexpr glm::vec3 kChargerAt{8.0f, 0.0f, -8.0f};
constexpr glm::vec3 kSpawn{0.0f, 0.0f, -12.0f};
constexpr int kMaxLayer = 10;  // money notes drawn per pile: at most kMaxLayer x 8

constexpr int kCustomers = 15;
constexpr int kStands = 3;  // the cabinet's stand positions also count toward the shop's cap
constexpr int kQueue = 8;   // queue positions, 1.2 m apart from 1.5 m in front of the counter
constexpr int kWorkers = 5;
constexpr float kWarmUpLimit = 600.0f;     // game seconds allowed to fill the shop
constexpr int kFramesPerRepetition = 600;  // ten game seconds of measured frames

// The shop of the whole-shop run, caps raised to kCustomers, kWorkers staff workers.
class FullShop : public test::ShopFloor {
 public:
  FullShop() {
    RegisterGameComponents();
    AddFloor();
    AddStageManager();
    scene.CreateObject("StaffManager")->AddComponent<StaffManager>();
    // The cabinet's stands are added to this when it registers: kCustomers in all.
    AddCustomerManager(/*carry=*/2, /*levelUpMax=*/4, /*levelUpIncrease=*/1,
                       /*maxCustomers=*/kCustomers - kStands);

    GameObject* trashBox = AddBox("TrashBox", kTrashBoxAt + glm::vec3(0.0f, 0.5f, 0.0f),
                                  {1.2f, 1.0f, 1.2f}, NavigationRole::None, true);
    trashBox->SetTag("TrashBox");
    trashBox->AddComponent<TrashBox>()->transhBoxType = TranshBoxType::OnlyTrash;

    SalesCabinets* cabinet = AddCabinet("SalesCabinets1", kCabinetAt, ItemType::Bread,
                                        Shelfs::CroassantShelf, 12, kStands, 9, false);
    auto* volume = cabinet->GetComponent<Collider>();
    volume->center = {0.5f, 1.0f, -1.0f};
    volume->size = {5.0f, 2.0f, 3.4f};
    workerSpot = Marker("CabinetWorkerSpot", kCabinetAt + glm::vec3(2.1f, 0.0f, -0.9f),
                        &cabinet->transform());
    cabinet->gameObject().SetActive(true);

    BuildMachine();
    CounterController* counter =
        AddCounter(CustomerTemplate(), kCounterAt, kQueue, kSpawn, nullptr, kCustomers);
    counter->moneyArea->maxLayer = kMaxLayer;
    TableController* table = AddTable(kTableAt, 2, trashBox);
    table->moneyArea->maxLayer = kMaxLayer;
    StageManager::instance->UpdateTableList();
    for (int i = 0; i < kWorkers; ++i)
      BuildWorker(i, glm::vec3(-6.0f + 2.0f * static_cast<float>(i), 0.0f, 3.0f));
    BuildRobot();
    AddPlayer(kCounterAt + glm::vec3(0.0f, 0.0f, 1.6f));
  }

  int CustomerCount() const {
    return static_cast<int>(scene.FindObjectsOfType<CustomerController>().size());
  }

 private:
  void TestBody() override {}

  void BuildMachine() {
    GameObject* bread = GoodTemplate(ItemType::Bread);
    bread->GetComponent<Collider>()->isTrigger = false;
    bread->AddComponent<Rigidbody>()->mass = 0.5f;
    GameObject* object = scene.CreateObject("Machine1", nullptr, false);
    object->transform().SetPosition(kMachineAt);
    AddBox("MachineBody", kMachineAt + glm::vec3(0.0f, 0.5f, 0.5f), {2.0f, 1.0f, 1.5f},
           NavigationRole::Obstacle, false, &object->transform());
    auto* volume = object->AddComponent<Collider>();
    volume->isTrigger = true;
    volume->center = {0.0f, 1.0f, -0.3f};
    volume->size = {3.4f, 2.0f, 3.2f};
    GameObject* target = scene.CreateObject("Machine1Target", &object->transform(), false);
    target->transform().SetPosition(kMachineAt + glm::vec3(0.0f, 0.0f, -1.3f));
    auto* announced = target->AddComponent<AITargetTransform>();
    announced->aITargetTransformInfo.type = ItemType::Bread;
    announced->aITargetTransformInfo.nextTargetList.emplace_back(workerSpot);
    target->SetActive(true);
    auto* machine = object->AddComponent<CreatMachine>();
    machine->itemType = ItemType::Bread;
    machine->creatPos =
        Marker("CreatPos", kMachineAt + glm::vec3(1.5f, 0.3f, -0.6f), &object->transform());
    machine->produceItem = bread;
    machine->maxNum = 8;
    machine->speed = 1.0f;
    machine->aiTargetTransform = target;
    object->SetActive(true);
  }

  void BuildWorker(int index, const glm::vec3& at) {
    GameObject* object = scene.CreateObject("Staff" + std::to_string(index + 1), nullptr, false);
    object->SetTag("Worker");
    object->transform().SetPosition(at);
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
  }

  void BuildRobot() {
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
    cleaner->trashPos = Marker("RobotTrash", kChargerAt + glm::vec3(0, 1, 0), &object->transform());
    object->SetActive(true);
  }

  GameObject* workerSpot = nullptr;
};

void BM_ShopFrame(benchmark::State& state) {
  // The shop's managers are scene-wide singletons: one shop at a time, built per run.
  auto shop = std::make_unique<FullShop>();
  Log::ResetCounts();
  float warmUp = 0.0f;
  while (shop->CustomerCount() < kCustomers && warmUp < kWarmUpLimit) {
    shop->scene.Tick(FullShop::kFrame);
    warmUp += FullShop::kFrame;
  }
  const int customersAtStart = shop->CustomerCount();
  if (customersAtStart < kCustomers) {
    state.SkipWithError(("only " + std::to_string(customersAtStart) + " customers after " +
                         std::to_string(kWarmUpLimit) + " game seconds")
                            .c_str());
    return;
  }
  shop->log.Clear();

  const std::uint64_t before = bench::AllocationCount();
  for (auto _ : state) shop->scene.Tick(FullShop::kFrame);
  const std::uint64_t allocations = bench::AllocationCount() - before;

  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["warm_up_s"] = warmUp;
  state.counters["customers_start"] = customersAtStart;
  state.counters["customers_end"] = shop->CustomerCount();
  state.counters["live_objects"] = static_cast<double>(shop->scene.liveObjectCount());
  state.counters["errors"] = static_cast<double>(Log::Count(LogLevel::Error));
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMicrosecond)->Iterations(kFramesPerRepetition);

}  // namespace
}  // namespace sweetshop
