#pragma once
// A small level for navigation tests: a floor, boxes with navigation roles and agents.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <functional>

namespace sweetshop::test {

class NavigationLevel : public ::testing::Test {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  // A box collider; its fields are set before it is enabled, as a scene load does.
  GameObject* AddBox(const char* name, const glm::vec3& center, const glm::vec3& size,
                     NavigationRole role, bool active = true, float yawDegrees = 0.0f) {
    GameObject* object = scene.CreateObject(name, nullptr, false);
    object->transform().SetPosition(center);
    object->transform().SetEulerAngles(glm::vec3(0.0f, yawDegrees, 0.0f));
    auto* collider = object->AddComponent<Collider>();
    collider->size = size;
    collider->navigation = role;
    object->SetActive(active);
    return object;
  }

  // A floor whose top is at y = `top`, centred on the origin.
  GameObject* AddFloor(float width = 20.0f, float depth = 20.0f, float top = 0.0f) {
    return AddBox("Floor", glm::vec3(0.0f, top - 0.5f, 0.0f), glm::vec3(width, 1.0f, depth),
                  NavigationRole::Floor);
  }

  // An obstacle standing on the floor (y = 0) with its footprint centred at (x, z).
  GameObject* AddWall(const char* name, float x, float z, float sizeX, float sizeZ,
                      bool active = true, float yawDegrees = 0.0f) {
    return AddBox(name, glm::vec3(x, 1.0f, z), glm::vec3(sizeX, 2.0f, sizeZ),
                  NavigationRole::Obstacle, active, yawDegrees);
  }

  NavMeshAgent* AddAgent(const char* name, const glm::vec3& position) {
    GameObject* object = scene.CreateObject(name);
    object->transform().SetPosition(position);
    return object->AddComponent<NavMeshAgent>();
  }

  // Ticks frames until `done` holds; the game seconds it took, or -1 after `limit` seconds.
  float TickUntil(const std::function<bool()>& done, float limit, float frame = kFrame,
                  const std::function<void()>& eachFrame = {}) {
    float elapsed = 0.0f;
    while (elapsed < limit) {
      scene.Tick(frame);
      elapsed += frame;
      if (eachFrame) eachFrame();
      if (done()) return elapsed;
    }
    return -1.0f;
  }

  NavigationWorld& world() { return scene.System<NavigationWorld>(); }

  static float FlatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
  }

  Scene scene;
};

}  // namespace sweetshop::test
