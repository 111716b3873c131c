#pragma once
// The level both navigation benches run on, so that our layer and raw Detour do the same work:
// a 40 x 40 m floor, four outer walls and 30 stations of 1.6 x 1.6 m in a 6 x 5 grid, plus the
// station that is bought during the run.

#include <glm/glm.hpp>

#include <random>
#include <vector>

namespace sweetshop::bench {

struct ShopBox {
  glm::vec3 center;
  glm::vec3 size;
  bool floor = false;  // else an obstacle
};

inline std::vector<ShopBox> ShopLayout() {
  std::vector<ShopBox> boxes;
  boxes.push_back({{0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f}, true});
  boxes.push_back({{0.0f, 1.0f, 19.75f}, {40.0f, 2.0f, 0.5f}});
  boxes.push_back({{0.0f, 1.0f, -19.75f}, {40.0f, 2.0f, 0.5f}});
  boxes.push_back({{19.75f, 1.0f, 0.0f}, {0.5f, 2.0f, 40.0f}});
  boxes.push_back({{-19.75f, 1.0f, 0.0f}, {0.5f, 2.0f, 40.0f}});
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 6; ++column)
      boxes.push_back({{-15.0f + 6.0f * static_cast<float>(column), 0.6f,
                        -14.0f + 6.5f * static_cast<float>(row)},
                       {1.6f, 1.2f, 1.6f}});
  return boxes;
}

// The bought station. Place 0 lies inside one 4 m tile; place 1 sits where four tiles meet (the
// worst case for its size).
inline ShopBox BoughtStation(int place) {
  return {place == 0 ? glm::vec3(6.0f, 0.75f, 6.0f) : glm::vec3(8.0f, 0.75f, 8.0f),
          {1.6f, 1.5f, 1.6f}};
}

inline glm::vec3 RandomSpot(std::mt19937& random) {
  std::uniform_real_distribution<float> across(-18.0f, 18.0f);
  return {across(random), 0.0f, across(random)};
}

constexpr float kFrame = 1.0f / 60.0f;
constexpr unsigned kCrowdSeed = 11;
constexpr unsigned kStationSeed = 7;

}  // namespace sweetshop::bench
