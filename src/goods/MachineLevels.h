#pragma once
// Capacity and production interval of a machine at a station level, shared by the production
// and mixing machines. Both are computed from the scene-set base values at every level
// change, never accumulated, so a machine upgraded during play matches one loaded at the
// same levels.

#include "engine/core/Log.h"
#include "state/Money.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace sweetshop {

// base + step x level, held to the 32-bit range (a bad scene value must not overflow).
inline std::int32_t MachineCapacityAt(std::int32_t base, std::int32_t step, int level) {
  return SaturateToInt32(static_cast<std::int64_t>(base) + static_cast<std::int64_t>(step) * level);
}

// base + step x level seconds. An interval that is not positive (scene values that overshoot
// with a negative step) would produce every frame; it is logged and held at `minimum`.
inline float MachineIntervalAt(float base, float step, int level, float minimum,
                               std::string_view machinePath) {
  const float interval = base + step * static_cast<float>(level);
  if (std::isfinite(interval) && interval >= minimum) return interval;
  Log::Warning(
      "goods: machine '{}' has a production interval of {} s at speed level {}; using {} s",
      machinePath, interval, level, minimum);
  return minimum;
}

}  // namespace sweetshop
