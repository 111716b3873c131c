#pragma once
// CleanerController: the cleaner robot. It drives on the navigation mesh to tables that have
// trash (the staff manager's RobotTargets), lets each table load the trash onto its carry
// stack, takes the trash to the table's trash box (its delivery place) and otherwise rests at
// its charger, looking for dirty tables every 0.5 s ("SetWork"). The tables move the trash
// and the robot's carry stack throws it into a box; the robot only drives, reports arrival
// (`canCarry`) and chooses where to go. Its object carries the tag "Cleaner".
//
// States (flags): working (isSleep clear, heading for or standing at `target`); resting
// (isSleep set, polling every 0.5 s, heading for the charger or a trash box).
// Arrival: as for staff workers, tested from 0.5 s after SetNav; clears `isToThrow`.
//
// Levels of its station (INodeBase): speed multiplies the agent's scene-set speed by
// (1 + speedIncreas x level); capacity adds `carryIncreas` items per level to the carry stack's
// `max` (trash it can take on before a trip to the box).
//
// One robot per scene, reached through `instance` (set in the creation step; it reads empty
// once the robot is destroyed). Main thread only.

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "framework/GameTypes.h"
#include "goods/CarryItemCtrl.h"
#include "staff/AITargetInfo.h"
#include "stations/INodeBase.h"
#include "stations/StageNode.h"

namespace sweetshop {

class CleanerController : public Component, public INodeBase {
 public:
  static constexpr float kArrivalSlack = 0.2f;   // metres added to the stopping distance
  static constexpr float kStartRunDelay = 0.5f;  // seconds before arrival is tested
  static constexpr float kPollPeriod = 0.5f;     // seconds between looks for a dirty table
  // The clean routine's jump of one item into `trashPos`.
  static constexpr float kCleanJumpPower = 5.0f;
  static constexpr float kCleanDuration = 0.5f;

  static inline Ref<CleanerController> instance;

  Ref<NavMeshAgent> meshAgent;       // scene-set
  Ref<GameObject> chargePos;         // scene-set: where the robot rests
  Ref<GameObject> trashPos;          // scene-set: the robot's own trash holder (Clean)
  Ref<CarryItemCtrl> carryItemCtrl;  // scene-set
  bool isRun = false;
  bool isSleep = false;
  bool canCarry = false;
  Ref<GameObject> target;    // the table the robot was last sent to
  Ref<StageNode> stageNode;  // scene-set
  bool isToThrow = false;
  Ref<Animator> anim;             // taken from the own object at creation
  float speedIncreas = 0.25f;     // scene-set: speed factor step per speed level
  std::int32_t carryIncreas = 2;  // scene-set: items per capacity level

  template <typename V>
  void Describe(V& v) {
    v("meshAgent", meshAgent);
    v("chargePos", chargePos);
    v("trashPos", trashPos);
    v("carryItemCtrl", carryItemCtrl);
    v("stageNode", stageNode);
    v("speedIncreas", speedIncreas);
    v("carryIncreas", carryIncreas);
  }

  void Awake() override;
  void LevelUp(int level) override;
  void CapticalLevelUp(int level) override;
  void SpeedLevelUp(int level) override;
  void Start() override;
  void Update() override;

  // Go to a waiting table; with none, rest at the charger and poll.
  void SetWork();
  // A table is clean: go to the next waiting table; else, carrying trash, to the table's
  // trash box; then rest (which keeps the trip to the box when already resting). A robot
  // already sent on to another table (by the removal of this one) keeps going there.
  void SetWork(const AITargetInfo& targetInfo);
  // `t` is done (by anyone): if it is the robot's current table, look for work again.
  void ResetTarget(const Ref<GameObject>& t);
  // Rest at the charger and poll every 0.5 s; nothing when already resting.
  void SetSleep();
  // Drive to `target`; arrival is tested from 0.5 s later. None does nothing.
  void SetNav(GameObject* target);
  void StartRun();

  void Unlock();
  void FinishWork(const AITargetInfo& targetInfo);
  void GoToThrow(GameObject* nextTarget);
  // Takes the top item of `items` and drops it into `trashPos` (a jump, destroyed 0.5 s later).
  void Clean(GoodsStack& items);
  void SetAwake();
  StageType GetWorkerType() const;

 private:
  Routine CleanSteps(Ref<GameObject> item);
  float baseSpeed_ = -1.0f;  // the agent's scene-set speed, taken at the first level call
  void Go(GameObject& table);
};

}  // namespace sweetshop
