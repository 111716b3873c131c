#pragma once
// CustomerManager: the shop-wide registry customers consult to choose what to buy and where
// to stand. Per cabinet kind (Shelfs) it keeps the stand positions in front of that kind's
// cabinet that no customer has claimed, the kinds customers may wish for, the most customers
// the shop holds and the carry capacity each new customer receives.
//
// Registration (AddDictioonary) happens 0.1 s after a cabinet starts. The list stored for a
// kind is the registering cabinet's own `customerList`, not a copy: claims made here are seen
// by the cabinet. The manager holds it by the cabinet's handle, so a list whose cabinet has
// been destroyed reads as empty instead of dangling. Only the first cabinet of a kind
// registers positions and capacity; a second one of that kind changes nothing.
//
// Invariants: every kind in `shelfsList` has an entry in `customerTargets` and the reverse; a
// marker is in its kind's list exactly when no customer has claimed it, and never twice;
// `maxCustomerNum` = the scene value + the positions the registered cabinets had when they
// registered.
//
// Capacity: each cabinet start raises EventTypes::CustomerCapticalLevelUp; the manager (which
// starts before the cabinets, see kExecutionOrder) then adds `levelUpIncrease` to
// `custoemrMaxCount` while it is below `levelUpMax`. Customers read it once, at creation.
//
// Escape dumps the free stand positions to the log (information level).
// One manager per scene, reached through `Instance` (set in the creation step; it reads empty
// once the manager is destroyed). Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/GameTypes.h"

#include <cstdint>
#include <map>
#include <vector>

namespace sweetshop {

using MarkerList = std::vector<Ref<GameObject>>;

// One kind's free stand positions: a list that lives inside the component that registered it.
class StandPositions {
 public:
  StandPositions() = default;
  StandPositions(MarkerList& list, Component& owner) : list_(&list), owner_(&owner) {}

  // The live list, or nullptr once its owner is gone.
  MarkerList* Get() const { return owner_.IsAlive() ? list_ : nullptr; }
  std::size_t Count() const {
    const MarkerList* list = Get();
    return list != nullptr ? list->size() : 0;
  }

 private:
  MarkerList* list_ = nullptr;  // a member of *owner_; dereferenced only while it lives
  Ref<Component> owner_;
};

class CustomerManager : public Component {
 public:
  // Starts before the cabinets so that it already listens when the first one raises its event.
  static constexpr int kExecutionOrder = -50;

  static inline Ref<CustomerManager> Instance;

  MarkerList canUsedTablePos;                        // scene-set; unused
  std::vector<Shelfs> shelfsList;                    // kinds customers may wish for
  std::map<Shelfs, StandPositions> customerTargets;  // per kind, its free stand positions
  std::int32_t maxCustomerNum = 0;                   // the most customers in the shop
  std::int32_t levelUpMax = 0;                       // scene-set: capacity grows below this
  std::int32_t levelUpIncrease = 0;                  // scene-set: capacity step
  std::int32_t custoemrMaxCount = 0;                 // carry capacity of each new customer

  template <typename V>
  void Describe(V& v) {
    v("canUsedTablePos", canUsedTablePos);
    v("maxCustomerNum", maxCustomerNum);
    v("levelUpMax", levelUpMax);
    v("levelUpIncrease", levelUpIncrease);
    v("custoemrMaxCount", custoemrMaxCount);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Registers a cabinet kind with `transformList`, a list owned by `listOwner` (the cabinet).
  void AddDictioonary(Shelfs shelfs, MarkerList& transformList, Component& listOwner);
  // Gives a stand position back (appended when not already listed).
  void AddCustomerTarget(Shelfs shelfs, const Ref<GameObject>& target);
  // Claims a stand position (removed when listed).
  void RemoveCustomerTarget(Shelfs shelfs, const Ref<GameObject>& target);
  // One capacity step, up to the bound.
  void CustomerCarryLevelUp();
  void ResetMaxCustoemr(std::int32_t num);

  // The kind's free stand positions; nullptr for a kind never registered (or whose cabinet is
  // gone).
  MarkerList* TargetsOf(Shelfs shelfs);
  // Writes the diagnostic dump (what Escape does).
  void DumpTargets() const;

 private:
  bool listening_ = false;
};

}  // namespace sweetshop
