/*
 * Gives a test a fresh scene in which it can put a shop together by hand. The fixture's
 * constructor registers the component types, resets global state left by earlier tests and makes
 * its scene the current one; the builders then add objects to that scene and hand back plain
 * pointers to them. Customers, money notes and table trash come from templates kept under one
 * template root, and prices from one shared catalogue. Time stands still until a test ticks the
 * scene, so a test arranges objects, lets frames pass and then checks the result.
 */
#pragma once
// A shop floor built in code for the shop tests (and the whole-shop run): a floor the
// navigation mesh is built from, the item catalogue, the customer template with its bubble
// widgets, and builders for cabinets, counters, tables, a player and goods. Stations are
// built inactive, filled in and then activated, as a scene load does.

#include "engine/EngineComponents.h"
#include "engine/animation/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Widgets.h"
#include "framework/EventCenter.h"
#include "framework/FrameworkComponents.h"
#include "goods/CarryItemCtrl.h"
#include "goods/GoodsCatalogueComponents.h"
#include "goods/GoodsComponents.h"
#include "goods/ItemInfo.h"
#include "goods/ItemTypes.h"
#include "player/Joystick.h"
#include "player/PlayerComponents.h"
#include "shop/CounterController.h"
#include "shop/CustomerController.h"
#include "shop/CustomerManager.h"
#include "shop/MoneyArea.h"
#include "shop/SalesCabinets.h"
#include "shop/ShopComponents.h"
#include "shop/TableController.h"
#include "staff/StaffComponents.h"
#include "state/StateComponents.h"
#include "stations/StageManager.h"
#include "stations/StationComponents.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sweetshop::test {

// The catalogue below is filled from these, so a test can work out expected sums from the same
// constants.
inline constexpr int kBreadPrice = 5;
inline constexpr int kCakePrice = 12;
inline constexpr int kIceCreamPrice = 7;

class ShopFloor : public ::testing::Test {
 public:
  // Frame length used by Seconds and, unless told otherwise, by TickUntil.
  static constexpr float kFrame = 1.0f / 60.0f;

  // GoogleTest builds a new fixture for each test, so all of this runs many times in one process.
  // The members, among them the scene and the log sink, already exist when this body starts.
  ShopFloor() {
    Log::SetConsoleEnabled(false);
    Audio::UseNullBackend();
    RegisterEngineComponents();
    RegisterFrameworkComponents();
    RegisterStateComponents();
    RegisterStationComponents();
    RegisterGoodsCatalogueComponents();
    RegisterGoodsComponents();
    RegisterShopComponents();
    RegisterStaffComponents();
    RegisterPlayerComponents();
    // The event centre, the joystick direction and the random generator are global and outlive a
    // test. Resetting them here keeps one test from influencing the next.
    EventCenter::GetInstance().Clear();
    Joystick::direction = glm::vec2(0.0f);
    // A fixed seed makes random draws the same from run to run, whichever tests ran before.
    Random::Global().Seed(20240611);
    scene.MakeCurrent();
    catalogue = MakeCatalogue();
    // Parent of the objects that are meant to be copied or referred to as templates rather than to
    // take part in the shop.
    templates = scene.CreateTemplate("Templates");
  }
  // Undoes the constructor's change, since the console setting is global as well.
  ~ShopFloor() override { Log::SetConsoleEnabled(true); }

  // ---- The world ---------------------------------------------------------------------------

  GameObject* AddBox(const std::string& name, const glm::vec3& center, const glm::vec3& size,
                     NavigationRole role, bool trigger = false, Transform* parent = nullptr) {
    // Inactive until the collider has its size, role and trigger flag, so the box never becomes
    // active half set up.
    GameObject* object = scene.CreateObject(name, parent, false);
    // A world position even when a parent is given, so callers pass the station's position plus an
    // offset.
    object->transform().SetPosition(center);
    auto* collider = object->AddComponent<Collider>();
    collider->size = size;
    collider->navigation = role;
    collider->isTrigger = trigger;
    object->SetActive(true);
    return object;
  }
  // The box is 1 m high and centred at y -0.5, so its top is at y 0, the height at which stations
  // and characters are placed. The default size reaches from -15 to 15 on x and z.
  GameObject* AddFloor(float width = 30.0f, float depth = 30.0f) {
    return AddBox("Floor", {0.0f, -0.5f, 0.0f}, {width, 1.0f, depth}, NavigationRole::Floor);
  }
  // An empty object that serves as a position. It is parented first and then placed in world
  // space, so `at` is not relative to the parent.
  GameObject* Marker(const std::string& name, const glm::vec3& at, Transform* parent = nullptr) {
    GameObject* marker = scene.CreateObject(name, parent);
    marker->transform().SetPosition(at);
    return marker;
  }

