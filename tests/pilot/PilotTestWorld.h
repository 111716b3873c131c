#pragma once
// Small worlds for the autopilot's tests: a walkable floor with a navigation mesh, the player
// as the level builds it (mover, collider, carry stack, controller) and the floating joystick,
// in a private data directory with the log captured.

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "goods/CarryItemCtrl.h"
#include "player/Joystick.h"
#include "player/PlayerController.h"
#include "state/GameStats.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <string>

namespace sweetshop::test {

class PilotWorld : public DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
    GameStats::Reset();
    scene.MakeCurrent();
  }
  void TearDown() override {
    Input::Reset();
    Joystick::direction = {0.0f, 0.0f};
    DataDirTest::TearDown();
  }

  // A solid box; Floor boxes are walked on, Obstacle boxes are walked around.
  GameObject* AddBox(const std::string& name, glm::vec3 centre, glm::vec3 size, NavigationRole role,
                     bool trigger = false, Transform* parent = nullptr) {
    GameObject* object = scene.CreateObject(name, parent);
    object->transform().SetPosition(centre);
    auto* box = object->AddComponent<Collider>();
    box->size = size;
    box->isTrigger = trigger;
    box->navigation = role;
    return object;
  }

  // A 30 x 30 floor whose top is at y = 0.
  void AddFloor() {
    AddBox("Floor", {0.0f, -0.5f, 0.0f}, {30.0f, 1.0f, 30.0f}, NavigationRole::Floor);
  }

  // The player as the level's prefab makes it, at `at`.
  PlayerController* AddPlayer(glm::vec3 at, float rotateAngle = -45.0f) {
    GameObject* object = scene.CreateObject("Player", nullptr, false);
    object->SetTag("Player");
    object->transform().SetPosition(at);
    auto* mover = object->AddComponent<CharacterMover>();
    mover->radius = 0.4f;
    mover->height = 1.8f;
    mover->center = {0.0f, 0.9f, 0.0f};
    auto* body = object->AddComponent<Collider>();
    body->shape = ColliderShape::Capsule;
    body->radius = 0.4f;
    body->height = 1.8f;
    body->center = {0.0f, 0.9f, 0.0f};
    GameObject* hand = scene.CreateObject("Hand", &object->transform());
    hand->transform().SetLocalPosition({0.0f, 1.0f, 0.45f});
    auto* carry = object->AddComponent<CarryItemCtrl>();
    carry->isPlayer = true;
    carry->hand = hand;
    auto* player = object->AddComponent<PlayerController>();
    player->controller = mover;
    player->carryItemCtrl = carry;
    player->speed = 6.0f;
    player->rotateAngle = rotateAngle;
    player->gravity = -20.0f;
    object->SetActive(true);
    return player;
  }

  Joystick* AddJoystick() {
    auto image = [&](const char* name, float width) {
      GameObject* object = scene.CreateObject(name);
      auto* rect = object->AddComponent<ScreenRect>();
      rect->width = width;
      rect->height = width;
      object->AddComponent<Image>();
      return rect;
    };
    ScreenRect* base = image("JoystickBase", 200.0f);
    ScreenRect* knob = image("JoystickKnob", 80.0f);
    auto* stick = scene.CreateObject("Joystick")->AddComponent<Joystick>();
    stick->center = base;
    stick->knob = knob;
    stick->range = 0.5f;
    return stick;
  }

  // A button filling `rect` on the screen layer, counting its clicks.
  Button* AddButton(const std::string& name, Rect rect, int* clicks) {
    GameObject* object = scene.CreateObject(name);
    auto* place = object->AddComponent<ScreenRect>();
    place->anchor = {0.0f, 0.0f};
    place->pivot = {0.0f, 0.0f};
    place->anchoredPosition = rect.min;
    place->width = rect.size.x;
    place->height = rect.size.y;
    object->AddComponent<Image>();
    auto* button = object->AddComponent<Button>();
    button->AddListener([clicks] { ++*clicks; });
    return button;
  }

  void BuildNavigation() { scene.System<NavigationWorld>().Rebuild(); }

  void Tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.Tick(1.0f / 60.0f);
  }

  Scene scene;
  CaptureSink log;
};

}  // namespace sweetshop::test
