/*
 * Drives one customer through a shop visit as a chain of walks, with Update as the point where
 * each walk ends and the flags decide what follows. GoToSalesCabinets claims a stand position and
 * RandomItem sets the amount; CarryOver gives the position back and picks another cabinet or the
 * counter. MoveToTable raises isToTable, so that arrival starts Round, which hands over to
 * SeatDown and then to the table. CustomerLeave raises isLeave, so that arrival destroys the
 * object. The flag has to be set before the walk can end, or the arrival counts as a plain stop.
 */
#include "shop/CustomerController.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "framework/EventCenter.h"
#include "shop/CounterController.h"
#include "shop/CustomerManager.h"
#include "shop/TableController.h"

#include <string>
#include <vector>

namespace sweetshop {

void CustomerController::Awake() {
  carryItem = GetComponent<CarryItemCtrl>();
  agent = GetComponent<NavMeshAgent>();
  if (carryItem) {
    if (CustomerManager* manager = CustomerManager::Instance.Get()) {
      carryItem->MaxCount = manager->custoemrMaxCount;
    } else {
      Log::Warning("shop: customer '{}' found no customer manager; it keeps a capacity of {}",
                   gameObject().Path(), carryItem->MaxCount);
    }
  } else {
    Log::Error("shop: customer '{}' has no CarryItemCtrl", gameObject().Path());
  }
  // Without an agent Walk still plays the animation, but Update returns before its arrival test,
  // so a walk has no end.
  if (!agent) Log::Error("shop: customer '{}' has no NavMeshAgent", gameObject().Path());
}

// With no earlier kind to compare against, the first wish leads to a cabinet instead of straight
// to the counter. An empty target also lets GoToSalesCabinets pass its first check.
void CustomerController::OnEnable() {
  target = nullptr;
  lastShelfsType = Shelfs::None;
}

void CustomerController::Start() {
  EventCenter::GetInstance().AddEventListener(EventTypes::isHappyPanel, this,
                                              &CustomerController::IsHappy);
  listening_ = true;
}

void CustomerController::OnDestroy() {
  // OnDestroy may run for a customer whose Start did not, and then there is no listener to take
  // out.
  if (listening_)
    EventCenter::GetInstance().RemoveEventListener(EventTypes::isHappyPanel, this,
                                                   &CustomerController::IsHappy);
  listening_ = false;
}

// ---- Walking -------------------------------------------------------------------------------

void CustomerController::Walk(const glm::vec3& destination) {
  if (NavMeshAgent* a = agent.Get()) a->SetDestination(destination);
  SetAnim("Move", true);
}

void CustomerController::ArmArrival() {
  // Owner-less like every walk's arming; it checks that its customer is still there.
  Ref<CustomerController> self(this);
  // Update takes an agent with no path and a short remaining distance as arrived. The delay keeps
  // it from testing before the agent has had time to get its path, which could end the walk at its
  // starting point.
  Timers::After(kStartWalkDelay, [self] {
    if (CustomerController* customer = self.Get()) customer->isWalk = true;
  });
}

// A null marker leaves the current walk and canCarry as they were. The marker's position is read
// once, so a marker that moves later is not followed.
void CustomerController::SetNav(GameObject* marker) {
  if (marker == nullptr) return;
  canCarry = false;
  Walk(marker->transform().position());
  ArmArrival();
}

void CustomerController::SetNav(const glm::vec3& point) {
  canCarry = false;
  Walk(point);
  ArmArrival();
}

// Unlike the other two forms this one leaves canCarry and isWalk untouched, and it changes the
// agent's stopping distance, which Update adds to its slack on later walks too.
void CustomerController::SetNav(GameObject* marker, float stopDistance) {
  if (marker == nullptr) return;
  if (NavMeshAgent* a = agent.Get()) {
    a->isStopped = false;
    a->SetDestination(marker->transform().position());
    a->stoppingDistance = stopDistance;
  }
  SetAnim("Move", true);
}

void CustomerController::Update() {
  if (!isWalk) return;
  NavMeshAgent* a = agent.Get();
  if (a == nullptr) return;
  // With a stopping distance of 1 m the customer has arrived at 1.2 m or less, provided the path
  // is gone.
  if (a->hasPath() || a->remainingDistance() > a->stoppingDistance + kArrivalSlack) return;
  isWalk = false;
  SetAnim("Move", false);
  canCarry = true;
  // Leaving is tested first and returns, so a customer due to be destroyed does not start the
  // seating routine as well.
  if (isLeave) {
    canCarry = false;
    isLeave = false;
    scene().Destroy(&gameObject());
    return;
  }
  if (isToTable) {
    canCarry = false;
    isToTable = false;
    SetAllPanelActiveFalse();
    Show(popPanel, false);
    Round();
  }
}

// ---- Shopping ------------------------------------------------------------------------------

bool CustomerController::StackFull() const {
  // A missing stack counts as full. GoToSalesCabinets and RandomItem then return early, which is
  // what lets RandomItem dereference carryItem without a check of its own.
  const CarryItemCtrl* stack = carryItem.Get();
  return stack == nullptr || stack->carryCount >= stack->MaxCount;
}

void CustomerController::GoToSalesCabinets() {
  if (StackFull() || target) return;
  CustomerManager* manager = CustomerManager::Instance.Get();
  if (manager == nullptr) return;

  // Every registered kind with a free stand position is equally likely.
  std::vector<Shelfs> wishable;
  for (Shelfs kind : manager->shelfsList) {
    const MarkerList* list = manager->TargetsOf(kind);
    if (list != nullptr && !list->empty()) wishable.push_back(kind);
  }
  if (wishable.empty()) {
    RetryLater("GoToSalesCabinets", &CustomerController::GoToSalesCabinets);
    return;
  }
  // The upper bound is exclusive, so the draw is a valid index. With two wishable kinds, a
  // customer that has just bought one of them goes to the counter on half of its draws.
  targetType = wishable[static_cast<std::size_t>(
      Random::Global().Range(0, static_cast<std::int32_t>(wishable.size())))];

  // Drawing the kind just bought ends the shopping.
  if (targetType == lastShelfsType) {
    GoToCounter();
    return;
  }

  // The dereference holds because wishable only took kinds whose list was present earlier in this
  // same call.
  MarkerList& list = *manager->TargetsOf(targetType);
  GameObject* free = nullptr;
  std::int32_t index = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    GameObject* marker = list[i].Get();
    // Being listed is not enough. CarryOver puts a position back in the list while its customer is
    // still parented to it, so the child count keeps others away until that customer moves on.
    if (marker != nullptr && marker->transform().childCount() == 0) {
      free = marker;
      index = static_cast<std::int32_t>(i);
      break;
    }
  }
  if (free == nullptr) {
    RetryLater("GoToSalesCabinets", &CustomerController::GoToSalesCabinets);
    return;
  }

