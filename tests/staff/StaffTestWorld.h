#pragma once
// Small shops for the staff and machine tests, built in code: a floor with a navigation mesh,
// a staff manager, station nodes, work targets, machines with real trigger volumes, a player
// standing still and staff workers and a cleaner robot walking as real navigation agents.

#include "engine/EngineComponents.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "framework/EventCenter.h"
#include "goods/CarryItemCtrl.h"
#include "goods/CreatMachine.h"
#include "goods/CreatMachineNoGravity.h"
#include "goods/GoodsCatalogueComponents.h"
#include "goods/GoodsComponents.h"
#include "goods/ItemTypes.h"
#include "goods/MixedMachine.h"
#include "goods/MixedTrigger.h"
#include "goods/TrashBox.h"
#include "staff/AITargetTransform.h"
#include "staff/CleanerController.h"
#include "staff/StaffComponents.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"
#include "stations/StageNode.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

namespace sweetshop::test {

// A carrier standing still at a place, with a collider the stations' volumes see.
struct Carrier {
  GameObject* object = nullptr;
  CarryItemCtrl* carry = nullptr;
  Collider* body = nullptr;
};

struct WorkerOptions {
  int capacity = 3;
  float speed = 4.0f;  // metres per second: short tests
  StageNode* node = nullptr;
};

struct FlatMachineSpec {
  ItemType type = ItemType::Bread;
  int positions = 5;
  int maxNum = 5;
  int maxNumUp = 2;
  float speed = 1.0f;
  float speedUp = -0.25f;
  int capacityLevel = 0;
  int speedLevel = 0;
  std::vector<GameObject*> deliverTo;
};

class StaffWorld : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;
  // Somewhere no station volume reaches.
  static constexpr glm::vec3 kAway{-8.0f, 0.0f, -8.0f};

 protected:
  StaffWorld() {
    Log::SetConsoleEnabled(false);
    RegisterEngineComponents();
    RegisterGoodsCatalogueComponents();
    RegisterGoodsComponents();
    RegisterStaffComponents();
    EventCenter::GetInstance().Clear();
    Random::Global().Seed(7);
  }
  ~StaffWorld() override {
    EventCenter::GetInstance().Clear();
    Log::SetConsoleEnabled(true);
  }

  // ---- The floor and the managers -------------------------------------------------------

  // A 24 x 24 m floor at y = 0, walkable.
  GameObject* AddFloor() {
    GameObject* floor = scene.CreateObject("Floor", nullptr, false);
    floor->transform().SetPosition({0.0f, -0.5f, 0.0f});
    auto* collider = floor->AddComponent<Collider>();
    collider->size = {24.0f, 1.0f, 24.0f};
    collider->navigation = NavigationRole::Floor;
    floor->SetActive(true);
    return floor;
  }

  StaffManager* AddStaffManager() {
    manager = scene.CreateObject("StaffManager")->AddComponent<StaffManager>();
    return manager;
  }

  StageNode* AddNode(StageType type, int capacityLevel = 0, int speedLevel = 0) {
    GameObject* object = scene.CreateObject("Node_" + EnumName(type));
    auto* node = object->AddComponent<StageNode>();
    node->stageType = type;
    node->preType = type;
    node->currentLevel = 1;
    node->currentCapacityLevel = capacityLevel;
    node->currentSpeedLevel = speedLevel;
    return node;
  }

  // A place: an empty object at `at` (active unless told otherwise).
  GameObject* AddPlace(const std::string& name, glm::vec3 at, bool active = true) {
    GameObject* place = scene.CreateObject(name, nullptr, active);
    place->transform().SetPosition(at);
    return place;
  }

  // A work-target object carrying an AITargetTransform.
  GameObject* AddTarget(const std::string& name, glm::vec3 at, ItemType type,
                        std::vector<GameObject*> next = {}, const char* tag = nullptr) {
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->transform().SetPosition(at);
    if (tag) object->SetTag(tag);
    auto* holder = object->AddComponent<AITargetTransform>();
    holder->aITargetTransformInfo.type = type;
    for (GameObject* place : next) holder->aITargetTransformInfo.nextTargetList.emplace_back(place);
    object->SetActive(true);
    return object;
  }
  static const AITargetInfo& InfoOf(GameObject* target) {
    return target->GetComponent<AITargetTransform>()->Info();
  }

