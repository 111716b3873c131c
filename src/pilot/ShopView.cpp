/*
 * Turns the scene's live components into plain lists and answers that a pilot can plan errands
 * from. Refresh rebuilds the member lists of references, and Sources and Sinks then walk those
 * lists to report where goods can be picked up or dropped, so both are only as current as the last
 * Refresh. The remaining helpers work from their argument alone. Stock counts are read from the
 * stations at the moment of the call.
 */
#include "pilot/ShopView.h"

#include "engine/core/Scene.h"
#include "game/ShopRoad.h"
#include "goods/CarryItemCtrl.h"
#include "goods/CreatMachine.h"
#include "goods/CreatMachineNoGravity.h"
#include "goods/ItemTypes.h"
#include "goods/MixedMachine.h"
#include "goods/MixedTrigger.h"
#include "goods/TrashBox.h"
#include "shop/CounterController.h"
#include "shop/MoneyArea.h"
#include "shop/SalesCabinets.h"
#include "shop/TableController.h"
#include "stations/Area.h"
#include "stations/OfflineRewardPanel.h"
#include "stations/StageNode.h"

#include <algorithm>

namespace sweetshop {
namespace {

template <typename T>
void Gather(const Scene& scene, std::vector<Ref<T>>& out) {
  // Clearing first keeps repeated refreshes from piling up duplicates. The entries are references,
  // so readers call Get() and check for null.
  out.clear();
  for (T* component : scene.FindObjectsOfType<T>()) out.emplace_back(component);
}

int StackSize(const GoodsStack& stack) {
  return static_cast<int>(stack.size());
}

}  // namespace

void ShopView::Refresh(Scene& scene) {
  Gather(scene, pads);
  Gather(scene, piles);
  Gather(scene, counters);
  Gather(scene, machines);
  Gather(scene, flatMachines);
  Gather(scene, mixers);
  Gather(scene, mixOutputs);
  Gather(scene, cabinets);
  Gather(scene, tables);
  Gather(scene, trashBoxes);
  Gather(scene, nodes);
  Gather(scene, offers);
  Gather(scene, roads);
}

// The object's own colliders are tried before those found through its children, and solid or
// disabled ones are passed over. Null means there is no volume to stand in, and Sources and Sinks
// then leave the station out.
Collider* ShopView::VolumeOf(const GameObject& object) {
  for (Collider* collider : object.GetComponents<Collider>()) {
    if (collider->isTrigger && collider->isActiveAndEnabled()) return collider;
  }
  for (Collider* collider : object.GetComponentsInChildren<Collider>()) {
    if (collider->isTrigger && collider->isActiveAndEnabled()) return collider;
  }
  return nullptr;
}

StandArea ShopView::AreaOf(const Collider& volume) {
  return StandArea::FromBounds(volume.WorldBounds());
}

// Empty stations are listed too, with `available` at 0, so the caller has to check the count.
std::vector<GoodsSource> ShopView::Sources() const {
  std::vector<GoodsSource> out;
  auto add = [&](Component& station, ItemType type, int available) {
    if (Collider* volume = VolumeOf(station.gameObject())) {
      out.push_back(GoodsSource{&station, volume, type, available});
    }
  };
  for (const Ref<CreatMachine>& ref : machines) {
    if (CreatMachine* m = ref.Get()) add(*m, m->itemType, m->currentNum);
  }
  for (const Ref<CreatMachineNoGravity>& ref : flatMachines) {
    if (CreatMachineNoGravity* m = ref.Get()) add(*m, m->itemType, m->currentNum);
  }
  // The place to stand belongs to the output trigger, while the type and count come from the mixer
  // it points to.
  for (const Ref<MixedTrigger>& ref : mixOutputs) {
    MixedTrigger* output = ref.Get();
    MixedMachine* mixer = output != nullptr ? output->produceMachine.Get() : nullptr;
    if (mixer != nullptr) add(*output, mixer->productType, StackSize(mixer->productStack));
  }
  return out;
}

std::vector<GoodsSink> ShopView::Sinks() const {
  std::vector<GoodsSink> out;
  for (const Ref<SalesCabinets>& ref : cabinets) {
    SalesCabinets* cabinet = ref.Get();
    if (cabinet == nullptr) continue;
    Collider* volume = VolumeOf(cabinet->gameObject());
    if (volume == nullptr) continue;
    // Room is bounded by both the limit and the display positions: maxNum 12 with 8 positions and
    // 5 goods leaves 3. The clamp below keeps an overfull cabinet from reporting negative room.
    const int slots = std::min<int>(cabinet->maxNum, static_cast<int>(cabinet->foodPos.size()));
    out.push_back(GoodsSink{cabinet, volume, cabinet->type,
                            std::max(0, slots - cabinet->currentNum), cabinet->currentNum, true});
  }
  for (const Ref<MixedMachine>& ref : mixers) {
    MixedMachine* mixer = ref.Get();
    if (mixer == nullptr) continue;
    Collider* volume = VolumeOf(mixer->gameObject());
    if (volume == nullptr) continue;
    // Each input becomes its own sink on the same shared volume, and maxRawNum applies per input.
    for (const RawsInfo& input : mixer->rawsInfos) {
      const int held = StackSize(input.itemStack);
      out.push_back(
          GoodsSink{mixer, volume, input.type, std::max(0, mixer->maxRawNum - held), held, false});
    }
  }
  return out;
}

bool ShopView::PadUsable(const Area& pad) {
  const StageNode* node = pad.stageNode.Get();
  if (node == nullptr || !pad.isActiveAndEnabled()) return false;
  if (node->currentLevel >= node->maxLevel) return false;
  // Tested before the money, so an advert pad counts even when currentMoney is 0.
  if (pad.isAdsUnlock) return true;
  // A price paid in full whose level did not follow (a quit right after paying) is finished by
  // standing on the pad again with some money in hand.
  return node->currentMoney > 0;
}

std::int64_t ShopView::PadPrice(const Area& pad) {
  return pad.isAdsUnlock ? 0 : std::max<std::int64_t>(0, pad.RemainingPrice());
}

// Counts occupied markers from the front and stops at the first gap: with places 0, 1 and 3 taken
// the result is 2.
int ShopView::QueueLength(const CounterController& counter) {
  int n = 0;
  for (const Ref<GameObject>& marker : counter.customerList) {
    const GameObject* place = marker.Get();
    if (place == nullptr || place->transform().childCount() == 0) break;
    ++n;
  }
  return n;
}

bool ShopView::CounterSellsAlone(const CounterController& counter) {
  const StageNode* node = counter.stageNode.Get();
  return node != nullptr && node->currentLevel >= 2;
}

// Passing Nothing asks for everything except trash, including entries with no ItemTypes marker,
// which read as Nothing. Two marked goods, one unmarked and one trash give 3.
int ShopView::Carried(const CarryItemCtrl& carrier, ItemType type) {
  int n = 0;
  for (const Ref<GameObject>& good : carrier.carryList) {
    const GameObject* item = good.Get();
    const ItemTypes* marker = item != nullptr ? item->GetComponent<ItemTypes>() : nullptr;
    const ItemType kind = marker != nullptr ? marker->itemType : ItemType::Nothing;
    if (type == ItemType::Nothing ? kind != ItemType::Trash : kind == type) ++n;
  }
  return n;
}

bool ShopView::CarriesAny(const CarryItemCtrl& carrier, ItemType type) {
  return Carried(carrier, type) > 0;
}

}  // namespace sweetshop