  isFinish = false;
  target = free;
  transform().SetParent(&free->transform(), true);
  // The claim comes after target is set, because target is the entry to remove. The saved index
  // was counted before this removal, so afterwards it no longer points at the claimed position.
  manager->RemoveCustomerTarget(targetType, target);
  lastShelfsType = targetType;
  lastTransformPos = index;
  SetNav(free);
  RandomItem();
}

void CustomerController::RandomItem() {
  if (StackFull()) return;
  const CarryItemCtrl& stack = *carryItem;
  const std::int32_t room = stack.MaxCount - stack.carryCount;
  // A capacity of 4 with 1 carried leaves room for 3, so the draw gives 1, 2 or 3.
  leftNeedNum = Random::Global().Range(1, room + 1);
  SetAllPanelActiveFalse();
  // The icon has to be active before ShowNeedTxt is called below, since that method skips the
  // label while the icon is hidden.
  Show(isGoToGetItem, true);
  if (Image* icon = needItemImage.Get()) {
    if (const ItemInfo* catalogue = itemInfo.Get())
      icon->SetSprite(catalogue->ItemIcon(targetType));
  }
  ShowNeedTxt(leftNeedNum);
}

void CustomerController::ShowNeedTxt(std::int32_t num) {
  GameObject* icon = isGoToGetItem.Get();
  Text* label = needNumTxt.Get();
  if (icon == nullptr || label == nullptr || !icon->activeSelf()) return;
  label->SetText(std::to_string(num));
}

// The position is returned while target still names it, and target is cleared before the next
// step, because GoToSalesCabinets does nothing while a claim is held.
void CustomerController::CarryOver() {
  isFinish = true;
  if (CustomerManager* manager = CustomerManager::Instance.Get())
    manager->AddCustomerTarget(lastShelfsType, target);
  target = nullptr;
  canCarry = false;
  if (StackFull()) {
    Log::Info("物品满到柜台");
    GoToCounter();
  } else {
    GoToSalesCabinets();
  }
}

void CustomerController::GoToCounter() {
  SetAllPanelActiveFalse();
  Show(isGoToCounter, true);
  CounterController* counter = counterController.Get();
  GameObject* place = counter != nullptr ? counter->CustomerPos() : nullptr;
  // A missing counter is handled like a full queue: the customer asks again after the delay. It
  // keeps its old parent meanwhile, so a stand position it came from stays occupied.
  if (place == nullptr) {
    // The queue is full: wait where it stands.
    RetryLater("GoToCounter", &CustomerController::GoToCounter);
    return;
  }
  SetNav(place);
  transform().SetParent(&place->transform(), true);
}

