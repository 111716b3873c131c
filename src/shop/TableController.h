#pragma once
// TableController: a dining table that seats `maxCustomerNum` customers after they have paid.
//
// The stage manager hands out its chairs one by one (GetChair, only while `isAvailable`); the
// last chair of a meal makes the table unavailable until it has been cleared. Each customer
// that arrives turns, sits and puts its goods on the table (PutFooOnTable, one column above
// `itemPos`), then signals SeatDown. When every seat is taken the meal (routine "EatFood")
// runs: every seated customer eats; the goods go, last put first, at even steps over 6.5 s
// whatever their number, each paying 1 to 4 units into `moneyArea`; then the customers leave
// and one trash stays on the table, announced to the staff manager as the cleaner's work
// target (`aiTargetInfo`, whose object is tagged "Table").
//
// Clearing: the player (tag "Player") or the cleaner robot (tag "Cleaner", once it has
// arrived) standing in the table's trigger volume takes the trash onto its carry stack, one
// per physics step; taking the last one removes the work target and frees the table (and
// the robot is told where to go next).
//
// Invariants:
//   0 <= customerOnSeat <= customerNum <= maxCustomerNum <= chairsPos.size()
//   isAvailable is false from the last chair handed out until the table is cleared.
//   While trash lies on the table its work target is registered with the staff manager.
// The scene must give as many chairs as seats; a table asked for a chair it does not have
// logs the fault, closes itself and hands out none. A chair without a customer is skipped by
// the meal. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "goods/CarryItemCtrl.h"
#include "shop/MoneyArea.h"
#include "staff/AITargetInfo.h"

#include <cstdint>
#include <vector>

namespace sweetshop {

class Collider;

class TableController : public Component {
 public:
  static constexpr float kMealSeconds = 6.5f;     // one meal, whatever the number of goods
  static constexpr float kPutJumpPower = 2.0f;    // a good's jump onto the table
  static constexpr float kPutDuration = 0.5f;     // seconds
  static constexpr std::int32_t kMinPayment = 1;  // money units per good eaten, both included
  static constexpr std::int32_t kMaxPayment = 4;

  bool isAvailable = true;                 // the table can be given another customer
  std::int32_t customerNum = 0;            // chairs handed out since the table was last cleared
  std::int32_t customerOnSeat = 0;         // customers seated and unloaded since then
  std::int32_t maxCustomerNum = 0;         // scene-set: seats per meal, = chairs
  std::vector<Ref<GameObject>> chairsPos;  // scene-set: chair markers, in hand-out order
  Ref<GameObject> itemPos;                 // scene-set: where goods and trash lie
  GoodsStack foodStack;                    // goods on the table; top = last put
  std::int32_t foodNum = 0;                // goods on the table when eating starts
  float eatSpeed = 3.0f;                   // unused
  Ref<MoneyArea> moneyArea;                // scene-set: the table's money pile
  Ref<GameObject> trash;                   // scene-set: the trash template
  GoodsStack trashStack;                   // trash on the table
  AITargetInfo aiTargetInfo;               // scene-set: the table's work target

  template <typename V>
  void Describe(V& v) {
    v("maxCustomerNum", maxCustomerNum);
    v("chairsPos", chairsPos);
    v("itemPos", itemPos);
    v("eatSpeed", eatSpeed);
    v("moneyArea", moneyArea);
    v("trash", trash);
    v("aiTargetInfo", aiTargetInfo);
  }

  void Start() override;
  void OnTriggerStay(Collider& other) override;

  // The next chair of the meal; nullptr when the scene gave fewer chairs than seats.
  GameObject* GetChair();
  // One customer has sat down and unloaded; the last one starts the meal.
  void SeatDown();
  // Puts one good on top of the table's column (a 0.5 s jump).
  void PutFooOnTable(GameObject* foodItem);
  RoutineHandle EatFood();
  // Leaves one trash on the table and announces the work target.
  void CreateTrash();
  // Resets the table as after cleaning: available, nobody assigned or seated.
  void Clear();
  // Seconds per good when `num` goods are eaten in one 6.5 s meal.
  static float GetEatSpeed(int num);

 private:
  Routine EatFoodSteps();
  // The customer on each chair that holds one, in chair order.
  template <typename F>
  void ForEachSeated(F&& f);
  // Takes one trash onto `carrier`; true when that emptied the table.
  bool GiveTrash(CarryItemCtrl& carrier);
};

}  // namespace sweetshop
