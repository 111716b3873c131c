#pragma once
// PilotRoute: the autopilot's way from where the player stands into a trigger volume (a pad,
// a machine's volume, a money pile...), planned on the scene's navigation mesh.
//
// Plan() picks an approach point inside the volume's ground rectangle that lies on the mesh
// (volumes often wrap a solid station the mesh goes around), asks the mesh for the corners of
// the way there and steers corner by corner. The walk is done when the player's position lies
// inside the volume's rectangle, shrunk by a margin so that the player's collider overlaps the
// volume for sure. Without a mesh (a scene that builds none) the route is the straight line.
//
// Being stuck (less than kStuckDistance of progress in kStuckSeconds while steering) re-plans
// from where the player is, with a short sidestep first; after kMaxStuck such re-plans the
// route fails and the caller chooses something else to do.
//
// Positions are world units, times seconds of game time. Main thread only.

#include "engine/physics/Collider.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace sweetshop {

class Scene;

// A ground rectangle (x, z) of a trigger volume, with the margin that makes "inside" certain.
struct StandArea {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  float y = 0.0f;  // the volume's lowest point

  static StandArea FromBounds(const Bounds& bounds);
  glm::vec2 Center() const { return (min + max) * 0.5f; }
  // The rectangle shrunk by a margin of up to `margin`, never below a quarter of its size.
  StandArea Inner(float margin) const;
  bool Contains(glm::vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y;
  }
};

class PilotRoute {
 public:
  static constexpr float kInsideMargin = 0.35f;  // metres kept from the volume's edge
  static constexpr float kCornerReach = 0.2f;    // a corner this close counts as passed
  static constexpr float kStuckSeconds = 0.6f;
  static constexpr float kStuckDistance = 0.15f;
  static constexpr int kMaxStuck = 5;
  static constexpr float kSidestepSeconds = 0.35f;

  // Plans from `from` into `goal`.
  void Plan(Scene& scene, glm::vec3 from, const StandArea& goal);
  // Plans a walk out of `area`: to the nearest point on the mesh a little beyond its edge.
  void PlanExit(Scene& scene, glm::vec3 from, const StandArea& area);

  // The world direction (x, z) to run this frame, or nullopt once arrived (or failed).
  std::optional<glm::vec2> Steer(Scene& scene, glm::vec3 position, double now);

  bool arrived() const { return arrived_; }
  bool failed() const { return failed_; }
  bool planned() const { return planned_; }
  void Clear();

 private:
  void Replan(Scene& scene, glm::vec3 from);
  bool ChooseApproach(Scene& scene, glm::vec3 from);

  StandArea goal_;
  StandArea inner_;
  bool exiting_ = false;  // the goal is to be outside goal_
  glm::vec3 approach_{0.0f};
  std::vector<glm::vec3> corners_;
  std::size_t next_ = 0;
  bool planned_ = false;
  bool arrived_ = false;
  bool failed_ = false;
  int stuck_ = 0;
  double checkTime_ = -1.0;
  glm::vec3 checkPosition_{0.0f};
  double sidestepUntil_ = -1.0;
  glm::vec2 sidestep_{0.0f};
};

}  // namespace sweetshop
