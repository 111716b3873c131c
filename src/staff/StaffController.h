#pragma once
// StaffController: a hired worker that walks on the navigation mesh between work targets. It
// goes to a station whose goods wait, lets the station fill its carry stack, walks to a
// delivery place, lets that place empty the stack and waits there for the next announcement.
// The stations move the goods (through the worker's CarryItemCtrl); the worker only walks,
// reports arrival (`canCarry`) and picks its next target. Its object carries the tag "Worker".
//
// States (flags, no enumeration):
//   idle            isBusy false
//   walking         isBusy, canCarry false; isRun false for the first 0.5 s, then true
//   at destination  isBusy, canCarry true
//   asleep          isBusy false, sleepEffect shown
// Arrival: once `isRun` is set, the first frame in which the agent's remaining distance is at
// most its stopping distance + 0.2 m, or it has no path, clears `isRun` and "Move" and sets
// `canCarry`. Arrival is never reported before 0.5 s of game time after SetNav.
//
// Creation step: listens to EventTypes::SetWork, takes the carry stack of its own object,
// attaches to its staff station (StageNode::Set) and applies the player's speed level and the
// carrier's capacity (Create). Destroyed: stops listening. Main thread only.

#include "goods/CarryItemCtrl.h"
#include "platform/Animator.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/NavMeshAgent.h"
#include "staff/AITargetInfo.h"
#include "stations/INodeBase.h"
#include "stations/StageNode.h"

#include <cstdint>

namespace sweetshop {

class StaffController : public Component, public INodeBase {
 public:
  // Extra metres of slack on the agent's stopping distance when testing arrival.
  static constexpr float kArrivalSlack = 0.2f;
  // Seconds of game time after SetNav before arrival is tested ("StartRun").
  static constexpr float kStartRunDelay = 0.5f;

  Ref<NavMeshAgent> meshAgent;       // scene-set
  Ref<Animator> animator;            // scene-set; bool "Move" while walking
  Ref<GameObject> sleepEffect;       // scene-set; shown while asleep
  Ref<CarryItemCtrl> carryItemCtrl;  // taken from the own object at creation
  bool isBusy = false;
  bool canCarry = false;
  bool isRun = false;
  float speed = 1.5f;  // metres per second at player speed level 0
  std::int32_t carryIncreas = 1;
  float speedIncreas = 0.5f;
  Ref<StageNode> stageNode;      // scene-set: the worker's staff station
  AITargetInfo startTargetInfo;  // scene-set; its type is Nothing
  AITargetInfo staffTargetInfo;  // the current target; startTargetInfo from start

  template <typename V>
  void Describe(V& v) {
    v("meshAgent", meshAgent);
    v("animator", animator);
    v("sleepEffect", sleepEffect);
    v("speed", speed);
    v("carryIncreas", carryIncreas);
    v("speedIncreas", speedIncreas);
    v("stageNode", stageNode);
    v("startTargetInfo", startTargetInfo);
  }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The SetWork event: an idle worker takes a pending target (unless another worker already
  // took this announcement) and walks there.
  void SetWork();
  // Walk on to a delivery place of the current target (its stack is full).
  void SetNextPos();
  // Work done at a delivery place: not busy, back to the start target; stays where it stands.
  void SetFinalPos();
  // The current target was removed: back on the start target; then with chance 7/8 and work
  // pending, go to another pending target; otherwise fall asleep (not busy, effect shown).
  void SetSleep();
  // Walk to `target`; arrival is tested from 0.5 s later. None does nothing at all.
  void SetNav(GameObject* target);
  // Walk to `target` stopping `stopDistance` metres short; leaves canCarry and arrival
  // checking alone. None does nothing.
  void SetNav(GameObject* target, float stopDistance);
  void StartRun();

  // INodeBase. The values are computed as the station offers them but change nothing.
  void LevelUp(int level) override;
  void CapticalLevelUp(int level) override;
  void SpeedLevelUp(int level) override;

  // Speed from the player's speed level: speed x (playerMoveSpeedLevel x 0.1 + 1); capacity
  // from the carry stack (CarryItemCtrl::UpdateMax).
  void Create();
  void UpdateLevel();
  void UpdatePlayerSpeed();
  void UpdatePlayerCapacity();

  // What the station levels would give (nothing reads them).
  std::int32_t levelCapacity = 0;
  float levelSpeed = 0.0f;

 private:
  void SetMove(bool moving);
};

}  // namespace sweetshop