  // Built in memory, so no asset file is read. Kinds without an entry here have neither icon nor
  // price from this catalogue.
  static AssetRef<ItemInfo> MakeCatalogue() {
    auto info = std::make_shared<ItemInfo>();
    info->itemIcon = {{Shelfs::CroassantShelf, "Icon_Croassant"},
                      {Shelfs::IcecreamShelf, "Icon_IceCream"},
                      {Shelfs::PinkCake_Shelf, "Icon_PinkCake"}};
    info->itemPrice = {{ItemType::Bread, kBreadPrice},
                       {ItemType::Cake, kCakePrice},
                       {ItemType::IceCream, kIceCreamPrice},
                       {ItemType::Trash, 0}};
    info->SetItemDictionary();
    info->SetItemPriceDictionary();
    // The reference is filled in by hand with both a name and the loaded object.
    AssetRef<ItemInfo> ref;
    ref.name = "ItemInfo";
    ref.asset = info;
    return ref;
  }

  // ---- Managers ----------------------------------------------------------------------------

  CustomerManager* AddCustomerManager(int carry = 5, int levelUpMax = 0, int levelUpIncrease = 0,
                                      int maxCustomers = 0) {
    // Created inactive so that the limits below are in place when the manager is activated.
    GameObject* object = scene.CreateObject("CustomerManager", nullptr, false);
    auto* manager = object->AddComponent<CustomerManager>();
    manager->custoemrMaxCount = carry;
    manager->levelUpMax = levelUpMax;
    manager->levelUpIncrease = levelUpIncrease;
    manager->maxCustomerNum = maxCustomers;
    object->SetActive(true);
    return manager;
  }
  // Active from the start, as there are no fields to fill in first.
  StageManager* AddStageManager() {
    return scene.CreateObject("StageManager")->AddComponent<StageManager>();
  }

  // ---- Goods -------------------------------------------------------------------------------

  GameObject* GoodTemplate(ItemType type) {
    // Unlike Good, this one lies under the template root and has a trigger collider.
    GameObject* good = scene.CreateObject(EnumName(type), &templates->transform());
    good->AddComponent<ItemTypes>()->itemType = type;
    auto* collider = good->AddComponent<Collider>();
    collider->size = glm::vec3(0.4f);
    collider->isTrigger = true;
    return good;
  }
  // The default position is 20 m below the floor, where a good that nobody has picked up yet lies
  // in no station's volume. It gets no collider.
  GameObject* Good(ItemType type, const glm::vec3& at = {0.0f, -20.0f, 0.0f}) {
    GameObject* good = scene.CreateObject(EnumName(type));
    good->AddComponent<ItemTypes>()->itemType = type;
    good->transform().SetPosition(at);
    return good;
  }
  // Puts goods straight onto a cabinet's first free slots, as if it had been stocked.
  void Stock(SalesCabinets& cabinet, int count) {
    // Taken slots are skipped, so repeated calls carry on where the last one stopped. The capacity
    // maxNum is not checked, and if the slots run out, fewer goods are added without any message.
    for (const Ref<GameObject>& slot : cabinet.foodPos) {
      if (count == 0) break;
      if (slot->transform().childCount() > 0) continue;
      GameObject* good = Good(cabinet.type);
      good->transform().SetParent(&slot->transform(), false);
      good->transform().SetLocalPosition(glm::vec3(0.0f));
      // Has to go up together with the good put on the slot, because the cabinet is filled here
      // without its own stocking code.
      ++cabinet.currentNum;
      --count;
    }
  }

  // ---- Carriers ----------------------------------------------------------------------------

