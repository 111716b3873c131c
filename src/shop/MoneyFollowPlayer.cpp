/*
 * Moves a note a frame-sized step, first straight up and then towards its target, and schedules
 * its destruction once.
 */
#include "shop/MoneyFollowPlayer.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace sweetshop {

void MoneyFollowPlayer::Update() {
  const float dt = Time::deltaTime();
  timer += dt;
  const float f = std::clamp(speed * dt, 0.0f, 1.0f);
  Transform& self = transform();
  if (timer < waitTime) {
    const glm::vec3 p = self.position();
    // The goal moves with the note, so the rise stays even: height 3 x speed 10 is 30 units per
    // second.
    self.SetPosition(glm::mix(p, p + glm::vec3(0.0f, height, 0.0f), f));
  }
  if (timer > waitTime) {
    if (const GameObject* player = target.Get()) {
      self.SetPosition(glm::mix(self.position(), player->transform().position(), f));
    }
    // Also without a target (the player went away): a note never lingers.
    if (!destroyScheduled_) {
      destroyScheduled_ = true;
      scene().Destroy(&gameObject(), kChaseSeconds);
    }
  }
}

}  // namespace sweetshop
