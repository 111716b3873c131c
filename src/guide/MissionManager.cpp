/*
 * Finds the logic behind each mission, starts it on the frame hub and marks the mission's spots
 * with arrow copies. Awake fills the logic handles, SetMissionObject may replace one, and
 * NextMission registers whichever is held at that moment. The arrows are children of the manager's
 * own object, which lets CleanArrowAndText find them without a list.
 */
#include "guide/MissionManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "framework/Action.h"
#include "framework/MonoMgr.h"

#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <string>

namespace sweetshop {

// A cast across from one base of the object to the other, which needs the run-time type; an empty
// handle gives null.
IMissionBase* Mission::MissionEvent() const {
  return dynamic_cast<IMissionBase*>(missionEvent.Get());
}

void MissionManager::Awake() {
  // Instance() may run this step again on a component that has already run it; a logic set
  // through SetMissionObject in between must survive.
  if (eventsFound_) return;
  eventsFound_ = true;
  for (Mission& mission : missions) {
    mission.missionEvent = nullptr;
    GameObject* holder = mission.missionObject.Get();
    if (holder == nullptr) continue;
    // The first component that qualifies and is not being destroyed becomes the logic; later ones
    // on the same object are passed over.
    for (const auto& component : holder->components()) {
      if (component->isDestroying() || dynamic_cast<IMissionBase*>(component.get()) == nullptr)
        continue;
      mission.missionEvent = component.get();
      break;
    }
  }
}

void MissionManager::NextMission(int num) {
  if (num < 0 || static_cast<std::size_t>(num) >= missions.size()) return;
  const Mission& mission = missions[static_cast<std::size_t>(num)];
  Component* logic = mission.missionEvent.Get();
  if (logic == nullptr || mission.MissionEvent() == nullptr) return;
  // Held by handle: once the logic's component is gone the registration does nothing.
  Ref<Component> held(logic);
  // The lambda captures this component and not the mission, so a later SetMissionObject does not
  // redirect a logic that has already been started.
  MonoMgr::GetInstance().AddUpdateEvent(Action<>::Keyed(logic, "MissionStartListener", [held] {
    if (auto* running = dynamic_cast<IMissionBase*>(held.Get())) running->MissionStartListener();
  }));
}

void MissionManager::SetMissionObject(int num, IMissionBase* missionBase) {
  SWEETSHOP_GUARD(num >= 0 && static_cast<std::size_t>(num) < missions.size(), Warning,
                  "guide: there is no mission {}", num);
  Mission& mission = missions[static_cast<std::size_t>(num)];
  // Null is a valid request: it takes the logic away, and NextMission then does nothing for this
  // mission.
  if (missionBase == nullptr) {
    mission.missionEvent = nullptr;
    return;
  }
  auto* component = dynamic_cast<Component*>(missionBase);
  SWEETSHOP_GUARD_NOT_NULL(component, Warning,
                           "guide: the logic of mission {} must be a component; refused", num);
  mission.missionEvent = component;
}

void MissionManager::ShowGuide(int index) {
  if (index == 0) ShowArrowInTable(0);
}

void MissionManager::ShowArrowInTable(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= missions.size()) return;
  GameObject* arrow = tableArrow.Get();
  SWEETSHOP_GUARD_NOT_NULL(arrow, Warning, "guide: '{}' has no tableArrow", gameObject().Path());
  // Arrows placed earlier stay, so a second call puts another copy on each spot unless
  // CleanArrowAndText ran in between.
  for (const Ref<GameObject>& spot : missions[static_cast<std::size_t>(index)].arrowsPosition) {
    const GameObject* place = spot.Get();
    if (place == nullptr) continue;
    const glm::vec3 at = place->transform().position();
    scene().Instantiate(*arrow, glm::vec3(at.x, kArrowHeight, at.z),
                        glm::quat(1.0f, 0.0f, 0.0f, 0.0f), &transform());
  }
}

void MissionManager::CleanArrowAndText() {
  for (Transform* child : transform().children()) scene().Destroy(&child->gameObject());
}

void MissionManager::DeleteArrow(GameObject* arrow) {
  if (arrow != nullptr) scene().Destroy(arrow);
}

}  // namespace sweetshop
