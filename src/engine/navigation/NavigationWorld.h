#pragma once
// NavigationWorld: the scene's navigation mesh and the crowd that moves its NavMeshAgents.
// Reached as scene.System<NavigationWorld>(); created on first use (the first agent creates
// it; a level bootstrap may call Rebuild() after loading to take the build cost there).
//
// The mesh. Built from every enabled Collider on an active object whose `navigation` role is
// Floor (walkable top faces) or Obstacle (blocks its footprint, from its lowest to its highest
// point). Boxes use their true, possibly rotated corners; spheres and capsules their bounds.
// Agents keep kAgentRadius from obstacles and floor edges, step over kAgentMaxClimb and need
// kAgentHeight of head room. The mesh is tiled (kTileSize-metre tiles on a grid anchored at
// the world origin); when Collider::navigationEpoch moves (a station bought, a collider
// enabled, disabled or reshaped), the changed colliders are found and only the tiles they
// touch are rebuilt, in the same frame, before the crowd moves (about 0.4 ms a tile; see
// bench/NavigationBench.cpp). Agents whose path crossed a rebuilt tile are re-planned from
// their destination at once; an agent standing where an obstacle appeared is moved to the
// nearest free place. A collider that moves without Collider::ShapeChanged() being called is
// picked up at the next change of any navigation collider.
//
// The crowd. FrameUpdate(dt), dt in seconds of game time, runs in the update phase after
// every Update (see Scene.h): external moves of agent transforms are picked up (as a Warp that
// keeps the destination), the crowd steps once it has kMaxCrowdStep seconds to step through
// (every other frame at 60 Hz; at low frame rates every frame, in slices of at most that), then
// each agent's position is written to its transform, moved on along its velocity by the time
// the crowd has not stepped yet, and its yaw turns toward its direction of travel. Agents at rest
// that touch nobody sit the crowd's update out (others still steer around them). Paths are planned
// synchronously in NavMeshAgent::SetDestination.
//
// Main thread only. Recast/Detour stay behind the pimpl; this header is safe for game code.

#include "engine/core/Scene.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace sweetshop {

class NavMeshAgent;

class NavigationWorld final : public SceneSystem {
 public:
  static constexpr float kAgentRadius = 0.35f;          // metres of clearance the mesh keeps
  static constexpr float kAgentHeight = 2.0f;           // metres of head room
  static constexpr float kAgentMaxClimb = 0.25f;        // metres; higher steps block
  static constexpr float kTileSize = 4.0f;              // metres along a tile's side
  static constexpr int kMaxAgents = 128;                // crowd capacity, allocated up front
  static constexpr float kMaxAgentRadius = 1.0f;        // larger agent radii are clamped
  static constexpr float kMaxCrowdStep = 1.0f / 30.0f;  // seconds per crowd update

  explicit NavigationWorld(Scene& scene);
  ~NavigationWorld() override;
  NavigationWorld(const NavigationWorld&) = delete;
  NavigationWorld& operator=(const NavigationWorld&) = delete;

  // Brings the mesh up to date with the colliders now if any navigation collider changed
  // since the last look. Returns true when tiles were rebuilt. Called by FrameUpdate and by
  // agents before they plan; game code rarely needs it.
  bool Sync();
  // Rebuilds every tile from the colliders as they are now (a level load).
  void Rebuild();

  // The point of the mesh nearest to `point` within `maxDistance` metres (horizontally; up to
  // kAgentHeight vertically); false when there is none.
  bool SamplePosition(const glm::vec3& point, float maxDistance, glm::vec3* hit);
  // The corner points of the shortest path from the mesh point nearest `from` toward the one
  // nearest `to`. When `to` cannot be reached the path ends at the reachable point closest to
  // it and `partial` is set. False when either end is off the mesh.
  bool CalculatePath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners,
                     bool* partial = nullptr);
  static float PathLength(const std::vector<glm::vec3>& corners);

  struct Stats {
    int tiles = 0;  // tiles that hold polygons
    int polygons = 0;
    int lastRebuiltTiles = 0;  // tiles rebuilt by the last change
    double lastRebuildMilliseconds = 0.0;
    std::uint64_t rebuilds = 0;  // changes handled since creation
    int agents = 0;              // agents on the mesh
  };
  const Stats& stats() const;

  // Agents that will not avoid anyone in a crowd update keep a boundary of their own polygon
  // instead of the mesh's edges around them, which only avoidance reads (on by default; off
  // gives the crowd's own upkeep, for tests that compare the two).
  void SetThinBoundaries(bool on);

  void FrameUpdate(float dt) override;

 private:
  friend class NavMeshAgent;
  struct Impl;

  // Agent bookkeeping, used by NavMeshAgent only. Slots are stable while an agent is enabled.
  int AddAgent(NavMeshAgent& agent);
  void RemoveAgent(int slot);
  bool SetDestination(int slot, const glm::vec3& target);
  void ResetPath(int slot);
  bool Warp(int slot, const glm::vec3& position);
  float RemainingDistance(int slot);
  bool HasPath(int slot) const;
  bool IsPathPartial(int slot) const;
  bool IsOnNavMesh(int slot) const;
  glm::vec3 Velocity(int slot) const;
  glm::vec3 Destination(int slot) const;

  std::unique_ptr<Impl> impl_;
};

}  // namespace sweetshop
