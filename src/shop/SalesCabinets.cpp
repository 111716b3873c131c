/*
 * Moves goods one at a time between carriers, slots and customers, driven by the physics trigger
 * callbacks. Stocking and handing out share two records that must agree: a child under a slot
 * marker makes that slot taken, and currentNum counts those children. A hand-out also starts the
 * cool-down routine, which blocks further hand-outs until it has run out. The station node sets
 * the upper limit through CapticalLevelUp, and the delayed registration in Start is what makes the
 * stands known to the customer manager.
 */
#include "shop/SalesCabinets.h"

#include "engine/animation/Tween.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "framework/EventCenter.h"
#include "framework/GameSounds.h"
#include "goods/CarryItemCtrl.h"
#include "shop/CustomerController.h"
#include "staff/AITargetTransform.h"
#include "staff/StaffController.h"
#include "staff/StaffManager.h"
#include "state/Money.h"

#include <algorithm>

namespace sweetshop {
namespace {

bool IsTaken(const Ref<GameObject>& marker) {
  return marker && marker->transform().childCount() > 0;
}

}  // namespace

void SalesCabinets::Awake() {
  currentNum = 0;
  // Copied before Start's timer passes customerList to the manager, so IsOwnStand still knows a
  // stand after it was claimed.
  standPositions_ = customerList;
  AttachToStation();
}

bool SalesCabinets::IsOwnStand(const GameObject* marker) const {
  // Without this test a customer with no target would match a stand whose object is gone, since
  // both give a null pointer.
  if (marker == nullptr) return false;
  return std::any_of(standPositions_.begin(), standPositions_.end(),
                     [marker](const Ref<GameObject>& stand) { return stand.Get() == marker; });
}

void SalesCabinets::Start() {
  // Owner-less, as the cabinet's registration is meant to be; it checks its cabinet itself.
  Ref<SalesCabinets> self(this);
  Timers::After(kRegisterDelay, [self] {
    SalesCabinets* cabinet = self.Get();
    if (cabinet == nullptr || cabinet->isDestroying()) return;
    CustomerManager* manager = CustomerManager::Instance.Get();
    SWEETSHOP_GUARD_NOT_NULL(
        manager, Warning, "shop: cabinet '{}' found no customer manager; customers will not come",
        cabinet->gameObject().Path());
    manager->AddDictioonary(cabinet->shelfs, cabinet->customerList, *cabinet);
  });
  if (GameObject* holder = targetInfo.Get()) {
    if (auto* source = holder->GetComponent<AITargetTransform>()) {
      aITargetInfo = source->Info();
    } else {
      Log::Warning("shop: cabinet '{}': targetInfo '{}' has no AITargetTransform",
                   gameObject().Path(), holder->Path());
    }
  }
  EventCenter::GetInstance().EventTrigger(EventTypes::CustomerCapticalLevelUp);
}

void SalesCabinets::OnTriggerStay(Collider& other) {
  if (other.CompareTag("Player")) {
    if (CarryItemCtrl* carrier = other.GetComponentInParent<CarryItemCtrl>()) Stock(*carrier);
  } else if (other.CompareTag("Worker")) {
    StockByWorker(other.gameObject());
  } else if (other.CompareTag("Customer")) {
    HandOut(other.gameObject());
  }
}

void SalesCabinets::OnTriggerExit(Collider& other) {
  if (other.CompareTag("Worker")) staffIsLeave = false;
}

bool SalesCabinets::Stock(CarryItemCtrl& carrier) {
  if (currentNum >= maxNum) return false;
  for (const Ref<GameObject>& slot : foodPos) {
    if (carrier.GetListCount() == 0) return false;
    if (!slot || IsTaken(slot)) continue;
    GameObject* good = carrier.GiveItem(type);
    // GiveItem yielded nothing for this kind, and trying the next free slot would not change that.
    if (good == nullptr) return false;
    // A good handed over while still jumping onto the carrier's pile must not fly on.
    Tweens::Kill(*good);
    if (auto* collider = good->GetComponent<Collider>()) collider->SetEnabled(false);
    // The new child is what marks the slot taken, so currentNum has to rise in the same call.
    good->transform().SetParent(&slot->transform(), true);
    good->transform().SetPositionAndRotation(slot->transform().position(),
                                             slot->transform().rotation());
    ++currentNum;
    if (carrier.isPlayer) GameSounds::Play(GameSounds::kPlace);
    return true;
  }
  return false;
}

void SalesCabinets::StockByWorker(GameObject& workerObject) {
  StaffController* worker = workerObject.GetComponentInParent<StaffController>();
  if (worker == nullptr || !worker->canCarry || currentNum >= maxNum) return;
  CarryItemCtrl* carrier = worker->carryItemCtrl.Get();
  if (carrier == nullptr) carrier = workerObject.GetComponentInParent<CarryItemCtrl>();
  if (carrier == nullptr || !Stock(*carrier)) return;
  // Every worker that hands over its last good here is released, however many stand here.
  if (carrier->carryList.empty()) staffIsLeave = true;
  worker->HandedOver();
}

void SalesCabinets::HandOut(GameObject& customerObject) {
  CustomerController* customer = customerObject.GetComponentInParent<CustomerController>();
  if (customer == nullptr || coolDown != 0.0f || !customer->canCarry) return;
  if (!IsOwnStand(customer->target.Get())) return;
  for (const Ref<GameObject>& slot : foodPos) {
    // Tested before the stock: with one good left and a need of 1, the first call empties the
    // cabinet, and a later call must still reach CarryOver.
    if (customer->leftNeedNum <= 0 && !customer->isFinish) {
      customer->CarryOver();
      return;
    }
    if (currentNum <= 0) return;
    if (!IsTaken(slot)) continue;
    CarryItemCtrl* carrier = customer->carryItem.Get();
    // A full stack would refuse the good; it stays here and stays counted.
    if (carrier == nullptr || carrier->carryCount >= carrier->MaxCount) return;
    // IsTaken has shown that the slot exists and has a child, so index 0 is valid.
    GameObject* good = &slot->transform().GetChild(0)->gameObject();
    carrier->Carry(type, good, false);
    CoolDown();
    customer->leftNeedNum -= 1;
    customer->ShowNeedTxt(customer->leftNeedNum);
    --currentNum;
    return;
  }
}

RoutineHandle SalesCabinets::CoolDown() {
  return StartRoutine("CoolDown", CoolDownSteps());
}

Routine SalesCabinets::CoolDownSteps() {
  coolDown = kCoolDown;
  while (coolDown > 0.0f) {
    coolDown -= scene().clock().deltaTime;
    co_await NextFrame();
  }
  // HandOut tests for exactly 0, while the countdown normally ends below it: steps of 0.02 leave
  // about 0.03, 0.01, then -0.01.
  coolDown = 0.0f;
}

void SalesCabinets::AttachToStation() {
  // Saved before the node knows this cabinet, because CapticalLevelUp overwrites maxNum.
  baseMaxNum_ = maxNum;
  if (StageNode* node = stageNode.Get()) node->Set(this);
}

void SalesCabinets::CapticalLevelUp(int i) {
  // Computed from the base and not from the present maxNum, so a repeated level adds nothing
  // twice: base 9, increase 3 and level 2 give 15 each time.
  maxNum = SaturateToInt32(std::int64_t{baseMaxNum_} + std::int64_t{numIncrease} * i);
  if (i > 0 && maxNum > static_cast<std::int64_t>(foodPos.size())) {
    Log::Warning("shop: cabinet '{}' holds {} goods at capacity level {} but has {} slots",
                 gameObject().Path(), maxNum, i, foodPos.size());
  }
}

}  // namespace sweetshop
