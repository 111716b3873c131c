#include "framework/MonoController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace sweetshop {

void MonoController::AddUpdateEvent(Action<> fun) {
  updateEvent.push_back(std::move(fun));
}

void MonoController::RemoveUpdateEvent(const Action<>& fun) {
  auto it = std::find(updateEvent.rbegin(), updateEvent.rend(), fun);
  if (it != updateEvent.rend()) updateEvent.erase(std::next(it).base());
}

// Marked at creation as well as at start: a scene switch requested in the frame the hub was
// made would otherwise take the hub (and the loading routine on it) with the old scene.
void MonoController::Awake() {
  scene().DontDestroyOnLoad(&gameObject());
}

void MonoController::Start() {
  scene().DontDestroyOnLoad(&gameObject());
}

void MonoController::Update() {
  if (updateEvent.empty()) return;
  calling_.assign(updateEvent.begin(), updateEvent.end());
  for (const Action<>& action : calling_) action();
  calling_.clear();
}

}  // namespace sweetshop
