#pragma once
// MissionManager: the guide of the first tasks. For a mission it places arrow markers over
// given spots of the shop floor and removes them again, and it hands a mission's own logic to
// the frame hub so that it runs every frame. The operations are meant for the scene (buttons,
// other components).
//
// Arrows are copies of `tableArrow`, at each spot's x and z, at height kArrowHeight, with no
// rotation, made children of the manager's own object, which holds nothing else.
//
// A scene single instance (SceneSingleton). Its creation step looks up each mission's logic
// (a component implementing IMissionBase on `missionObject`) once; it does not register the
// instance, which Instance() finds instead. Logic must be a component, so that a mission whose
// component is destroyed stops running instead of calling freed memory. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "framework/SceneSingleton.h"
#include "guide/IMissionBase.h"

#include <vector>

namespace sweetshop {

// One mission, scene-set.
struct Mission {
  Ref<GameObject> missionObject;                // carries the mission's logic
  Ref<Component> missionEvent;                  // the logic (an IMissionBase), or none
  std::vector<Ref<GameObject>> arrowsPosition;  // the spots to mark with arrows
  Ref<GameObject> cameraTarget;                 // unused

  template <typename V>
  void Describe(V& v) {
    v("missionObject", missionObject);
    v("arrowsPosition", arrowsPosition);
    v("cameraTarget", cameraTarget);
  }

  // The logic, or nullptr when there is none (or its component is gone).
  IMissionBase* MissionEvent() const;
};

class MissionManager : public SceneSingleton<MissionManager> {
 public:
  static constexpr float kArrowHeight = 5.0f;  // world units

  Ref<GameObject> tableArrow;     // scene-set: the arrow template
  std::vector<Mission> missions;  // scene-set, in mission order

  template <typename V>
  void Describe(V& v) {
    v("tableArrow", tableArrow);
    v("missions", missions);
  }

  void Awake() override;

  // Starts mission `num`'s logic on the frame hub (nothing for a number out of range or a
  // mission without logic).
  void NextMission(int num);
  // Replaces mission `num`'s logic; a logic that is not a component is refused (logged).
  void SetMissionObject(int num, IMissionBase* missionBase);
  // Shows the arrows of mission 0 when `index` is 0; other indexes show nothing.
  void ShowGuide(int index);
  // Removes every arrow.
  void CleanArrowAndText();
  // Places the arrows of mission `index` (nothing for an index out of range).
  void ShowArrowInTable(int index);
  void DeleteArrow(GameObject* arrow);

 private:
  bool eventsFound_ = false;
};

}  // namespace sweetshop
