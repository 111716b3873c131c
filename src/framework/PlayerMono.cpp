/*
 * Overrides only Start, leaving the base's creation step in place.
 */
#include "framework/PlayerMono.h"

#include "engine/core/Log.h"

namespace sweetshop {

void PlayerMono::Start() {
  Log::Info("单例模式");
}

}  // namespace sweetshop