  // ---- Goods ----------------------------------------------------------------------------

  GameObject* Good(ItemType type, glm::vec3 at = kAway) {
    GameObject* good = scene.CreateObject(EnumName(type));
    good->AddComponent<ItemTypes>()->itemType = type;
    good->transform().SetPosition(at);
    return good;
  }
  // A good template; with `physical` it has a small box collider and a kinematic body, as the
  // dropped goods' templates have.
  GameObject* GoodTemplate(ItemType type, bool physical = false) {
    GameObject* holder = scene.CreateTemplate(EnumName(type) + "Template");
    holder->AddComponent<ItemTypes>()->itemType = type;
    if (physical) {
      auto* shape = holder->AddComponent<Collider>();
      shape->size = glm::vec3(0.3f);
      auto* body = holder->AddComponent<Rigidbody>();
      body->isKinematic = true;
      body->useGravity = false;
    }
    return holder;
  }

  // ---- Carriers -------------------------------------------------------------------------

  // A player standing at `at`: tag "Player", a capsule collider, a carry stack of `capacity`.
  Carrier AddPlayer(glm::vec3 at = kAway, int capacity = 7, const char* tag = "Player") {
    Carrier c;
    c.object = scene.CreateObject(tag, nullptr, false);
    c.object->SetTag(tag);
    c.object->transform().SetPosition(at);
    GameObject* hand = scene.CreateObject("Hand", &c.object->transform());
    hand->transform().SetLocalPosition({0.0f, 1.0f, 0.5f});
    c.body = c.object->AddComponent<Collider>();
    c.body->shape = ColliderShape::Capsule;
    c.body->center = {0.0f, 1.0f, 0.0f};
    c.body->radius = 0.4f;
    c.carry = c.object->AddComponent<CarryItemCtrl>();
    c.carry->hand = hand;
    c.carry->MaxCount = capacity;
    c.carry->max = capacity;
    c.object->SetActive(true);
    return c;
  }
  void MoveTo(const Carrier& c, glm::vec3 at) { c.object->transform().SetPosition(at); }
  // Fills the carrier's pile at once, bottom first.
  void Load(const Carrier& c, std::initializer_list<ItemType> kinds) {
    for (ItemType kind : kinds) c.carry->IntoList(Good(kind));
  }

  // A staff worker: tag "Worker", agent, capsule collider, carry stack, animator, sleep effect.
  StaffController* AddWorker(const std::string& name, glm::vec3 at, WorkerOptions options = {}) {
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->SetTag("Worker");
    object->transform().SetPosition(at);
    GameObject* hand = scene.CreateObject("Hand", &object->transform());
    hand->transform().SetLocalPosition({0.0f, 1.0f, 0.5f});
    GameObject* sleep = scene.CreateObject("Sleep", &object->transform(), false);
    auto* body = object->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->center = {0.0f, 1.0f, 0.0f};
    body->radius = 0.3f;
    auto* agent = object->AddComponent<NavMeshAgent>();
    auto* animator = object->AddComponent<Animator>();
    auto* carry = object->AddComponent<CarryItemCtrl>();
    carry->hand = hand;
    carry->MaxCount = options.capacity;
    carry->max = options.capacity;
    auto* worker = object->AddComponent<StaffController>();
    worker->meshAgent = agent;
    worker->animator = animator;
    worker->sleepEffect = sleep;
    worker->speed = options.speed;
    worker->stageNode = options.node ? options.node : AddNode(StageType::Staff1);
    object->SetActive(true);
    return worker;
  }

  // ---- Machines -------------------------------------------------------------------------

  // A trigger volume of `size` at `at`, on a new inactive object.
  GameObject* AddVolumeObject(const std::string& name, glm::vec3 at, glm::vec3 size) {
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->transform().SetPosition(at);
    auto* volume = object->AddComponent<Collider>();
    volume->isTrigger = true;
    volume->center = {0.0f, 1.0f, 0.0f};
    volume->size = size;
    return object;
  }

