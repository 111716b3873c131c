#pragma once
// CustomerController: a customer walking on the navigation mesh. The checkout counter copies
// it from the customer template at its spawn point (CounterController::CreatCustomer). It then
// repeats: draw a wish (a cabinet kind and a number of goods), claim a free stand position in
// front of a cabinet of that kind, walk there and let the cabinet fill its carry stack; when
// the stack is full, or when the new wish repeats the kind just bought, it queues at the
// counter. Once served it walks to the chair the stage manager picked, sits, puts its goods on
// the table and eats with the table (TableController), or leaves at once. Leaving is walking
// back to the spawn point, where it is destroyed with whatever it carries.
//
// No state variable: the state is the flags below, the parent marker (a stand position, a
// queue position or a chair holds the customer as its child; a leaving customer has no
// parent) and the running routines ("Round", "SeatDown").
//
// Walking. Every walk starts through SetNav; arrival is tested each frame only once `isWalk`
// is set, 0.5 s of game time after the walk began (a walk started while walking keeps it
// set): arrived when the agent has no path and its remaining distance is at most its
// stopping distance + 0.2 m. The marker form clears `canCarry`; arrival sets it.
//
// Waiting. A customer that finds nothing to wish for (no registered kind with a free stand
// position), no stand position without a customer on it, or no free queue position stays
// where it is and tries again kRetryDelay seconds later; one draw per try.
//
// The bubble (`popPanel`) shows one of four icons: walking to the counter, shopping (with the
// wished kind's icon in `needItemImage` and the number still wanted in `needNumTxt`), walking
// to a table, happy. The animator gets the bools "Move", "Eat" and "Sit".
// Main thread only.

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/ui/Widgets.h"
#include "framework/GameTypes.h"
#include "goods/CarryItemCtrl.h"
#include "goods/ItemInfo.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace sweetshop {

class CounterController;
class TableController;

class CustomerController : public Component {
 public:
  static constexpr float kArrivalSlack = 0.2f;    // metres added to the stopping distance
  static constexpr float kStartWalkDelay = 0.5f;  // seconds before arrival is tested
  static constexpr float kTurnSeconds = 0.5f;     // turning to the chair's facing
  static constexpr float kUnloadStep = 0.05f;     // seconds between goods put on the table
  static constexpr float kRetryDelay = 1.0f;      // seconds before a waiting customer tries again

  Ref<GameObject> target;                    // the stand position claimed now, or none
  bool isLeave = false;                      // walking out to be destroyed
  bool isFinish = false;                     // done with the current cabinet
  bool isWalk = false;                       // arrival detection is armed
  bool canCarry = false;                     // a cabinet may hand goods to this customer
  Ref<Text> needNumTxt;                      // scene-set: the number still wanted
  Ref<Image> needItemImage;                  // scene-set: the wished kind's icon
  Ref<Animator> anim;                        // scene-set: "Move", "Eat", "Sit"
  Ref<CarryItemCtrl> carryItem;              // the own carry stack, taken at creation
  std::int32_t leftNeedNum = 99;             // goods still wanted from the current cabinet
  Ref<GameObject> popPanel;                  // scene-set: the bubble
  Ref<GameObject> isGoToCounter;             // scene-set: icon, walking to the counter
  Ref<GameObject> isGoToGetItem;             // scene-set: icon, shopping
  Ref<GameObject> isGoToTable;               // scene-set: icon, walking to a table
  Ref<GameObject> isHappy;                   // scene-set: icon, satisfied
  Shelfs targetType = Shelfs::None;          // the kind of the current wish
  Shelfs lastShelfsType = Shelfs::None;      // the kind of the cabinet visited last
  std::int32_t lastTransformPos = 0;         // index of the claimed stand position in its list
  Ref<CarryItemCtrl> carryItemCtrl;          // scene-set; unused
  Ref<CounterController> counterController;  // the counter that created the customer
  Ref<NavMeshAgent> agent;                   // the own agent, taken at creation
  AssetRef<ItemInfo> itemInfo;               // scene-set: the item catalogue
  bool isToTable = false;                    // walking to a chair
  Ref<GameObject> seat;                      // the chair walked to or sat on
  Ref<TableController> tableController;      // the table of that chair

  template <typename V>
  void Describe(V& v) {
    v("needNumTxt", needNumTxt);
    v("needItemImage", needItemImage);
    v("anim", anim);
    v("leftNeedNum", leftNeedNum);
    v("popPanel", popPanel);
    v("isGoToCounter", isGoToCounter);
    v("isGoToGetItem", isGoToGetItem);
    v("isGoToTable", isGoToTable);
    v("isHappy", isHappy);
    v("carryItemCtrl", carryItemCtrl);
    v("itemInfo", itemInfo);
  }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Draws a wish and sets out for a cabinet of that kind, or for the counter. Nothing while
  // the stack is full or a stand position is still claimed.
  void GoToSalesCabinets();
  // Draws how many goods are wanted (1 to the room left) and shows it.
  void RandomItem();
  void ShowNeedTxt(std::int32_t num);
  // The cabinet's wish is met: the stand position is given back and the next step chosen.
  void CarryOver();
  // Joins the counter's queue at its first free position.
  void GoToCounter();
  // Walks to the chair `chair` of a table.
  void MoveToTable(GameObject* chair);
  void Eat();
  // Walks back to the spawn point, to be destroyed there; frees its place in the counter's count.
  void CustomerLeave();
  // The counter served someone: a leaving customer shows the happy icon.
  void IsHappy();
  // Hides the four icons (not the bubble).
  void SetAllPanelActiveFalse();

  // Walks to a marker or to a point (both clear canCarry: nobody hands goods to a customer
  // on its way), or to a marker with a stopping distance (no arrival test is armed).
  void SetNav(GameObject* marker);
  void SetNav(const glm::vec3& point);
  void SetNav(GameObject* marker, float stopDistance);
  bool GetWait() const { return !isWalk; }
  bool CanCarry() const { return canCarry; }
  void StartWalk() { isWalk = true; }

  // Routines: turning to the chair's facing, then putting the goods on the table.
  RoutineHandle Round();
  RoutineHandle SeatDown();

 private:
  Routine RoundSteps();
  Routine SeatDownSteps();
  void Walk(const glm::vec3& destination);
  void ArmArrival();
  void Show(const Ref<GameObject>& icon, bool visible);
  void SetAnim(std::string_view name, bool value);
  bool StackFull() const;
  // Runs `step` again kRetryDelay seconds from now (named invocation `name`, one at a time).
  void RetryLater(const char* name, void (CustomerController::*step)());

  bool listening_ = false;
};

}  // namespace sweetshop
