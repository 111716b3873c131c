/*
 * Turns the number of goods on the machine into the place of the next one: currentNum picks the
 * entry of creatPos under which CreatItem makes the good. The length of that list is therefore a
 * second limit beside currentMaxNum, and CapticalLevelUp reports when it is the lower one.
 */
#include "goods/CreatMachineNoGravity.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <cstddef>
#include <cstdint>

namespace sweetshop {

void CreatMachineNoGravity::CapticalLevelUp(int level) {
  ProductionMachine::CapticalLevelUp(level);
  // With 6 positions and a capacity of 8 this warns, and CreatItem refuses the seventh good
  // because currentNum is then 6.
  if (static_cast<std::int64_t>(creatPos.size()) < currentMaxNum) {
    Log::Warning("goods: machine '{}' has {} output positions for a capacity of {}; it stops at {}",
                 gameObject().Path(), creatPos.size(), currentMaxNum, creatPos.size());
  }
}

GameObject* CreatMachineNoGravity::CreatItem() {
  // No position left: the pile is as big as the scene lets it be.
  if (currentNum < 0 || static_cast<std::size_t>(currentNum) >= creatPos.size()) return nullptr;
  GameObject* original = produceItem.Get();
  // The bounds test above must come first, as it makes this index valid.
  GameObject* spot = creatPos[static_cast<std::size_t>(currentNum)].Get();
  SWEETSHOP_GUARD_V(original != nullptr && spot != nullptr, nullptr, Warning,
                    "goods: machine '{}' lacks produceItem or output position {}",
                    gameObject().Path(), currentNum);
  return scene().Instantiate(*original, &spot->transform());
}

}  // namespace sweetshop
