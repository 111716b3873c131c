#pragma once
// What the two production machines share when they hand goods over in their trigger volume:
// the cool-down rhythm and who may be loaded.

#include "platform/Routine.h"

namespace sweetshop {

class CarryItemCtrl;
class Collider;
class StaffController;

// Seconds of game time between two hand-overs of one machine.
inline constexpr float kMachineHandOverCoolDown = 0.05f;

// Sets `coolDown` to kMachineHandOverCoolDown and counts it down to exactly 0 by game time, one
// frame at a time. `coolDown` is a field of the routine's owner (the routine ends with it).
Routine CountDownHandOver(float& coolDown);

// Who stands in a machine's volume and may be loaded: the player's carry stack, or a worker's
// when the worker may carry (`canCarry`); no carrier otherwise. `worker` is set for workers.
struct HandOverTarget {
  CarryItemCtrl* carrier = nullptr;
  StaffController* worker = nullptr;
};
HandOverTarget FindHandOverTarget(Collider& other);

}  // namespace sweetshop