  CarryItemCtrl* AddCarrier(GameObject& object, int capacity) {
    // The point at which goods are carried: 1 m up and 0.4 m along the object's own z axis.
    GameObject* hand = scene.CreateObject("Hand", &object.transform());
    hand->transform().SetLocalPosition({0.0f, 1.0f, 0.4f});
    auto* animator = object.GetComponent<Animator>();
    // An animator already on the object is used again. CustomerTemplate relies on this: it adds
    // its own first, and carrier and customer then share it.
    if (animator == nullptr) animator = object.AddComponent<Animator>();
    auto* carry = object.AddComponent<CarryItemCtrl>();
    carry->hand = hand;
    carry->anim = animator;
    // Both limits get the same value. A test that wants a smaller carrier afterwards changes
    // MaxCount.
    carry->MaxCount = capacity;
    carry->max = capacity;
    return carry;
  }
  GameObject* AddPlayer(const glm::vec3& at, int capacity = 10) {
    // Inactive until tag, body and carrier are complete, including the isPlayer flag set just
    // before activation.
    GameObject* player = scene.CreateObject("Player", nullptr, false);
    player->SetTag("Player");
    player->transform().SetPosition(at);
    auto* body = player->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->radius = 0.4f;
    body->height = 1.8f;
    // Half the height, so the capsule stands on the object's origin with its feet at y 0.
    body->center = {0.0f, 0.9f, 0.0f};
    AddCarrier(*player, capacity)->isPlayer = true;
    player->SetActive(true);
    return player;
  }
  // Hands `kinds` to a carrier at once, as a machine would.
  void Load(CarryItemCtrl& carrier, std::initializer_list<ItemType> kinds) {
    // The result of Carry is ignored, so a carrier without room gives no failure here; a test that
    // depends on the load has to check the count itself.
    for (ItemType kind : kinds) {
      GoodsStack stack{Ref<GameObject>(Good(kind))};
      carrier.Carry(kind, stack, false);
    }
  }

  // The customer template: a capsule with an agent (off until the counter switches it on), a
  // carry stack, an animator and the bubble: a world canvas with four icons, the shopping one
  // holding the wished kind's image and the number still wanted.
  GameObject* CustomerTemplate(float speed = 3.5f) {
    GameObject* root = scene.CreateObject("Customer", &templates->transform());
    root->SetTag("Customer");
    auto* body = root->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->radius = 0.3f;
    body->height = 1.8f;
    body->center = {0.0f, 0.9f, 0.0f};
    auto* agent = root->AddComponent<NavMeshAgent>();
    agent->speed = speed;
    agent->acceleration = 20.0f;
    agent->angularSpeed = 720.0f;
    agent->stoppingDistance = 0.0f;
    // Copies start with the agent off as well, and SpawnCustomer switches it on once the copy is
    // in its place.
    agent->SetEnabled(false);
    auto* animator = root->AddComponent<Animator>();
    animator->controller = "Customer";
    // Must come after the animator has been added, so that AddCarrier finds it instead of adding
    // another.
    AddCarrier(*root, 7);

    GameObject* bubble = scene.CreateObject("PopPanel", &root->transform());
    bubble->transform().SetLocalPosition({0.0f, 2.4f, 0.0f});
    auto* canvas = bubble->AddComponent<WorldCanvas>();
    canvas->width = 120.0f;
    canvas->height = 120.0f;
    canvas->faceCamera = true;
    bubble->AddComponent<Panel>()->color = glm::vec4(1.0f, 1.0f, 1.0f, 0.9f);
    // Makes one picture in the bubble, hidden at first. It serves the three plain icons; the
    // shopping one is built separately because it has an image and a number as children.
    auto icon = [&](const char* name, const char* sprite) {
      GameObject* object = scene.CreateObject(name, &bubble->transform());
      object->AddComponent<Image>()->sprite = sprite;
      object->SetActive(false);
      return object;
    };
    GameObject* counterIcon = icon("IsGoToCounter", "Icon_Counter");
    GameObject* shopping = scene.CreateObject("IsGoToGetItem", &bubble->transform());
    // Hidden like the other icons, so a new customer's bubble shows none of the four until its
    // controller turns one on.
    shopping->SetActive(false);
    GameObject* image = scene.CreateObject("NeedItemImage", &shopping->transform());
    auto* rect = image->AddComponent<ScreenRect>();
    rect->width = 64.0f;
    rect->height = 64.0f;
    rect->anchoredPosition = {-20.0f, 0.0f};
    // Left without a sprite, unlike the other icons, because the picture depends on the kind the
    // customer wishes for.
    auto* wished = image->AddComponent<Image>();
    GameObject* number = scene.CreateObject("NeedNumTxt", &shopping->transform());
    auto* numberRect = number->AddComponent<ScreenRect>();
    numberRect->anchoredPosition = {30.0f, 0.0f};
    numberRect->width = 50.0f;
    numberRect->height = 50.0f;
    auto* label = number->AddComponent<Text>();
    label->fontSize = 40.0f;
    GameObject* tableIcon = icon("IsGoToTable", "Icon_Table");
    GameObject* happyIcon = icon("IsHappy", "Icon_Happy");

    // Added last, when all the widgets it refers to exist.
    auto* customer = root->AddComponent<CustomerController>();
    customer->needNumTxt = label;
    customer->needItemImage = wished;
    customer->anim = animator;
    customer->popPanel = bubble;
    customer->isGoToCounter = counterIcon;
    customer->isGoToGetItem = shopping;
    customer->isGoToTable = tableIcon;
    customer->isHappy = happyIcon;
    customer->itemInfo = catalogue;
    return root;
  }