// ---- At the table --------------------------------------------------------------------------

void CustomerController::MoveToTable(GameObject* chair) {
  if (chair == nullptr) return;
  isToTable = true;
  SetAllPanelActiveFalse();
  Show(isGoToTable, true);
  seat = chair;
  Transform* parent = chair->transform().parent();
  tableController =
      parent != nullptr ? parent->gameObject().GetComponentInParent<TableController>() : nullptr;
  // The walk goes on without a table; SeatDownSteps then destroys the goods instead of laying them
  // down.
  if (!tableController) Log::Error("shop: chair '{}' belongs to no table", chair->Path());
  SetNav(chair->transform().position());
  transform().SetParent(&chair->transform(), true);
}

RoutineHandle CustomerController::Round() {
  return StartRoutine("Round", RoundSteps());
}

Routine CustomerController::RoundSteps() {
  const glm::quat start = transform().rotation();
  const glm::quat end = seat ? seat->transform().rotation() : start;
  float elapsed = 0.0f;
  while (elapsed < kTurnSeconds) {
    // Normalised linear interpolation along the shorter arc.
    const float t = elapsed / kTurnSeconds;
    // A quaternion and its negative describe the same rotation. Flipping the sign when the dot
    // product is negative keeps the blend from turning the long way round.
    const glm::quat to = glm::dot(start, end) < 0.0f ? -end : end;
    transform().SetRotation(glm::normalize(start * (1.0f - t) + to * t));
    elapsed += scene().clock().deltaTime;
    co_await NextFrame();
  }
  // The loop stops once elapsed reaches kTurnSeconds, so its last blend falls short of the chair's
  // facing; this sets it exactly.
  transform().SetRotation(end);
  SetAnim("Sit", true);
  SeatDown();
}

RoutineHandle CustomerController::SeatDown() {
  return StartRoutine("SeatDown", SeatDownSteps());
}

Routine CustomerController::SeatDownSteps() {
  while (carryItem && carryItem->GetListCount() > 0) {
    co_await Seconds(kUnloadStep);
    // The stack is fetched again after each wait, since it may have been destroyed in between.
    // Four goods take at least 0.2 s at 0.05 s each.
    CarryItemCtrl* stack = carryItem.Get();
    if (stack == nullptr) break;
    GameObject* good = stack->GetLastItem();
    if (TableController* table = tableController.Get()) {
      table->PutFooOnTable(good);
    } else if (good != nullptr) {
      scene().Destroy(good);  // no table to put it on
    }
  }
  // The table is told only after the unloading loop has ended; with an empty stack that is at
  // once.
  if (TableController* table = tableController.Get()) table->SeatDown();
}

void CustomerController::Eat() {
  Show(popPanel, false);
  SetAllPanelActiveFalse();
  Show(isHappy, true);
  SetAnim("Eat", true);
}

void CustomerController::CustomerLeave() {
  isLeave = true;
  CounterController* counter = counterController.Get();
  // The count drops when the customer sets off, not when it is destroyed, so call this once per
  // customer.
  if (counter != nullptr) counter->currentCustomerNum -= 1;
  Show(popPanel, false);
  SetAnim("Eat", false);
  SetAnim("Sit", false);
  // Dropping the parent frees the chair for the whole walk back.
  transform().SetParent(nullptr, true);
  GameObject* home = counter != nullptr ? counter->creatPos.Get() : nullptr;
  if (home != nullptr) {
    SetNav(home);
  } else {
    Log::Warning("shop: customer '{}' has no spawn point to walk back to", gameObject().Path());
    scene().Destroy(&gameObject());
  }
}

void CustomerController::IsHappy() {
  // The event reaches each listening customer, so those still shopping or seated must ignore it
  // and keep their icon.
  if (!isLeave) return;
  SetAllPanelActiveFalse();
  Show(isHappy, true);
}

void CustomerController::RetryLater(const char* name, void (CustomerController::*step)()) {
  // A retry already waiting under this name is dropped and the delay starts over, so repeated
  // calls do not pile up draws.
  CancelInvoke(name);
  Invoke(name, kRetryDelay, [this, step] { (this->*step)(); });
}

// ---- Bubble and animator -------------------------------------------------------------------

void CustomerController::SetAllPanelActiveFalse() {
  Show(isGoToCounter, false);
  Show(isGoToGetItem, false);
  Show(isGoToTable, false);
  Show(isHappy, false);
}

void CustomerController::Show(const Ref<GameObject>& icon, bool visible) {
  if (GameObject* object = icon.Get()) object->SetActive(visible);
}

void CustomerController::SetAnim(std::string_view name, bool value) {
  if (Animator* animator = anim.Get()) animator->SetBool(name, value);
}

}  // namespace sweetshop
