#pragma once
// TableController: a dining table that seats `maxCustomerNum` customers after they have paid.
//
// The stage manager hands out its chairs one by one (GetChair, only while `isAvailable`); the
// last chair of a meal makes the table unavailable until it has been cleared. Invariants:
//   0 <= customerOnSeat <= customerNum <= maxCustomerNum <= chairsPos.size()
//   isAvailable is false from the last chair handed out until the table is cleared.
// The scene must give as many chairs as seats; a table asked for a chair it does not have
// logs the fault, closes itself and hands out none.

#include "platform/Component.h"
#include "platform/GameObject.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class TableController : public Component {
 public:
  bool isAvailable = true;                 // the table can be given another customer
  std::int32_t customerNum = 0;            // chairs handed out since the table was last cleared
  std::int32_t customerOnSeat = 0;         // customers seated and unloaded since then
  std::int32_t maxCustomerNum = 0;         // scene-set: seats per meal, = chairs
  std::vector<Ref<GameObject>> chairsPos;  // scene-set: chair markers, in hand-out order
  Ref<GameObject> itemPos;                 // scene-set: where goods and trash lie
  std::int32_t foodNum = 0;                // goods on the table when eating starts
  float eatSpeed = 3.0f;

  template <typename V>
  void Describe(V& v) {
    v("maxCustomerNum", maxCustomerNum);
    v("chairsPos", chairsPos);
    v("itemPos", itemPos);
    v("eatSpeed", eatSpeed);
  }

  void Start() override;

  // The next chair of the meal; nullptr when the scene gave fewer chairs than seats.
  GameObject* GetChair();
  // Resets the table as after cleaning: available, nobody assigned or seated.
  void Clear();
  // Seconds per good when `num` goods are eaten in one 6.5 s meal.
  static float GetEatSpeed(int num);
};

}  // namespace sweetshop
