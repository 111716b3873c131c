/*
 * Shares out stand positions by editing the cabinets' own lists: a claim erases a marker, a
 * release appends it, and both reach the list through TargetsOf, which yields nothing once the
 * cabinet is gone. Two separate numbers, the customer limit and the carry capacity, grow through
 * registration and through the level-up event. Start must run before that event is raised, or the
 * step is missed.
 */
#include "shop/CustomerManager.h"

#include "engine/core/Log.h"
#include "engine/ui/Input.h"
#include "framework/EventCenter.h"

#include <algorithm>
#include <cstdint>

namespace sweetshop {

void CustomerManager::Awake() {
  Instance = this;
}

void CustomerManager::Start() {
  EventCenter::GetInstance().AddEventListener(EventTypes::CustomerCapticalLevelUp, this,
                                              &CustomerManager::CustomerCarryLevelUp);
  listening_ = true;
}

void CustomerManager::OnDestroy() {
  if (listening_)
    EventCenter::GetInstance().RemoveEventListener(EventTypes::CustomerCapticalLevelUp, this,
                                                   &CustomerManager::CustomerCarryLevelUp);
  listening_ = false;
}

void CustomerManager::Update() {
  if (Input::GetKeyDown(Key::Escape)) DumpTargets();
}

void CustomerManager::DumpTargets() const {
  for (Shelfs kind : shelfsList) {
    auto it = customerTargets.find(kind);
    if (it == customerTargets.end()) continue;
    const MarkerList* list = it->second.Get();
    if (list == nullptr) continue;
    for (const Ref<GameObject>& marker : *list) {
      Log::Info(EnumName(kind));
      // A marker that has been destroyed but is still listed prints as null.
      Log::Info(marker ? marker->name() : std::string("null"));
    }
  }
  Log::Info("MaxCusotmerNum{}", maxCustomerNum);
}

void CustomerManager::AddDictioonary(Shelfs shelfs, MarkerList& transformList,
                                     Component& listOwner) {
  if (std::find(shelfsList.begin(), shelfsList.end(), shelfs) == shelfsList.end())
    shelfsList.push_back(shelfs);
  if (customerTargets.contains(shelfs)) return;  // the first cabinet of a kind speaks for it
  // Only a pointer to the list is stored, so transformList must be a member of listOwner and not a
  // temporary.
  customerTargets.emplace(shelfs, StandPositions(transformList, listOwner));
  const auto added = static_cast<std::int64_t>(transformList.size());
  // The sum is made in 64 bits and clamped, so 2147483646 plus 3 gives 2147483647 instead of
  // overflowing.
  maxCustomerNum = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      static_cast<std::int64_t>(maxCustomerNum) + added, INT32_MIN, INT32_MAX));
}

MarkerList* CustomerManager::TargetsOf(Shelfs shelfs) {
  auto it = customerTargets.find(shelfs);
  // An empty list is a different answer from nullptr: the kind is registered, but its positions
  // are all claimed.
  return it == customerTargets.end() ? nullptr : it->second.Get();
}

void CustomerManager::AddCustomerTarget(Shelfs shelfs, const Ref<GameObject>& target) {
  MarkerList* list = TargetsOf(shelfs);
  if (list == nullptr || !target) return;
  // A released position goes to the end, and customers scan from the front, so positions that were
  // already free are taken first.
  if (std::find(list->begin(), list->end(), target) == list->end()) list->push_back(target);
}

void CustomerManager::RemoveCustomerTarget(Shelfs shelfs, const Ref<GameObject>& target) {
  MarkerList* list = TargetsOf(shelfs);
  if (list == nullptr) return;
  auto it = std::find(list->begin(), list->end(), target);
  // Erasing shifts the later markers down by one, so indices and iterators into the list taken
  // before a claim no longer hold.
  if (it != list->end()) list->erase(it);
}

void CustomerManager::CustomerCarryLevelUp() {
  // The bound is tested before the step: from 4, with a bound of 5 and a step of 3, the capacity
  // becomes 7 and later events leave it there.
  if (custoemrMaxCount >= levelUpMax) return;
  const std::int64_t next = static_cast<std::int64_t>(custoemrMaxCount) + levelUpIncrease;
  custoemrMaxCount =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(next, INT32_MIN, INT32_MAX));
}

// The number is added to the limit, not assigned: 10 with an argument of 5 becomes 15, and a
// negative argument lowers it.
void CustomerManager::ResetMaxCustoemr(std::int32_t num) {
  const std::int64_t next = static_cast<std::int64_t>(maxCustomerNum) + num;
  maxCustomerNum = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, INT32_MIN, INT32_MAX));
}

}  // namespace sweetshop
