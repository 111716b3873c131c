/*
 * Runs a table through a cycle: chairs are handed out, arrivals are counted, a timed coroutine
 * eats the goods and pays for them, and removing the trash resets the counts. Each stage starts
 * the next: the SeatDown call that fills the table starts EatFood, the routine ends in
 * CreateTrash, and the GiveTrash call that takes the last piece leads to Clear. Goods and trash
 * are held as references that may die elsewhere, so the stacks are purged of dead entries before
 * they are counted.
 */
#include "shop/TableController.h"

#include <cstddef>

#include "engine/animation/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "goods/ItemTypes.h"
#include "goods/Settings.h"
#include "shop/CustomerController.h"
#include "staff/CleanerController.h"
#include "staff/StaffManager.h"

namespace sweetshop {

void TableController::Start() {
  isAvailable = true;
}

GameObject* TableController::GetChair() {
  const std::int32_t index = customerNum;
  if (index < 0 || static_cast<std::size_t>(index) >= chairsPos.size()) {
    Log::Error("shop: table {} has no chair {} ({} chairs, {} seats); closing it",
               gameObject().Path(), index, chairsPos.size(), maxCustomerNum);
    isAvailable = false;
    return nullptr;
  }
  // With 4 seats the calls see index 0, 1, 2 and 3, and the one that sees 3 closes the table.
  if (index + 1 == maxCustomerNum) isAvailable = false;  // the last chair of the meal
  customerNum = index + 1;
  return chairsPos[static_cast<std::size_t>(index)].Get();
}

void TableController::Clear() {
  isAvailable = true;
  customerNum = 0;
  customerOnSeat = 0;
}

float TableController::GetEatSpeed(int num) {
  return num > 0 ? kMealSeconds / static_cast<float>(num) : kMealSeconds;
}

// ---- The meal ------------------------------------------------------------------------------

void TableController::PutFooOnTable(GameObject* foodItem) {
  if (foodItem == nullptr) return;
  GameObject* place = itemPos.Get();
  if (place == nullptr) {
    Log::Error("shop: table {} has no itemPos; the good is dropped", gameObject().Path());
    scene().Destroy(foodItem);
    return;
  }
  std::erase_if(foodStack, [](const Ref<GameObject>& good) { return !good; });
  foodItem->transform().SetParent(&place->transform(), true);
  const auto* marker = foodItem->GetComponent<ItemTypes>();
  const float spacing =
      Settings::GetItemDistance(marker != nullptr ? marker->itemType : ItemType::Nothing);
  // Counts the goods already there, before this one is added: the first lands at 0, the third at
  // twice its spacing.
  const float height = spacing * static_cast<float>(foodStack.size());
  Tweens::DOLocalJump(foodItem->transform(), glm::vec3(0.0f, height, 0.0f), kPutJumpPower, 1,
                      kPutDuration);
  foodStack.emplace_back(foodItem);
}

void TableController::SeatDown() {
  customerOnSeat += 1;
  // Equality lets only the call that fills the last seat start the meal; a further call could not
  // start a second one.
  if (customerOnSeat != maxCustomerNum) return;
  std::erase_if(foodStack, [](const Ref<GameObject>& good) { return !good; });
  foodNum = static_cast<std::int32_t>(foodStack.size());
  EatFood();
}

RoutineHandle TableController::EatFood() {
  return StartRoutine("EatFood", EatFoodSteps());
}

// Finds customers through the hierarchy, so a customer takes part only while it is parented
// somewhere below its chair marker.
template <typename F>
void TableController::ForEachSeated(F&& f) {
  for (const Ref<GameObject>& chair : chairsPos) {
    GameObject* marker = chair.Get();
    if (marker == nullptr) continue;
    if (auto* customer = marker->GetComponentInChildren<CustomerController>()) f(*customer);
  }
}

Routine TableController::EatFoodSteps() {
  ForEachSeated([](CustomerController& customer) { customer.Eat(); });
  std::erase_if(foodStack, [](const Ref<GameObject>& good) { return !good; });
  // Each good has its due time from the start of the meal, so the waits' frame rounding never
  // adds up: the meal ends 6.5 s after it began whatever the number of goods.
  const double start = scene().clock().time;
  // With no goods this floating-point division gives infinity, which is never used: the loop is
  // skipped and the customers leave at once.
  const double step = static_cast<double>(kMealSeconds) / static_cast<double>(foodStack.size());
  for (int eaten = 1; !foodStack.empty(); ++eaten) {
    // For 5 goods the due times are 1.3, 2.6 and so on up to 6.5 s; if the first wait ends at
    // 1.32, the next lasts only 1.28.
    const double due = start + step * eaten;
    co_await Seconds(static_cast<float>(due - scene().clock().time));
    // The stack may have changed during the wait, and back() on an empty one is undefined.
    if (foodStack.empty()) break;
    Ref<GameObject> good = foodStack.back();
    foodStack.pop_back();
    if (GameObject* alive = good.Get()) scene().Destroy(alive);
    // Pays even when the good itself was destroyed during the wait. The upper bound of Range is
    // exclusive, hence the + 1.
    if (MoneyArea* pile = moneyArea.Get())
      pile->GenerateMoney(Random::Global().Range(kMinPayment, kMaxPayment + 1));
  }
  ForEachSeated([](CustomerController& customer) { customer.CustomerLeave(); });
  CreateTrash();
}

void TableController::CreateTrash() {
  GameObject* original = trash.Get();
  GameObject* place = itemPos.Get();
  if (original != nullptr && place != nullptr) {
    GameObject* copy = scene().Instantiate(*original, &place->transform());
    copy->transform().SetLocalPosition(glm::vec3(0.0f));
    copy->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    trashStack.emplace_back(copy);
  } else {
    Log::Error("shop: table {} lacks its trash template or itemPos", gameObject().Path());
  }
  if (StaffManager* manager = StaffManager::instance.Get()) manager->AddAITarget(aiTargetInfo);
}

// ---- Clearing ------------------------------------------------------------------------------

bool TableController::GiveTrash(CarryItemCtrl& carrier) {
  std::erase_if(trashStack, [](const Ref<GameObject>& item) { return !item; });
  // Empty on entry must give false: true would let a player standing beside a table in mid-meal
  // clear it.
  if (trashStack.empty()) return false;
  if (!carrier.Carry(ItemType::Trash, trashStack, false)) return false;
  return trashStack.empty();
}

void TableController::OnTriggerStay(Collider& other) {
  if (other.CompareTag("Player")) {
    CarryItemCtrl* carrier = other.GetComponentInParent<CarryItemCtrl>();
    if (carrier == nullptr || !GiveTrash(*carrier)) return;
    if (StaffManager* manager = StaffManager::instance.Get()) manager->RemoveTarget(aiTargetInfo);
    Clear();
  } else if (other.CompareTag("Cleaner")) {
    CleanerController* robot = CleanerController::instance.Get();
    if (robot == nullptr || !robot->canCarry) return;
    CarryItemCtrl* carrier = robot->carryItemCtrl.Get();
    if (carrier == nullptr) carrier = other.GetComponentInParent<CarryItemCtrl>();
    if (carrier == nullptr || !GiveTrash(*carrier)) return;
    // Copied: the calls below may send the robot elsewhere and change what it holds.
    const AITargetInfo done = aiTargetInfo;
    if (StaffManager* manager = StaffManager::instance.Get()) manager->RemoveTarget(done);
    // Looked up again because the robot may be gone after RemoveTarget.
    if (CleanerController* stillThere = CleanerController::instance.Get())
      stillThere->SetWork(done);
    Clear();
  }
}

}  // namespace sweetshop
