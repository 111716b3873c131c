#pragma once
// ShopView: what the autopilot knows about the shop, read from the scene's own components the
// way a player reads the screen: which pads show and what they ask, which machines hold goods,
// which cabinets and mixing-machine inputs have room, where money lies, which tables hold
// trash, whether customers wait at a counter. Nothing here changes the game.
//
// The lists of stations are gathered by Refresh() (a scene-wide query, so the pilot calls it
// now and then and after every purchase, not every frame); the figures (counts, prices) are
// read live from the components whenever asked. Main thread only.

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "framework/GameTypes.h"
#include "pilot/PilotRoute.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class Area;
class CarryItemCtrl;
class Component;
class CounterController;
class CreatMachine;
class CreatMachineNoGravity;
class MixedMachine;
class MixedTrigger;
class MoneyArea;
class OfflineRewardPanel;
class SalesCabinets;
class ShopRoad;
class Scene;
class StageNode;
class TableController;
class TrashBox;

// Where goods of one kind can be taken.
struct GoodsSource {
  Ref<Component> station;
  Ref<Collider> volume;
  ItemType type = ItemType::Nothing;
  std::int32_t available = 0;
};

// Where goods of one kind are wanted: a cabinet's free slots or a mixing machine's input.
struct GoodsSink {
  Ref<Component> station;
  Ref<Collider> volume;
  ItemType type = ItemType::Nothing;
  std::int32_t room = 0;
  std::int32_t held = 0;  // goods already there
  bool cabinet = false;   // customers take goods here
};

class ShopView {
 public:
  void Refresh(Scene& scene);

  // The trigger volume a player stands in to use `component`: the first enabled trigger on its
  // object, else on one of its children; nullptr when there is none.
  static Collider* VolumeOf(const GameObject& object);
  static StandArea AreaOf(const Collider& volume);

  std::vector<GoodsSource> Sources() const;
  std::vector<GoodsSink> Sinks() const;

  // A pad the player can use now: shown, its node not at the top, and either in advert mode
  // or selling its level for a positive price (paid in part or in full).
  static bool PadUsable(const Area& pad);
  // What the pad still asks (0 for an advert pad and for a price paid in full). A pad in money
  // mode takes steps only while the player has at least 1, even when nothing is owed.
  static std::int64_t PadPrice(const Area& pad);

  // Customers in the counter's queue (the taken prefix of its positions).
  static int QueueLength(const CounterController& counter);
  // The counter serves on its own (cashier mode, level 2 and up).
  static bool CounterSellsAlone(const CounterController& counter);

  // Goods of `type` the carrier holds (Nothing: every good that is not trash).
  static int Carried(const CarryItemCtrl& carrier, ItemType type);
  static bool CarriesAny(const CarryItemCtrl& carrier, ItemType type);

  std::vector<Ref<Area>> pads;
  std::vector<Ref<MoneyArea>> piles;
  std::vector<Ref<CounterController>> counters;
  std::vector<Ref<CreatMachine>> machines;
  std::vector<Ref<CreatMachineNoGravity>> flatMachines;
  std::vector<Ref<MixedMachine>> mixers;
  std::vector<Ref<MixedTrigger>> mixOutputs;
  std::vector<Ref<SalesCabinets>> cabinets;
  std::vector<Ref<TableController>> tables;
  std::vector<Ref<TrashBox>> trashBoxes;
  std::vector<Ref<StageNode>> nodes;
  std::vector<Ref<OfflineRewardPanel>> offers;
  std::vector<Ref<ShopRoad>> roads;
};

}  // namespace sweetshop
