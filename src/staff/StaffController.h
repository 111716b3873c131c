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
// A path that ends short of its spot because other agents stand on it counts as an arrival,
// but when nothing changes hands there within kBlockedRetryDelay (the station does not reach
// it) a busy worker tries the spot again, up to kMaxBlockedRetries times before it settles.
//
// Nothing stalls a worker for good: a busy worker standing at its destination whose stack has
// not changed for kPatience seconds moves on. At a pick-up place with goods it goes to deliver
// them; with none it gives up. At a delivery place that takes nothing (full, or it holds no
// good of that place's kind) it tries another delivery place of its target, kMaxDeliveryTries
// times in a row, then gives up. A worker sent on where no delivery place is open counts that
// as a failed try too. Giving up: not busy; a worker without goods goes back to its start
// target, one with goods keeps its target (the next announcement sends it to deliver them);
// it walks back to its start point (`startTargetInfo.aiTarget`, else where it started).
//
// Levels of its staff station: capacity adds `carryIncreas` goods per level to the carry
// stack's `max`; speed multiplies the walking speed by (1 + speedIncreas x level), on top of
// the player's speed level.
//
// Creation step: listens to EventTypes::SetWork, takes the carry stack of its own object,
// attaches to its staff station (StageNode::Set) and applies the player's speed level and the
// carrier's capacity (Create). Destroyed: stops listening. Main thread only.

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "goods/CarryItemCtrl.h"

#include <glm/glm.hpp>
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
  // Metres beyond stopping distance + slack at which a path that ended counts as ended short.
  static constexpr float kBlockedSlack = 0.4f;
  static constexpr float kBlockedRetryDelay = 1.0f;  // seconds
  static constexpr std::int32_t kMaxBlockedRetries = 8;
  // Seconds at a destination without a stack change before the worker moves on. Longer than
  // any machine's production interval, so a worker waiting on a producing machine stays.
  static constexpr float kPatience = 8.0f;
  static constexpr std::int32_t kMaxDeliveryTries = 4;
  // Metres from its start point within which a worker that gives up stays where it is.
  static constexpr float kHomeRadius = 1.0f;

  Ref<NavMeshAgent> meshAgent;       // scene-set
  Ref<Animator> animator;            // scene-set; bool "Move" while walking
  Ref<GameObject> sleepEffect;       // scene-set; shown while asleep
  Ref<CarryItemCtrl> carryItemCtrl;  // taken from the own object at creation
  bool isBusy = false;
  bool canCarry = false;
  bool isRun = false;
  float speed = 1.5f;             // metres per second at player speed level 0
  std::int32_t carryIncreas = 1;  // goods per capacity level of the station
  float speedIncreas = 0.5f;      // walking speed factor step per speed level of the station
  Ref<StageNode> stageNode;       // scene-set: the worker's staff station
  AITargetInfo startTargetInfo;   // scene-set; its type is Nothing
  AITargetInfo staffTargetInfo;   // the current target; startTargetInfo from start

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
  // A delivery place took one good from this worker; when its stack is now empty the place
  // releases it (RemoveTargetDontStop and SetFinalPos). Counts the delivery.
  void HandedOver();

  // INodeBase. Capacity and speed levels apply at once (UpdateLevel).
  void LevelUp(int level) override;
  void CapticalLevelUp(int level) override;
  void SpeedLevelUp(int level) override;

  // Speed: speed x (playerMoveSpeedLevel x 0.1 + 1) x (1 + speedIncreas x station speed
  // level); capacity: the carry stack's `max` + carryIncreas x station capacity level.
  void Create();
  void UpdateLevel();
  void UpdatePlayerSpeed();
  void UpdatePlayerCapacity();

  // What the station levels give now: the stack's capacity and the walking speed.
  std::int32_t levelCapacity = 0;
  float levelSpeed = 0.0f;

 private:
  void SetMove(bool moving);
  // Settles at the destination: stations may trade with the worker from now.
  void Arrive();
  // The destination's wait ran out (see kPatience).
  void MoveOn();
  void GiveUp();
  // Walks to `point`; arrival is tested from 0.5 s later (SetNav without the target).
  void WalkTo(const glm::vec3& point);
  std::int32_t StackCount() const;

  Ref<GameObject> navTarget_;     // where the last SetNav sent it
  glm::vec3 homePosition_{0.0f};  // where it stood at start: its start point without one set
  std::int32_t blockedRetries_ = 0;
  bool blockedShort_ = false;       // the last path ended short of its spot
  std::int32_t deliveryTries_ = 0;  // delivery places in a row that took nothing
  float waited_ = 0.0f;             // seconds at the destination without a stack change
  std::int32_t lastCount_ = 0;
  std::int32_t capacityLevel_ = 0;
  std::int32_t speedLevel_ = 0;
};

}  // namespace sweetshop
