#pragma once
// CarryItemCtrl: the pile of goods a character holds in its hands (the player, every staff
// worker, every customer and the cleaner robot each have one).
//
// The pile is `carryList`, index 0 at the bottom. Carried goods are children of `hand`; the
// component only holds handles to them. A good joining a pile of n goods goes to the local
// position (0, distance x n, 0) under `hand`, with the spacing in force at that moment
// (Settings::GetItemDistance of the kind being taken: 0.45 world units for goods, 0.15 for
// trash). The animator's float "Move Type" always receives `carryCount` after the count
// changes; 0 means empty hands.
//
// Givers test fullness with isMax() (carryCount == MaxCount) before handing over; taking is
// refused while carryCount >= MaxCount. A good handed out by GiveItem, GetLastItem or Pop is
// still a child of `hand` when it is returned: the receiver re-parents it and owns it. A good
// destroyed while held is forgotten (and no longer counted) at the next hand-out or throw.
//
// Trash boxes: the player empties its pile on entering a volume tagged "TrashBox" (0.05 s
// per good, a pile of 11 or more in 0.5 s in all); a carrier tagged "Cleaner" starts a throw
// on every physics step it stays in one, so it sends one good per step. Others ignore boxes.
//
// Several routines may run at once on one carrier (one push per good taken, one or more
// throws). A good leaves the list in the same step in which it is chosen, so two routines
// never take or throw the same good. Main thread only; nothing here logs except bad scene
// data (a "TrashBox"-tagged volume without a TrashBox component, an out-of-range level).

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/GameTypes.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class Collider;

// A pile of goods as the givers hold it (a machine's output, a table's trash): the top is
// the back of the vector.
using GoodsStack = std::vector<Ref<GameObject>>;

class CarryItemCtrl : public Component {
 public:
  // Scene-set.
  bool isPlayer = false;  // throwing on entering a trash box; the player's capacity
  Ref<GameObject> hand;   // anchor of the pile; it grows along the anchor's local +Y
  // Run time. `carry` is a second container filled only by Push and emptied by Pop and
  // ThrowTrashStack; every other operation works on `carryList`.
  std::vector<Ref<GameObject>> carry;      // last in, first out: top is the back
  std::vector<Ref<GameObject>> carryList;  // the pile, index 0 at the bottom
  ItemType itemType = ItemType::Nothing;   // the kind last taken by Carry (stack)
  std::int32_t carryCount = 0;             // goods in both containers together
  std::int32_t MaxCount = 7;               // capacity; scene-set, written by customers
  std::int32_t max = 6;                    // normal capacity; recomputed for the player
  std::int32_t trashMax = 999;             // a MaxCount equal to this survives UpdateMax
  float distance = 0.0f;                   // world units, spacing for the next good placed
  Ref<Animator> anim;                      // receives "Move Type"
  bool isRewardCaPlayerCapacity = false;   // the player's capacity x 1.8
  float speed = 0.1f;                      // seconds between two goods thrown into a box

  template <typename V>
  void Describe(V& v) {
    v("isPlayer", isPlayer);
    v("hand", hand);
    v("MaxCount", MaxCount);
    v("max", max);
    v("trashMax", trashMax);
    v("anim", anim);
    v("isRewardCaPlayerCapacity", isRewardCaPlayerCapacity);
    v("speed", speed);
  }

  // Jump power, jump count and duration (seconds of game time) of every good's flight.
  static constexpr float kJumpPower = 5.0f;
  static constexpr int kJumpCount = 1;
  static constexpr float kJumpDuration = 0.5f;

  // Taking. Both refuse while carryCount >= MaxCount and start PushRoutine otherwise. The
  // one-item form leaves `itemType` alone; the stack form sets it to `type` and pops the
  // stack's top. An empty (or all-destroyed) stack gives false and changes nothing.
  void Carry(ItemType type, GameObject* good, bool useGravity);
  bool Carry(ItemType type, GoodsStack& stack, bool useGravity);
  // Appends the good at once (count, "Move Type") and jumps it into place over 0.5 s; the
  // good takes the carrier's world rotation when it lands, unless it was handed out in
  // flight. With useGravity its rigid body turns kinematic and its collider a trigger.
  RoutineHandle PushRoutine(GameObject* good, bool useGravity);
  // Place one good at once, without a tween and without a capacity test (the caller tests).
  // Push keeps the spacing in force; IntoList takes the spacing of the good's own kind.
  void Push(GameObject* good);
  void IntoList(GameObject* good);
  // The top of `carry`, or nullptr when it is empty.
  GameObject* Pop();

  // Handing out. GiveItem returns the highest good of `type` (nullptr if none) and lays the
  // rest out again; GetLastItem returns the top good (nullptr when empty). `itemType` is
  // never changed here.
  GameObject* GiveItem(ItemType type);
  GameObject* GetLastItem();
  const std::vector<Ref<GameObject>>& GetItemList() const { return carryList; }
  std::int32_t GetListCount() const { return static_cast<std::int32_t>(carryList.size()); }
  std::int32_t GetMaxCount() const { return MaxCount; }
  bool isMax() const { return carryCount == MaxCount; }
  ItemType GetItemType() const { return itemType; }

  // Capacity. For the player: max = 3 x GameManager::playerCapacityLevel + 2 (x 1.8, floored,
  // with isRewardCaPlayerCapacity); then MaxCount = max unless MaxCount == trashMax. A missing
  // game manager reads as level 0.
  void UpdateMax();
  // Lays the pile out again from the bottom, each good at its own kind's spacing x its index
  // above the hand's world height. The index is not used.
  void ResetPosition(int index = 0);

  // Trash boxes. Throw empties the pile into the box: AllItem throws everything from the top,
  // one good per `speed` seconds, and clears the count and kind at the end; OnlyTrash throws
  // only goods marked Trash, lowest first, leaving the rest where they are.
  RoutineHandle Throw(GameObject* trashBox, TranshBoxType boxType);
  // Sends one good from the pile into the box (collider off, detached, jump); it is destroyed
  // when it lands, 0.5 s later, even if the carrier is gone by then.
  RoutineHandle ThrowTrash(GameObject* trashBox, GameObject* good, TranshBoxType boxType);
  // Sends the top of `carry` into the box and parks it in the object pool when it lands.
  RoutineHandle ThrowTrashStack(GameObject* trashBox);

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;

 private:
  Routine PushSteps(Ref<GameObject> good, bool useGravity);
  Routine ThrowSteps(Ref<GameObject> trashBox, TranshBoxType boxType);
  Routine ThrowTrashSteps(Ref<GameObject> trashBox, Ref<GameObject> good);
  Routine ThrowTrashStackSteps(Ref<GameObject> trashBox);
  Transform& Hand() const;
  void SetMoveType(std::int32_t count);
  // Parents the good to the hand at n = carryCount spacings and counts it.
  void PlaceAtOnce(GameObject& good);
  // Forgets goods that were destroyed while held, so the count matches what is held.
  void DropDeadGoods();
  // The box's type; false (logged once) when the tagged volume has no TrashBox.
  bool BoxTypeOf(Collider& other, TranshBoxType& type);

  bool warnedNoBox_ = false;
};

}  // namespace sweetshop
