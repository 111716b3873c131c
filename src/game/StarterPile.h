#pragma once
// StarterPile: makes sure a shop that earns nothing can always start again. It sits on the
// level's starting money pile (a MoneyArea on the same object) and looks once a second:
// when nothing earns (no money lies in any pile, no customer is in the shop), no pad showing
// can be paid for and this lasts kStuckSeconds, the pile fills with what the cheapest pad
// showing still needs. Play can get there (money paid into a pad that earns nothing, such as
// a cashier before any shelf), and so can an old save; the pile by the entrance is where a new
// player found money the first time, and the guide points there.
//
// No money appears while the shop earns on its own: a customer in the shop or money on the
// floor means someone will pay. An advert pad is free and counts as payable.
//
// Scene-set: nothing. Main thread only.

#include "engine/core/Component.h"

#include <cstdint>

namespace sweetshop {

class StarterPile : public Component {
 public:
  static constexpr float kCheckPeriod = 1.0f;  // seconds of game time
  // Seconds the shop must stay stuck: a player standing on a pad empties its money into it,
  // so a brief 0 with a pad still draining is normal.
  static constexpr float kStuckSeconds = 3.0f;

  template <typename V>
  void Describe(V& /*v*/) {}

  void Start() override;

  // One look; public for tests. Returns the money put into the pile (0 when not stuck).
  std::int32_t Check();

  // The money the cheapest unlock pad showing still needs, 0 when one can be paid now (or is
  // free), or -1 when none shows.
  std::int32_t Shortfall() const;
  bool NothingEarns() const;

 private:
  float stuckFor_ = 0.0f;
};

}  // namespace sweetshop