  // A customer copied from the template at `at`, agent on, owned by `counter` (may be none).
  CustomerController* SpawnCustomer(GameObject& customerTemplate, const glm::vec3& at,
                                    CounterController* counter = nullptr) {
    // The quaternion takes w first, so this is no rotation.
    GameObject* copy = scene.Instantiate(customerTemplate, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto* customer = copy->GetComponent<CustomerController>();
    // May be null, for a customer that a test places by hand instead of letting a counter create
    // it.
    customer->counterController = counter;
    customer->agent->SetEnabled(true);
    return customer;
  }

  // ---- Stations ----------------------------------------------------------------------------

  // A cabinet centred at `at`, its shelf an obstacle, `slots` slots on top, `stands` stand
  // positions 1.5 m in front (toward -z) and a trigger volume over both.
  SalesCabinets* AddCabinet(const std::string& name, const glm::vec3& at, ItemType type,
                            Shelfs kind, int slots, int stands, int maxNum = 9,
                            bool activate = true) {
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->transform().SetPosition(at);
    // The shelf is 1.2 m high with its base on the floor. Slots begin at 1.3 m, just above it.
    AddBox(name + "Body", at + glm::vec3(0.0f, 0.6f, 0.0f), {3.0f, 1.2f, 1.0f},
           NavigationRole::Obstacle, false, &object->transform());
    auto* volume = object->AddComponent<Collider>();
    volume->isTrigger = true;
    // Relative to the cabinet: x -2 to 2 and z -2.7 to 0.7. That covers the shelf, which ends at z
    // -0.5, and the stands at z -1.5.
    volume->center = {0.0f, 1.0f, -1.0f};
    volume->size = {4.0f, 2.0f, 3.4f};
    auto* cabinet = object->AddComponent<SalesCabinets>();
    cabinet->type = type;
    cabinet->shelfs = kind;
    cabinet->maxNum = maxNum;
    for (int i = 0; i < slots; ++i) {
      // Four slots to a row at x -1.2, -0.4, 0.4 and 1.2, each further row 0.3 m higher. Slot 5 is
      // the second of the second row, at x -0.4 and y 1.6.
      const float x = -1.2f + 2.4f * static_cast<float>(i % 4) / 3.0f;
      const float y = 1.3f + 0.3f * static_cast<float>(i / 4);
      cabinet->foodPos.emplace_back(
          Marker("Slot" + std::to_string(i), at + glm::vec3(x, y, 0.0f), &object->transform()));
    }
    for (int i = 0; i < stands; ++i) {
      // Centres the row on the cabinet, 1.1 m apart: three stands are at -1.1, 0 and 1.1, two at
      // -0.55 and 0.55. Up to four stay within the volume's width; a fifth would reach 2.2 and lie
      // outside.
      const float x = (static_cast<float>(i) - static_cast<float>(stands - 1) * 0.5f) * 1.1f;
      cabinet->customerList.emplace_back(Marker(
          "Stand" + std::to_string(i), at + glm::vec3(x, 0.0f, -1.5f), &object->transform()));
    }
    // With `activate` false the caller can still set fields that are read at start, such as
    // stageNode, numIncrease or targetInfo, and must then activate the object itself.
    if (activate) object->SetActive(true);
    return cabinet;
  }

  MoneyArea* AddMoneyPile(const std::string& parentName, const glm::vec3& at) {
    // Created for the first pile and shared by later ones of the same test.
    if (!moneyNote) moneyNote = scene.CreateObject("Money", &templates->transform());
    // The parent stays where it was created and only gives the pile a named owner. The pile itself
    // is placed in world space.
    GameObject* parent = scene.CreateObject(parentName);
    GameObject* object = scene.CreateObject("MoneyArea", &parent->transform(), false);
    object->transform().SetPosition(at);
    // Offset from the pile's middle but inside its volume, which reaches 0.8 m to each side in x
    // and 0.7 m in z.
    GameObject* origin =
        Marker("MoneyPos", at + glm::vec3(-0.5f, 0.05f, 0.3f), &object->transform());
    GameObject* notes = scene.CreateObject("AllMoney", &object->transform());
    auto* volume = object->AddComponent<Collider>();
    volume->isTrigger = true;
    volume->size = {1.6f, 1.0f, 1.4f};
    volume->center = {0.0f, 0.5f, 0.0f};
    object->AddComponent<AudioSource>()->clip = "money";
    auto* pile = object->AddComponent<MoneyArea>();
    pile->moneyPos = origin;
    pile->moneyTemplate = moneyNote;
    pile->allMoney = notes;
    pile->itemInfo = catalogue;
    object->SetActive(true);
    return pile;
  }

  // A counter at `at` (an obstacle), queue positions from 1.5 m in front of it toward -z,
  // 1.2 m apart, the selling area behind it (+z), the spawn point `spawn` and a money pile.
  CounterController* AddCounter(GameObject* customerTemplate, const glm::vec3& at, int queue,
                                const glm::vec3& spawn, StageNode* node = nullptr,
                                int maxCustomers = 15) {
    GameObject* object = scene.CreateObject("Counter_01", nullptr, false);
    object->transform().SetPosition(at);
    AddBox("CounterBody", at + glm::vec3(0.0f, 0.5f, 0.0f), {2.0f, 1.0f, 1.0f},
           NavigationRole::Obstacle, false, &object->transform());
    // A trigger reaching from 0.8 m to 2.4 m behind the counter's centre. The body ends at 0.5 m,
    // so there is a gap between them. It has no navigation role and does not block paths.
    GameObject* area = AddBox("SellArea", at + glm::vec3(0.0f, 1.0f, 1.6f), {2.0f, 2.0f, 1.6f},
                              NavigationRole::None, true, &object->transform());
    auto* counter = object->AddComponent<CounterController>();
    // Index 0 is the place nearest to the counter: three positions lie 1.5, 2.7 and 3.9 m in front
    // of it.
    for (int i = 0; i < queue; ++i)
      counter->customerList.emplace_back(Marker(
          "Queue" + std::to_string(i),
          at + glm::vec3(0.0f, 0.0f, -1.5f - 1.2f * static_cast<float>(i)), &object->transform()));
    counter->customer = customerTemplate;
    // A child of the counter, but `spawn` is a world position and not an offset from it.
    counter->creatPos = Marker("CreatPos", spawn, &object->transform());
    counter->maxCustoemrNum = maxCustomers;
    counter->sellArea = area;
    // Null unless the test passes a node, which leaves the counter without a station level.
    counter->stageNode = node;
    // In the middle of the selling area, turned by half a turn about the vertical axis.
    GameObject* look = Marker("LookAtPos", at + glm::vec3(0.0f, 0.0f, 1.6f), &object->transform());
    look->transform().SetEulerAngles({0.0f, 180.0f, 0.0f});
    counter->lookAtPos = look;
    // To the side of the counter: the pile's volume begins 1.7 m from the centre, past the body's
    // edge at 1 m.
    counter->moneyArea = AddMoneyPile("CounterMoney", at + glm::vec3(2.5f, 0.0f, 0.0f));
    object->SetActive(true);
    return counter;
  }

  // A table (an obstacle) with `chairs` chairs (default: one per seat) 1.4 m to its sides,
  // its work-target marker (tagged "Table") 1.3 m in front, a trigger volume around all of it
  // and a money pile behind it.
  TableController* AddTable(const glm::vec3& at, int seats, GameObject* trashBox = nullptr,
                            int chairs = -1) {
    // Only a negative number means one chair per seat. An explicit 0 gives a table without chairs,
    // and any other number may differ from the seats.
    if (chairs < 0) chairs = seats;
    // Made for the first table and shared by later ones in the same test.
    if (!trashTemplate) trashTemplate = GoodTemplate(ItemType::Trash);
    GameObject* object = scene.CreateObject("Table1", nullptr, false);
    object->transform().SetPosition(at);
    AddBox("TableBody", at + glm::vec3(0.0f, 0.4f, 0.0f), {1.4f, 0.8f, 1.4f},
           NavigationRole::Obstacle, false, &object->transform());
    auto* volume = object->AddComponent<Collider>();
    volume->isTrigger = true;
    volume->center = {0.0f, 1.0f, -0.4f};
    // Reaches from x -2.2 to 2.2 and z -2.2 to 1.4 around the table. The chairs at 1.4 m and the
    // work target at z -1.3 are inside, while the money pile behind starts at z 1.5, just outside.
    volume->size = {4.4f, 2.0f, 3.6f};
    auto* table = object->AddComponent<TableController>();
    table->maxCustomerNum = seats;
    for (int i = 0; i < chairs; ++i) {
      // Even chairs go to the -x side and odd ones to the +x side, and each further pair sits 0.6
      // m deeper. Chair 3 is on the +x side at z 0.6. The seventh chair, at z 1.8, would be
      // outside the volume.
      const float side = i % 2 == 0 ? -1.0f : 1.0f;
      const float z = 0.6f * static_cast<float>(i / 2);
      GameObject* chair = Marker("Chair" + std::to_string(i), at + glm::vec3(1.4f * side, 0.0f, z),
                                 &object->transform());
      // Chairs on opposite sides are turned in opposite directions.
      chair->transform().SetEulerAngles({0.0f, side < 0.0f ? 90.0f : -90.0f, 0.0f});
      table->chairsPos.emplace_back(chair);
    }
    // Just above the table top, which is at 0.8 m.
    table->itemPos = Marker("ItemPos", at + glm::vec3(0.0f, 0.85f, 0.0f), &object->transform());
    table->trash = trashTemplate;
    GameObject* targetMarker =
        Marker("TableTarget", at + glm::vec3(0.0f, 0.0f, -1.3f), &object->transform());
    targetMarker->SetTag("Table");
    table->aiTargetInfo.aiTarget = targetMarker;
    table->aiTargetInfo.type = ItemType::Trash;
    // Without a trash box the list of next targets stays empty.
    if (trashBox != nullptr) table->aiTargetInfo.nextTargetList.emplace_back(trashBox);
    table->moneyArea = AddMoneyPile("TableMoney", at + glm::vec3(0.0f, 0.0f, 2.2f));
    object->SetActive(true);
    return table;
  }

  // ---- Time --------------------------------------------------------------------------------

  // Ticks frames until `done` holds; the game seconds it took, or -1 after `limit` seconds.
  float TickUntil(const std::function<bool()>& done, float limit, float frame = kFrame,
                  const std::function<void()>& eachFrame = {}) {
    // The condition is tested after a tick, so at least one frame runs even if it holds already.
    // `eachFrame` comes before the test and therefore also sees the frame that ends the wait.
    // Callers have to compare with -1 to notice a timeout.
    float elapsed = 0.0f;
    while (elapsed < limit) {
      scene.Tick(frame);
      elapsed += frame;
      if (eachFrame) eachFrame();
      if (done()) return elapsed;
    }
    return -1.0f;
  }
  void Seconds(float seconds) { TickSeconds(scene, seconds, kFrame); }

  // Ignores the height, so points on the floor and points above it can be compared as seen from
  // above.
  static float FlatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
  }
  // Looks at the direct parent only; a grandchild does not count.
  static bool IsChildOf(const GameObject& object, const GameObject& parent) {
    return object.transform().parent() == &parent.transform();
  }
  // An object marked for destruction can still be listed among the children, so it is left out
  // here.
  static int LiveChildren(const GameObject& object) {
    int live = 0;
    for (Transform* child : object.transform().children())
      if (!child->gameObject().isDestroying()) ++live;
    return live;
  }

  // Declared before the scene, so the directory exists before the scene is built and, as members
  // are destroyed in reverse order, outlives it.
  TempDataDir data{"sweetshop-shop"};  // so the preferences store (money piles) starts empty
  Scene scene;
  // Collects log entries so that tests can search them for a message or count them by level, even
  // with the console off.
  CaptureSink log;
  AssetRef<ItemInfo> catalogue;
  GameObject* templates = nullptr;
  // Null until AddMoneyPile is first called; trashTemplate is likewise null until the first table
  // is built.
  GameObject* moneyNote = nullptr;
  GameObject* trashTemplate = nullptr;
};

}  // namespace sweetshop::test
