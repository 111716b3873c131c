/*
 * Overrides only Start, to write one info log line.
 */
#include "framework/PlayerAutoMono.h"

#include "engine/core/Log.h"

namespace sweetshop {

void PlayerAutoMono::Start() {
  Log::Info("单例创建新物体");
}

}  // namespace sweetshop
