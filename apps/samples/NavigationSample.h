#pragma once
// NavMeshPatrolSample: walks the NavMeshAgent on its object between `points` (world) for ever,
// resting `wait` seconds at each. It makes the navigation sample scene
// (assets/scenes/samples/navigation.json) move; the game does not use it.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <vector>

namespace sweetshop {

class NavMeshPatrolSample : public Component {
 public:
  std::vector<glm::vec3> points;
  float wait = 0.5f;  // seconds of game time at each point

  template <typename V>
  void Describe(V& v) {
    v("points", points);
    v("wait", wait);
  }

  void Update() override;

 private:
  std::size_t next_ = 0;
  float rested_ = 0.0f;
};

}  // namespace sweetshop
