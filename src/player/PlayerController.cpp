#include "player/PlayerController.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "player/Joystick.h"
#include "state/GameManager.h"

#include <cmath>
#include <numbers>

namespace sweetshop {

void PlayerController::Awake() {
  instance = this;
  if (!controller) controller = GetComponent<CharacterMover>();
  if (!carryItemCtrl) carryItemCtrl = GetComponent<CarryItemCtrl>();
}

void PlayerController::Start() {
  isMove = true;
  // The game manager applies the saved levels in its own Start, which runs earlier; applying
  // them again is harmless and lets a scene without a manager (or whose save failed to load)
  // still move.
  UpdatePlayerLevel();
}

glm::vec3 PlayerController::Rotate(const glm::vec3& point, float angle) {
  const double a = static_cast<double>(angle) * std::numbers::pi / 180.0;
  const double x = point.x;
  const double z = point.z;
  return glm::vec3(static_cast<float>(x * std::cos(a) - z * std::sin(a)), 0.0f,
                   static_cast<float>(x * std::sin(a) + z * std::cos(a)));
}

CharacterMover* PlayerController::Mover() {
  CharacterMover* mover = controller.Get();
  if (mover == nullptr && !warnedNoMover_) {
    warnedNoMover_ = true;
    Log::Warning("player: '{}' has no CharacterMover; the player cannot move", gameObject().Path());
  }
  return mover;
}

void PlayerController::Update() {
  bool moving = false;
  if (isMove) {
    const glm::vec2 d = Joystick::direction;
    // The stick steers in the air as on the ground: turning the previous, already turned
    // direction again would spin it by rotateAngle every airborne frame.
    moveDirection = Rotate(glm::vec3(d.x, 0.0f, d.y), rotateAngle);
    moveDirection.y += gravity * Time::deltaTime();
    float scale = playerSpeed * Time::deltaTime();
    if (isRewardMoveSpeed) scale *= kRewardFactor;
    if (CharacterMover* mover = Mover()) mover->Move(moveDirection * scale);

    // It faces the way it runs, whatever turn the scene gives the stick.
    const glm::vec3 facing(moveDirection.x, 0.0f, moveDirection.z);
    if (glm::dot(facing, facing) >= 1e-10f) {
      transform().LookAt(transform().position() + facing, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    moving = d.x * d.x + d.y * d.y >= 1e-10f;
  }
  if (Animator* animator = anim.Get()) animator->SetBool("Move", moving);
}

void PlayerController::UpdatePlayerLevel() {
  if (!carryItemCtrl) carryItemCtrl = GetComponent<CarryItemCtrl>();
  UpdatePlayerSpeed();
  UpdatePlayerCapacity();
}

void PlayerController::UpdatePlayerSpeed() {
  std::int32_t level = 0;
  if (const GameManager* manager = GameManager::instance.Get())
    level = manager->playerMoveSpeedLevel;
  if (level < 0) {
    Log::Warning("player: move speed level {} is below 0; using 0", level);
    level = 0;
  }
  playerSpeed = speed * (static_cast<float>(level) * 0.1f + 1.0f);
}

void PlayerController::UpdatePlayerCapacity() {
  if (CarryItemCtrl* carry = carryItemCtrl.Get()) carry->UpdateMax();
}

void PlayerController::SidePos() {
  if (CharacterMover* mover = Mover()) mover->Move(glm::vec3(2.5f, 0.0f, 0.0f));
}

}  // namespace sweetshop
