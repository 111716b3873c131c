#include "framework/PlayerMono.h"

#include "platform/Log.h"

namespace sweetshop {

void PlayerMono::Start() {
  Log::Info("单例模式");
}

}  // namespace sweetshop
