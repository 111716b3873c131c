#pragma once
// ShopGuide: keeps pointing the player at something worth doing, for the whole level.
//   During the first tasks (FirstMission) the goal is the first arrow the mission guide shows,
//   and the hint is the task's line from `taskHints`.
//   Afterwards, every kRefreshSeconds, the shop is read into a ShopSituation and ChooseGoal
//   (guide/ShopGoal.h, where the order of goals is written) picks the goal; one arrow marker,
//   a copy of the mission guide's `tableArrow`, floats over it, and the hint says what to do.
// The goal reaches the GoalPointer, which adds the edge arrow while the goal is out of sight.
// Scene-set fields; main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/FirstMission.h"
#include "guide/GoalPointer.h"
#include "guide/MissionManager.h"
#include "guide/ShopGoal.h"

#include <string>
#include <vector>

namespace sweetshop {

class Scene;

class ShopGuide : public Component {
 public:
  // Game seconds between two choices: reading the shop walks every station.
  static constexpr float kRefreshSeconds = 0.5f;

  Ref<FirstMission> firstMission;
  Ref<MissionManager> guide;  // its tableArrow is copied; the arrow is its child
  Ref<GoalPointer> pointer;
  std::vector<std::string> taskHints;  // one line per first mission, in mission order

  template <typename V>
  void Describe(V& v) {
    v("firstMission", firstMission);
    v("guide", guide);
    v("pointer", pointer);
    v("taskHints", taskHints);
  }

  void Update() override;

  // What the shop looks like to the guide now.
  static ShopSituation ReadShop(const Scene& scene);

  const ShopGoal& goal() const { return goal_; }

 private:
  void FollowFirstTasks(int mission);
  void ShowGoal(const ShopGoal& goal);

  float sinceRefresh_ = kRefreshSeconds;  // the first frame chooses at once
  ShopGoal goal_;
  Ref<GameObject> arrow_;
};

}  // namespace sweetshop
