#pragma once
// FirstMission: the guide's logic for a new player's first minutes. It walks through the
// missions of the MissionManager on the same scene, one after the other, each shown as arrows:
//   0  the starting money and the first pad (steps[0]); the money's arrow goes once the pile
//      has been collected
//   1  the pad of steps[1]                     2  the pad of steps[2]
//   3  bake, stock and sell: the arrows of mission 3 stay until `salePile` (the first
//      counter's money) holds money
// A mission ends when its station (steps[i]) is bought; then the arrows are cleared and the
// next mission's arrows placed. A returning player starts at the first station not bought,
// and a shop whose steps are all bought shows nothing.
//
// At Start it hands itself to the guide (NextMission(0)), which runs MissionStartListener
// every frame from the frame hub. Scene-set fields; main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "guide/IMissionBase.h"
#include "guide/MissionManager.h"
#include "shop/MoneyArea.h"
#include "stations/StageNode.h"

#include <vector>

namespace sweetshop {

class FirstMission : public Component, public IMissionBase {
 public:
  Ref<MissionManager> guide;          // its missions' arrows are shown
  Ref<MoneyArea> startPile;           // the starting money
  std::vector<Ref<StageNode>> steps;  // the stations of missions 0, 1, 2, ... in order
  Ref<MoneyArea> salePile;            // the first sale lands here (the last mission)

  template <typename V>
  void Describe(V& v) {
    v("guide", guide);
    v("startPile", startPile);
    v("steps", steps);
    v("salePile", salePile);
  }

  void Start() override;
  void MissionStartListener() override;

  // The mission whose arrows show: 0, 1, ... steps.size() (the sale), or -1 when done.
  int currentMission() const { return mission_; }

 private:
  // Clears the arrows and shows those of `mission` (none past the last one).
  void Show(int mission);
  // The first step whose station is not bought; steps.size() when all are.
  int FirstOpenStep() const;

  int mission_ = -1;
  Ref<GameObject> pileArrow_;  // the arrow over the starting money, while it shows
};

}  // namespace sweetshop
