#include "game/FirstMission.h"

#include "engine/core/Log.h"

namespace sweetshop {

int FirstMission::FirstOpenStep() const {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const StageNode* node = steps[i].Get();
    if (node == nullptr || !node->isUnlock) return static_cast<int>(i);
  }
  return static_cast<int>(steps.size());
}

void FirstMission::Start() {
  MissionManager* manager = guide.Get();
  SWEETSHOP_GUARD_NOT_NULL(manager, Warning, "game: '{}' has no guide to show its missions",
                           gameObject().Path());
  // The game manager's start (earlier in this start phase) has set every station's level.
  const int open = FirstOpenStep();
  // A shop that is already running needs no guide; the sale mission only follows a purchase.
  if (open >= static_cast<int>(steps.size())) return;
  Show(open);
  manager->NextMission(0);
}

void FirstMission::Show(int mission) {
  MissionManager* manager = guide.Get();
  mission_ = mission;
  pileArrow_ = nullptr;
  if (manager == nullptr) return;
  manager->CleanArrowAndText();
  if (mission < 0 || mission >= static_cast<int>(manager->missions.size())) {
    mission_ = -1;
    return;
  }
  const std::size_t before = manager->transform().childCount();
  if (mission == 0) {
    manager->ShowGuide(0);
    // The first spot of mission 0 is the starting money; its arrow is the first one placed.
    if (manager->transform().childCount() > before)
      pileArrow_ = &manager->transform().GetChild(before)->gameObject();
  } else {
    manager->ShowArrowInTable(mission);
  }
}

void FirstMission::MissionStartListener() {
  if (mission_ < 0) return;
  const int stepCount = static_cast<int>(steps.size());
  if (mission_ < stepCount) {
    if (mission_ == 0 && pileArrow_) {
      const MoneyArea* pile = startPile.Get();
      if (pile == nullptr || pile->moneyCount == 0) {
        if (MissionManager* manager = guide.Get()) manager->DeleteArrow(pileArrow_.Get());
        pileArrow_ = nullptr;
      }
    }
    const int open = FirstOpenStep();
    if (open != mission_) Show(open);
    return;
  }
  // The sale mission: done once the first counter has taken money.
  const MoneyArea* pile = salePile.Get();
  if (pile == nullptr || pile->moneyCount > 0) Show(-1);
}

}  // namespace sweetshop
