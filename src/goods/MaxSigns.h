#pragma once
// MaxSigns: a red "MAX" sign over every machine output that is full and over the player's
// pile when the player can carry no more, so a stalled machine or a full pair of hands is
// seen at a glance. One per level; it watches the production machines, the mixing machines'
// outputs and the player each frame (the machines are looked up again every kRescanSeconds:
// walking the scene is too dear for every frame) and makes a sign the first time one is needed
// (signs are kept and reused, so a running shop allocates nothing). A sign pops in with a
// scale tween.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <glm/glm.hpp>

#include <vector>

namespace sweetshop {

class CarryItemCtrl;
class MixedMachine;
class ProductionMachine;

class MaxSigns : public Component {
 public:
  float overMachine = 2.5f;  // world units above a machine's floor
  float overPile = 0.4f;     // above the top of a full pile

  template <typename V>
  void Describe(V& v) {
    v("overMachine", overMachine);
    v("overPile", overPile);
  }

  static constexpr float kRescanSeconds = 0.5f;

  void LateUpdate() override;

  // Signs showing now (for tests).
  int ShowingCount() const;

  // The world point just above the top good of a carried pile.
  static glm::vec3 PileTop(const CarryItemCtrl& carry);

 private:
  struct Sign {
    Ref<Component> watched;
    Ref<GameObject> object;
    bool wanted = false;
  };
  void Want(Component& watched, const glm::vec3& where);
  GameObject* MakeSign();
  void Rescan();

  std::vector<Sign> signs_;
  std::vector<Ref<ProductionMachine>> machines_;
  std::vector<Ref<MixedMachine>> mixers_;
  Ref<CarryItemCtrl> carry_;  // the player's stack, found at the first rescan that sees it
  float untilRescan_ = 0.0f;
};

}  // namespace sweetshop
