#pragma once
// NavMeshAgent: a character that walks on the scene's navigation mesh (NavigationWorld.h),
// moved by the navigation crowd, which keeps agents apart and steers them around each other.
//
// Life: while enabled on an active object the agent is in the crowd, placed at the mesh point
// nearest its transform (within a few metres; otherwise it waits, logged, until the mesh
// reaches it). Disabling it (or its object) takes it out of the crowd and drops its path.
// Each frame the crowd writes the agent's position to the transform (feet on the floor) and,
// while it moves, turns its yaw toward the direction of travel at `angularSpeed`; a resting
// agent leaves the rotation to game code. Moving the transform from game code is a Warp that
// keeps the destination.
//
// Paths. SetDestination plans at once: hasPath() is true from then until the agent has come
// to rest within `stoppingDistance` of the path's end; it brakes at `acceleration` so as to
// stop there (sent to a spot nearer than it can stop in, it overshoots and walks back). A
// destination that cannot be reached (closed in, or off the mesh) is replaced by the
// reachable point nearest to it (isPathPartial()); the agent walks there and ends with
// hasPath() false as usual. An agent kept from its path's end by other agents (two sent to
// one spot) for a second, within a few radii of it, also comes to rest there and ends its
// path, so that nobody waits for ever. remainingDistance() is the length of the rest of the
// path in metres (0 without one). A stopped agent (`isStopped`) holds its place, even when
// pushed, keeps its path and resumes when the flag is cleared; others walk around it.
//
// Units: metres, seconds of game time, degrees.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace sweetshop {

class NavigationWorld;

class NavMeshAgent final : public Component {
 public:
  // After colliders (the mesh exists), before game code that sets destinations in Awake.
  static constexpr int kExecutionOrder = -900;

  float speed = 3.5f;             // top speed, metres per second
  float angularSpeed = 120.0f;    // turning toward the direction of travel, degrees per second
  float acceleration = 8.0f;      // speeding up and braking, metres per second squared
  float stoppingDistance = 0.0f;  // metres short of the path's end where the agent stops
  float radius = 0.35f;  // metres kept from other agents (at most NavigationWorld::kMaxAgentRadius)
  float height = 2.0f;   // metres
  bool isStopped = false;  // read every frame

  template <typename V>
  void Describe(V& v) {
    v("speed", speed);
    v("angularSpeed", angularSpeed);
    v("acceleration", acceleration);
    v("stoppingDistance", stoppingDistance);
    v("radius", radius);
    v("height", height);
  }

  // Plans a path to `target` (world). False, and a warning, when the agent is not enabled on the
  // mesh or nothing of the mesh is near `target`; the previous path is then kept.
  bool SetDestination(const glm::vec3& target);
  // Drops the path; the agent slows to a halt.
  void ResetPath();
  // Places the agent at the mesh point nearest `position` and drops its path. False when the
  // agent is not enabled or no mesh is near.
  bool Warp(const glm::vec3& position);

  bool hasPath() const;
  float remainingDistance() const;
  bool isPathPartial() const;
  // Paths are planned synchronously; kept for code written against engines that plan later.
  bool pathPending() const { return false; }
  bool isOnNavMesh() const;
  glm::vec3 velocity() const;     // metres per second, world
  glm::vec3 destination() const;  // the path's end (the reachable point for a partial path)

  void OnEnable() override;
  void OnDisable() override;

 private:
  NavigationWorld* world_ = nullptr;
  int slot_ = -1;
};

}  // namespace sweetshop
