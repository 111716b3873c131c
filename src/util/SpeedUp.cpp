/*
 * Sets the global time scale from the flag, then flips it.
 */
#include "util/SpeedUp.h"

#include "engine/core/Clock.h"

namespace sweetshop {

void SpeedUp::MadeInHeaven() {
  Time::SetTimeScale(isSpeedUp ? 1.0f : 10.0f);
  isSpeedUp = !isSpeedUp;
}

}  // namespace sweetshop
