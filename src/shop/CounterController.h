#pragma once
// CounterController: the checkout counter. It creates customers (every 3 s while below its own
// cap `maxCustoemrNum` and the shop's, CustomerManager::maxCustomerNum), keeps them in a queue
// of fixed positions (`customerList`, index 0 the paying place) and serves the head of the
// queue while someone sells: the player standing still in the selling area, or for good from
// station level 2 on (cashier mode).
//
// Serving. While selling and the paying place is taken, `waitTime` counts down by the frame's
// delta time (it keeps its value while nobody sells); once it is below 0 and the head customer
// has arrived, the head is served and `waitTime` starts again at 2 s: the head walks to a chair
// (StageManager::GetChair) or leaves, every leaving customer shows its happy icon, the
// catalogue prices of its goods go into `moneyArea`, and everyone behind moves up one place.
//
// Queue invariant: a queue position is taken exactly when its marker has a child (the
// customer waiting there or walking to it); the taken positions are always a prefix.
//
// `currentCustomerNum` counts the customers this counter made that have not started leaving.
// The selling area is a separate box trigger (`sellArea`); the counter adds a
// SellingAreaController to it at creation. Creation also attaches the counter to `stageNode`,
// which applies its level at once (LevelUp). Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "shop/CustomerManager.h"
#include "shop/MoneyArea.h"
#include "stations/INodeBase.h"
#include "stations/StageNode.h"

#include <cstdint>

namespace sweetshop {

class Collider;
class SellingAreaController;

class CounterController : public Component, public INodeBase {
 public:
  static constexpr float kSpawnPeriod = 3.0f;  // seconds between two spawn attempts
  static constexpr float kServiceTime = 2.0f;  // seconds of selling per customer

  MarkerList customerList;                        // scene-set: queue positions; 0 pays
  Ref<GameObject> customer;                       // scene-set: the customer template
  Ref<GameObject> creatPos;                       // scene-set: the spawn point
  std::int32_t maxCustoemrNum = 15;               // scene-set: this counter's cap
  std::int32_t currentCustomerNum = 0;            // its customers not yet leaving
  Ref<StageNode> stageNode;                       // scene-set
  std::int32_t level = 0;                         // 1 once level 1 is applied; unused
  Ref<GameObject> sellArea;                       // scene-set: the selling area's trigger
  Ref<SellingAreaController> sellAreaController;  // added at creation
  Ref<MoneyArea> moneyArea;                       // scene-set: receives the payments
  bool isSelling = false;                         // someone sells: the head can be served
  bool hasWorker = false;                         // cashier mode; unused
  Ref<GameObject> lookAtPos;                      // scene-set: the facing of a selling player
  float waitTime = kServiceTime;                  // seconds of selling still needed
  float coolDown = 0.0f;                          // used only by CoolDown

  template <typename V>
  void Describe(V& v) {
    v("customerList", customerList);
    v("customer", customer);
    v("creatPos", creatPos);
    v("maxCustoemrNum", maxCustoemrNum);
    v("currentCustomerNum", currentCustomerNum);
    v("stageNode", stageNode);
    v("sellArea", sellArea);
    v("moneyArea", moneyArea);
    v("lookAtPos", lookAtPos);
  }

  void Awake() override;
  void Start() override;
  void Update() override;

  // INodeBase: level 1 is a normal counter, 2 and up cashier mode.
  void LevelUp(int level) override;
  void CapticalLevelUp(int level) override;
  void SpeedLevelUp(int level) override;

  // Spawns a customer at `creatPos` while below both caps ("CreatCustomer", every 3 s).
  void CreatCustomer();
  // Serves the head customer.
  void FinishOrder();
  // Moves every waiting customer one place forward.
  void LineMoveForce();
  // The first free queue position, or nullptr when every one is taken.
  GameObject* CustomerPos() const;
  void SetSeller(bool selling) { isSelling = selling; }
  RoutineHandle CoolDown();

 private:
  Routine CoolDownSteps();
  bool warnedNoManager_ = false;
  bool warnedNoTemplate_ = false;
};

// The counter's selling area: the player standing still in it sells (and turns toward the
// counter's `lookAtPos`); leaving it stops selling. Only the tag "Player" counts.
class SellingAreaController : public Component {
 public:
  Ref<CounterController> counterController;  // set by the counter
  float rotationSpeed = 5.0f;                // turning rate toward lookAtPos, per second

  template <typename V>
  void Describe(V& v) {
    v("counterController", counterController);
    v("rotationSpeed", rotationSpeed);
  }

  void Set(CounterController* counter) { counterController = counter; }
  // Switches the selling area's box collider off (cashier mode).
  void CloseCollider();

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace sweetshop
