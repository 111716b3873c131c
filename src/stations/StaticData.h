#pragma once
// StaticData: process-wide values shared between stations. `RobotTime` is set to 180 when the
// cleaner robot is bought; nothing reads it yet.

#include <cstdint>

namespace sweetshop {

struct StaticData {
  static inline std::int32_t RobotTime = 0;
};

}  // namespace sweetshop
