/*
 * Runs a shop queue whose only record is the scene hierarchy: a customer parented to a marker
 * occupies that place. A repeating timer spawns customers, while the per-frame update counts down
 * service time and hands the front customer to FinishOrder, which sends it off, books the sale and
 * pulls the line forward. The selling area's trigger callbacks and LevelUp drive all this through
 * the shared isSelling flag. Awake must link the area before the stage node, because applying a
 * level may need to close that area.
 */
#include "shop/CounterController.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "framework/EventCenter.h"
#include "framework/GameSounds.h"
#include "player/Joystick.h"
#include "shop/CustomerController.h"
#include "state/GameStats.h"
#include "stations/StageManager.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

namespace sweetshop {
namespace {

// Reads only the marker's first child, so a place must never hold two customers. An unset marker,
// an empty one and a child without the component all give nullptr.
CustomerController* CustomerAt(const Ref<GameObject>& position) {
  GameObject* marker = position.Get();
  if (marker == nullptr || marker->transform().childCount() == 0) return nullptr;
  return marker->transform().GetChild(0)->gameObject().GetComponent<CustomerController>();
}

}  // namespace

void CounterController::Awake() {
  if (GameObject* area = sellArea.Get()) {
    auto* controller = area->AddComponent<SellingAreaController>();
    controller->counterController = this;
    sellAreaController = controller;
  } else {
    Log::Warning("shop: counter '{}' has no sellArea; nobody can sell here", gameObject().Path());
  }
  if (customerList.empty())
    Log::Error("shop: counter '{}' has no queue positions", gameObject().Path());
  // Comes after the selling area is linked: attaching applies the level at once, and from level 2
  // on LevelUp needs sellAreaController to close the collider.
  if (StageNode* node = stageNode.Get()) node->Set(this);
}

void CounterController::Start() {
  InvokeRepeating("CreatCustomer", kSpawnPeriod, kSpawnPeriod, [this] { CreatCustomer(); });
}

void CounterController::Update() {
  if (!isSelling || customerList.empty()) return;
  const Ref<GameObject>& payingPlace = customerList.front();
  if (!payingPlace || payingPlace->transform().childCount() == 0) return;
  // The countdown also runs while the head is still walking up. If that walk takes longer than the
  // time left, waitTime goes below 0 and the customer is served on the first frame it stands
  // still.
  waitTime -= scene().clock().deltaTime;
  CustomerController* head = CustomerAt(payingPlace);
  if (head != nullptr && !head->isWalk && waitTime < 0.0f) {
    waitTime = kServiceTime;
    FinishOrder();
  }
}

// ---- Customers -----------------------------------------------------------------------------

void CounterController::CreatCustomer() {
  CustomerManager* manager = CustomerManager::Instance.Get();
  if (manager == nullptr) {
    if (!warnedNoManager_)
      Log::Warning("shop: counter '{}' found no customer manager", gameObject().Path());
    warnedNoManager_ = true;
    return;
  }
  // The smaller cap wins: with a manager cap of 4 and a counter cap of 15, spawning stops at 4.
  if (currentCustomerNum >= manager->maxCustomerNum || currentCustomerNum >= maxCustoemrNum) return;
  GameObject* original = customer.Get();
  GameObject* spawn = creatPos.Get();
  if (original == nullptr || spawn == nullptr) {
    if (!warnedNoTemplate_)
      Log::Error("shop: counter '{}' lacks its customer template or creatPos", gameObject().Path());
    warnedNoTemplate_ = true;
    return;
  }
  const Transform& at = spawn->transform();
  GameObject* copy =
      scene().Instantiate(*original, at.position(), at.rotation(), &spawn->transform());
  if (copy == nullptr) return;
  ++currentCustomerNum;
  copy->transform().SetPositionAndRotation(at.position(), at.rotation());
  auto* newcomer = copy->GetComponent<CustomerController>();
  SWEETSHOP_GUARD_NOT_NULL(newcomer, Error,
                           "shop: counter '{}': the customer template has no CustomerController",
                           gameObject().Path());
  newcomer->counterController = this;
  if (NavMeshAgent* agent = newcomer->agent.Get()) agent->SetEnabled(true);
  newcomer->GoToSalesCabinets();
}

// Sends the head off first and moves the line last. A follower parented to a place whose old
// customer is still there would be its second child, and CustomerAt would keep returning the old
// one.
void CounterController::FinishOrder() {
  CustomerController* head = customerList.empty() ? nullptr : CustomerAt(customerList.front());
  if (head == nullptr) return;
  GameObject* chair = nullptr;
  if (StageManager* stage = StageManager::instance.Get()) chair = stage->GetChair();
  if (chair != nullptr) {
    head->MoveToTable(chair);
  } else {
    head->CustomerLeave();
  }
  EventCenter::GetInstance().EventTrigger(EventTypes::isHappyPanel);
  GameSounds::Play(GameSounds::kSale);
  CarryItemCtrl* goods = head->carryItem.Get();
  if (MoneyArea* pile = moneyArea.Get(); pile != nullptr && goods != nullptr)
    pile->SetAllPrice(goods->GetItemList());
  GameStats& stats = GameStats::Current();
  stats.customersServed += 1;
  if (goods != nullptr) stats.goodsSold += goods->GetListCount();
  LineMoveForce();
}

void CounterController::LineMoveForce() {
  // Goes front to back so each place is vacated before the next customer takes it. With places 1
  // and 2 taken out of 0 to 3, 1 moves to 0, 2 moves to 1, and the empty place 3 ends the loop.
  for (std::size_t i = 1; i < customerList.size(); ++i) {
    GameObject* from = customerList[i].Get();
    GameObject* to = customerList[i - 1].Get();
    if (from == nullptr || to == nullptr || from->transform().childCount() == 0) break;
    GameObject& waiting = from->transform().GetChild(0)->gameObject();
    waiting.transform().SetParent(&to->transform(), true);
    if (auto* next = waiting.GetComponent<CustomerController>()) next->SetNav(to);
  }
}

GameObject* CounterController::CustomerPos() const {
  for (const Ref<GameObject>& position : customerList) {
    if (position && position->transform().childCount() == 0) return position.Get();
  }
  return nullptr;
}

// ---- Station levels ------------------------------------------------------------------------

void CounterController::LevelUp(int newLevel) {
  Log::Info("levelUp" + gameObject().name());
  if (newLevel == 1) level = 1;
  if (newLevel >= 2) {
    // The collider goes off before the flag is set, so an exit callback raised by the switch-off
    // could not leave isSelling false.
    if (SellingAreaController* area = sellAreaController.Get()) area->CloseCollider();
    isSelling = true;
    hasWorker = true;
  }
}

void CounterController::CapticalLevelUp(int /*level*/) {}
void CounterController::SpeedLevelUp(int /*level*/) {}

RoutineHandle CounterController::CoolDown() {
  return StartRoutine("CoolDown", CoolDownSteps());
}

Routine CounterController::CoolDownSteps() {
  coolDown = 0.05f;
  // With 0.02 s frames the value runs 0.03, 0.01, -0.01, so the loop ends after three passes and
  // the overshoot is reset to exactly 0.
  while (coolDown > 0.0f) {
    coolDown -= scene().clock().deltaTime;
    co_await NextFrame();
  }
  coolDown = 0.0f;
}

// ---- Selling area --------------------------------------------------------------------------

void SellingAreaController::CloseCollider() {
  if (auto* box = GetComponent<Collider>()) box->SetEnabled(false);
}

void SellingAreaController::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player")) return;
  if (CounterController* counter = counterController.Get()) counter->isSelling = true;
}

void SellingAreaController::OnTriggerStay(Collider& other) {
  if (!other.CompareTag("Player") || !Joystick::IsStill()) return;
  CounterController* counter = counterController.Get();
  if (counter == nullptr) return;
  // Set before the lookAtPos check, so a counter without a facing still sells and merely skips the
  // turn.
  counter->isSelling = true;
  GameObject* facing = counter->lookAtPos.Get();
  if (facing == nullptr) return;
  Transform& player = other.gameObject().transform();
  // Each frame covers a share of the remaining turn, so it slows as it nears the facing: rate 5 at
  // 0.02 s gives 0.1. The clamp keeps frames longer than 0.2 s from turning past it.
  const float t = std::clamp(rotationSpeed * scene().clock().deltaTime, 0.0f, 1.0f);
  player.SetRotation(glm::slerp(player.rotation(), facing->transform().rotation(), t));
}

void SellingAreaController::OnTriggerExit(Collider& other) {
  if (!other.CompareTag("Player")) return;
  if (CounterController* counter = counterController.Get()) counter->isSelling = false;
}

}  // namespace sweetshop
