#pragma once
// What the two production machines share when they hand goods over in their trigger volume:
// the cool-down rhythm and who may be loaded.

#include "engine/core/Routine.h"
#include "staff/AITargetInfo.h"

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
// when the worker was sent for this machine's work target (`workTarget`: busy with it) and has
// arrived (`canCarry`); no carrier otherwise. A worker resting or passing by takes nothing, so
// a worker's stack only ever holds goods of the target it works on. `worker` is set for
// workers.
struct HandOverTarget {
  CarryItemCtrl* carrier = nullptr;
  StaffController* worker = nullptr;
};
HandOverTarget FindHandOverTarget(Collider& other, const AITargetInfo& workTarget);

}  // namespace sweetshop