  // A CreatMachineNoGravity at `at` with its volume (3 x 2 x 3 m) and work target (at `at`).
  CreatMachineNoGravity* AddFlatMachine(glm::vec3 at, const FlatMachineSpec& spec) {
    GameObject* object = AddVolumeObject("Machine", at, {3.0f, 2.0f, 3.0f});
    auto* machine = object->AddComponent<CreatMachineNoGravity>();
    machine->itemType = spec.type;
    for (int i = 0; i < spec.positions; ++i) {
      GameObject* spot = scene.CreateObject("Pos" + std::to_string(i), &object->transform());
      spot->transform().SetLocalPosition({1.2f, 0.5f + 0.45f * static_cast<float>(i), 1.2f});
      machine->creatPos.emplace_back(spot);
    }
    machine->produceItem = GoodTemplate(spec.type);
    machine->maxNum = spec.maxNum;
    machine->maxNumUp = spec.maxNumUp;
    machine->speed = spec.speed;
    machine->speedUp = spec.speedUp;
    machine->stageNode = AddNode(StageType::Machine1, spec.capacityLevel, spec.speedLevel);
    machine->aiTargetTransform = AddTarget("MachineTarget", at, spec.type, spec.deliverTo);
    object->SetActive(true);
    return machine;
  }

  // Puts `count` goods on a flat machine's pile at once, as if it had produced them.
  void Stock(CreatMachineNoGravity& machine, int count) {
    for (int i = 0; i < count; ++i) machine.Produce();
  }

  // A mixing machine with inputs of `raws` (input volume 3 x 2 x 3 m at `at`, output volume
  // at `outputAt`), product Cake. Its work target sits at the output.
  struct Mixer {
    MixedMachine* machine = nullptr;
    MixedTrigger* output = nullptr;
    GameObject* inputTarget = nullptr;  // a place at the inputs (a delivery place)
  };
  Mixer AddMixer(glm::vec3 at, glm::vec3 outputAt, std::vector<ItemType> raws, int maxCount = 5,
                 int increase = 2, int capacityLevel = 0, std::vector<GameObject*> deliverTo = {}) {
    Mixer m;
    GameObject* object = AddVolumeObject("Mixer", at, {3.0f, 2.0f, 3.0f});
    m.machine = object->AddComponent<MixedMachine>();
    for (std::size_t i = 0; i < raws.size(); ++i) {
      GameObject* base = scene.CreateObject("Raw" + std::to_string(i), &object->transform());
      base->transform().SetLocalPosition({-1.0f + static_cast<float>(i), 0.5f, 1.0f});
      RawsInfo input;
      input.type = raws[i];
      input.creatPos = base;
      m.machine->rawsInfos.push_back(input);
    }
    m.machine->product = GoodTemplate(ItemType::Cake);
    m.machine->productType = ItemType::Cake;
    m.machine->productPos = scene.CreateObject("ProductPos", &object->transform());
    m.machine->productPos->transform().SetLocalPosition({1.0f, 0.5f, -1.0f});
    m.machine->speed = 1.0f;
    m.machine->maxCount = maxCount;
    m.machine->maxCountLevelIncrease = increase;
    m.machine->stageNode = AddNode(StageType::MixMachine1, capacityLevel);
    m.machine->aiTargetTransform = AddTarget("MixerTarget", outputAt, ItemType::Cake, deliverTo);
    m.inputTarget = AddPlace("MixerInput", at);
    GameObject* outputObject = AddVolumeObject("MixerOutput", outputAt, {3.0f, 2.0f, 3.0f});
    m.output = outputObject->AddComponent<MixedTrigger>();
    m.output->produceMachine = m.machine;
    outputObject->SetActive(true);
    object->SetActive(true);
    return m;
  }

  // ---- Time -----------------------------------------------------------------------------

  void Frames(int n) { TickFrames(scene, n, kFrame); }
  void Seconds(float s) { TickSeconds(scene, s, kFrame); }
  // Ticks until `done` holds; the game seconds it took, or -1 after `limit` seconds.
  float TickUntil(const std::function<bool()>& done, float limit) {
    float elapsed = 0.0f;
    while (elapsed < limit) {
      scene.Tick(kFrame);
      elapsed += kFrame;
      if (done()) return elapsed;
    }
    return -1.0f;
  }
  static float FlatDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
  }

  Scene scene;
  StaffManager* manager = nullptr;
};

}  // namespace sweetshop::test
