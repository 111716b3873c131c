#pragma once
// PlayerController: turns the joystick's direction into movement of the player character.
//
// Each frame, while `isMove` is set: the joystick direction (x, y) becomes the ground
// direction (x, 0, y), turned by `rotateAngle` degrees about the vertical axis (the camera
// looks at the shop from a fixed angle), with `gravity` x frame time as its vertical part
// (negative pulls down); the character mover moves by it x `playerSpeed` x frame time (x 1.8
// with `isRewardMoveSpeed`), and the character faces the way it runs. The stick steers the
// same whether or not the mover stands on ground. The animator's bool "Move" is true exactly
// while the stick is deflected and `isMove` is set.
//
// The shop's camera looks along world +z without a turn, so the player prefab sets
// `rotateAngle` to 0: the baker runs where the finger drags on the screen.
//
// `playerSpeed` follows GameManager::playerMoveSpeedLevel: speed x (level x 0.1 + 1). Call
// UpdatePlayerLevel() after changing either player level (the game manager does after
// loading, the upgrade panel after each step); it re-applies the speed and the carry
// capacity at once. The component also applies the levels once at its own Start, so a scene
// without a game manager still moves (levels read as 0).
//
// `instance` is the player of the running scene (set at creation); it reads empty once that
// component is destroyed. The character's object carries the tag "Player".

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/physics/CharacterMover.h"
#include "goods/CarryItemCtrl.h"

#include <glm/glm.hpp>

namespace sweetshop {

class PlayerController : public Component {
 public:
  static inline Ref<PlayerController> instance;

  Ref<CharacterMover> controller;    // scene-set, else the mover on this object
  Ref<Animator> anim;                // bool "Move"
  Ref<CarryItemCtrl> carryItemCtrl;  // scene-set, else the carry stack on this object
  float speed = 5.0f;                // world units per second at speed level 0
  float playerSpeed = 0.0f;          // computed by UpdatePlayerSpeed
  float rotateAngle = 120.0f;        // degrees from joystick space to world space
  float gravity = 0.0f;              // added to the vertical move component each frame
  glm::vec3 moveDirection{0.0f};
  bool isMove = true;              // cleared while the main upgrade panel is open
  bool isRewardMoveSpeed = false;  // every displacement x 1.8

  template <typename V>
  void Describe(V& v) {
    v("controller", controller);
    v("anim", anim);
    v("carryItemCtrl", carryItemCtrl);
    v("speed", speed);
    v("rotateAngle", rotateAngle);
    v("gravity", gravity);
    v("isRewardMoveSpeed", isRewardMoveSpeed);
  }

  static constexpr float kRewardFactor = 1.8f;

  // Re-applies both player levels: movement speed, then carrying capacity.
  void UpdatePlayerLevel();
  void UpdatePlayerSpeed();
  void UpdatePlayerCapacity();
  // `point` turned by `angle` degrees in the ground plane (double precision); y is always 0:
  // (x cos a - z sin a, 0, x sin a + z cos a).
  static glm::vec3 Rotate(const glm::vec3& point, float angle);
  // Moves the character 2.5 world units along +x (through the mover).
  void SidePos();

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  CharacterMover* Mover();
  bool warnedNoMover_ = false;
};

}  // namespace sweetshop
