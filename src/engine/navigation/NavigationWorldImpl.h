#pragma once
// The inside of NavigationWorld, shared by its two source files: NavigationWorld.cpp keeps the
// mesh (collider changes, tile rebuilds, islands, nearest points and routes) and
// NavigationWorldAgents.cpp moves the agents (placement, planning, steering, the crowd step).
// Includes Detour; only those two files include this.

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavigationWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace sweetshop {
namespace navigation_detail {

inline constexpr int kMaxPathPolys =
    255;  // the crowd's corridors hold 256; setCorridor needs one spare
inline constexpr int kMaxStraightPoints = 256;
inline constexpr int kQueryNodes = 4096;
inline constexpr int kMaxTiles = 4096;
inline constexpr int kMaxPolysPerTile =
    1024;  // with 4096 tiles this leaves 10 salt bits in a 32-bit ref
inline constexpr float kMaxSourceExtent = 200.0f;  // metres; a larger collider is bad data
inline constexpr float kMaxCoordinate = 4096.0f;   // metres from the origin
inline constexpr float kArrivalTolerance = 0.05f;  // metres past stoppingDistance counted as there
inline constexpr float kRestSpeed = 0.1f;          // metres per second; slower is at rest
inline constexpr float kTurnSpeed = 0.1f;          // slower than this, an agent keeps its facing
// An agent that has turned to face its direction of travel keeps its rotation untouched while
// that direction stays within this angle (radians, as its sine) and nothing else turned it.
inline constexpr float kFacingTolerance = 1e-4f;
inline constexpr float kTeleportDistance =
    1e-3f;                                   // metres a transform may drift before it is a move
inline constexpr float kBrakeFactor = 0.9f;  // braking is planned a little softer than possible
inline constexpr int kMaxSubsteps = 16;
// A crowd slice may run this fraction over kMaxCrowdStep, so that a frame clock's jitter around
// 60 Hz does not split one slice in two.
inline constexpr float kSliceSlack = 0.05f;
inline constexpr std::uint32_t kVisibilityEvery = 4;  // crowd updates; see Step
// Agents closer than their radii and this are touching: a resting one takes part in the crowd
// update (see ParkResting).
inline constexpr float kTouchMargin = 0.05f;
// An agent in sight of its path's end that has not got 1 cm closer for this long, within a few
// radii of it, is being kept off it by others (two sent to one spot): it rests where it is.
inline constexpr float kBlockedSeconds = 1.0f;
inline constexpr float kBlockedProgress = 0.01f;
// An agent that braked for its path's end but came to rest farther than this past
// stoppingDistance (sent to a spot nearer than it could stop in) walks back to it.
inline constexpr float kOvershoot = 0.1f;

// Placement of agents looks close by; destinations search ever wider so that a point off the
// mesh still maps to the nearest reachable place.
inline constexpr std::array<glm::vec3, 2> kPlacementExtents = {
    {{1.0f, 2.0f, 1.0f}, {3.0f, 3.0f, 3.0f}}};
inline constexpr std::array<glm::vec3, 4> kDestinationExtents = {
    {{1.0f, 2.0f, 1.0f}, {4.0f, 4.0f, 4.0f}, {16.0f, 8.0f, 16.0f}, {64.0f, 32.0f, 64.0f}}};

struct MeshDeleter {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryDeleter {
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdDeleter {
  void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

struct Vec3f {
  float v[3];
  explicit Vec3f(const glm::vec3& g) : v{g.x, g.y, g.z} {}
};
inline glm::vec3 ToGlm(const float* f) {
  return {f[0], f[1], f[2]};
}

inline float Sanitized(float value, float lo, float hi, float fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi);
}

// How an agent is being moved. hasPath is true in every phase but Idle.
enum class Phase : std::uint8_t {
  Idle,      // no path; the crowd only keeps it apart from others
  Moving,    // following its corridor
  Approach,  // the path's end is in sight: steered straight there, braking to stop on time
  Braking,   // within stoppingDistance: slowing to rest
};

struct AgentSlot {
  Ref<NavMeshAgent> owner;
  bool used = false;
  int crowd = -1;  // crowd agent index; -1 while not on the mesh
  Phase phase = Phase::Idle;
  bool stopped = false;
  bool partial = false;
  bool truncated = false;  // the path filled the buffer; planned again at its end
  bool warnedCrowdFull = false;
  bool arriving = false;        // in Braking: braking for the path's end, not giving up on it
  glm::vec3 destination{0.0f};  // as requested
  glm::vec3 pathEnd{0.0f};      // where the path ends on the mesh
  glm::vec3 written{0.0f};      // the position last written to the transform
  // Transform::CurrentChangeStamp() after the last Publish: a transform whose chain has no
  // newer stamp has been moved and turned by nothing else since.
  std::uint64_t publishedStamp = 0;
  // Set while the transform faces along `facedTravel`, the flat velocity it was last turned
  // toward; cleared by a turn that fell short and by anything else turning it.
  bool faced = false;
  glm::vec2 facedTravel{0.0f};
  // The yaw (radians about +Y, from +Z toward +X) it was last turned to, kept while nothing
  // else turned it: turning on from there needs no read of the transform's world rotation.
  bool yawKnown = false;
  float yaw = 0.0f;
  glm::vec3 held{0.0f};  // where a stopped agent stays
  dtPolyRef heldRef = 0;
  float heldRemaining = 0.0f;
  float closestLeft = 0.0f;  // in Approach: the nearest it has been to the end
  float blockedFor = 0.0f;   // seconds without getting closer
  float maxSpeed = -1.0f;    // the crowd parameters last applied
  float speed = -1.0f;
  float acceleration = -1.0f;
  float radius = -1.0f;
  float agentHeight = -1.0f;
  // Set while the crowd holds the thin boundary of this agent (see KeepBoundaries): the
  // corridor's first polygon and the position the full one would have been taken at.
  bool thinBoundary = false;
  dtPolyRef boundaryRef = 0;
  glm::vec3 boundaryCenter{0.0f};
};

}  // namespace navigation_detail

struct NavigationWorld::Impl {
  using AgentSlot = navigation_detail::AgentSlot;

  explicit Impl(Scene& s);
  static NavBuildConfig MakeConfig();

  // ---- mesh (NavigationWorld.cpp) ------------------------------------------------------
  bool Sync();
  void Rebuild();
  void CollectSources(std::vector<NavSource>& out);

  int TileCoord(float v) const {
    return static_cast<int>(std::floor(v / builder.config().TileWorldSize()));
  }

  // A change inside `b` affects every tile whose border reaches it.
  void MarkDirty(const Bounds& b);
  void RebuildDirty();

  // After tiles were replaced: agents standing on them are put back on the mesh, and paths
  // that crossed them are planned again, before the crowd moves anyone.
  void RepairAgents();

  // The mesh point nearest `point`, searching within each of `extents` in turn. Detour's
  // search only sees polygons whose bounds touch the box, and a polygon that touches it may be
  // farther than one that does not; once something is found, the box is widened to that
  // distance so the answer is the true nearest.
  bool FindNearest(const float* point, std::span<const glm::vec3> extents, dtPolyRef& ref,
                   float* nearest) const;

  // Islands: polygons joined by links share a number, so reachability is a comparison. Labelled
  // again after every rebuild.
  void LabelIslands();
  std::uint32_t& IslandSlot(dtPolyRef ref);
  std::uint32_t IslandOf(dtPolyRef ref) const;

  // The point of `island` nearest `point`: where an agent on that island gets closest to a place
  // it cannot reach.
  bool NearestOnIsland(const float* point, std::uint32_t island, dtPolyRef& ref, float* nearest);

  // The corridor from (startRef, startPos) toward `target`, into `path`. The end is the mesh
  // point nearest the target, or, when that lies where the start cannot reach, the reachable
  // point nearest it.
  struct Route {
    int count = 0;
    float end[3] = {0.0f, 0.0f, 0.0f};
    bool partial = false;
    bool truncated = false;
  };
  bool FindRoute(dtPolyRef startRef, const float* startPos, const glm::vec3& target, Route& out);

  // ---- agents (NavigationWorldAgents.cpp) -----------------------------------------------
  NavMeshAgent& Owner(const AgentSlot& s) const;

  dtCrowdAgent* CrowdAgent(const AgentSlot& s) const { return crowd->getEditableAgent(s.crowd); }

  static float SpeedOf(const NavMeshAgent& a) {
    return navigation_detail::Sanitized(a.speed, 0.0f, 1000.0f, 0.0f);
  }

  static float AccelerationOf(const NavMeshAgent& a) {
    return navigation_detail::Sanitized(a.acceleration, 0.01f, 10000.0f, 8.0f);
  }

  static float RadiusOf(const NavMeshAgent& a) {
    return navigation_detail::Sanitized(a.radius, 0.05f, kMaxAgentRadius, kAgentRadius);
  }

  static float HeightOf(const NavMeshAgent& a) {
    return navigation_detail::Sanitized(a.height, 0.1f, 100.0f, kAgentHeight);
  }

  static float StoppingDistanceOf(const NavMeshAgent& a) {
    return navigation_detail::Sanitized(a.stoppingDistance, 0.0f, 1e6f, 0.0f);
  }

  // The crowd parameters from the agent's fields (bad values are clamped to safe ones).
  dtCrowdAgentParams ParamsFor(AgentSlot& s);

  // Game code may change an agent's fields at any time; the crowd hears of it once a frame.
  void PushParams(AgentSlot& s);
  void SetMaxSpeed(AgentSlot& s, float v);
  void WriteTransform(AgentSlot& s, const glm::vec3& position);

  // Joins the crowd at the mesh point nearest the agent's transform.
  bool TryPlace(AgentSlot& s);
  void LeaveCrowd(AgentSlot& s);

  // Re-enters the crowd at `point` (on the mesh), keeping the destination if it has one.
  void PlaceAt(AgentSlot& s, const glm::vec3& point);

  // Game code moved the transform: the agent follows (on the mesh), or leaves the crowd until
  // its transform is near the mesh again.
  void FollowTransform(AgentSlot& s);

  // Plans the corridor from where the agent stands to its destination, or to the reachable
  // point nearest it.
  bool Plan(AgentSlot& s);

  // Length of the rest of the corridor, corner to corner, and its number of corners. A caller
  // whose decisions are all made nearer the end than `enough` metres may get, for a longer
  // path, any length of at least `enough` (then `corners` is kMaxStraightPoints): finding the
  // corners walks the whole corridor, and far from the end that is most of a frame's cost.
  float CorridorLength(const dtCrowdAgent* ag, int* corners = nullptr,
                       float enough = std::numeric_limits<float>::infinity());
  float Remaining(AgentSlot& s);
  // Slows to rest; `arriving` when that rest should be at the path's end (see kOvershoot).
  void Brake(AgentSlot& s, bool arriving = false);
  // A braking agent has come to rest: its path ends, or, past its end, it walks back.
  void ComeToRest(AgentSlot& s);
  void EnterStop(AgentSlot& s);
  void LeaveStop(AgentSlot& s);

  // Others may push a stopped agent during the crowd step; it goes back to where it stood.
  void HoldStill(AgentSlot& s);

  // Before each crowd slice of `dt` seconds: what each walking agent asks of the crowd.
  void Steer(AgentSlot& s, float dt);
  // Agents at rest that touch nobody, and stopped agents, sit the next crowd update out (see
  // the definition); `parked` lists them until they are given back.
  void ParkResting();
  // Local boundaries for the walking agents, before each crowd update (see the definition).
  void KeepBoundaries();
  void Step(float dt);
  void Publish(AgentSlot& s, float dt);
  // Turns the agent toward its direction of travel, at most its angular speed.
  void Face(AgentSlot& s, const NavMeshAgent& agent, Transform& t, const glm::vec2& travel,
            float dt);
  void FrameUpdate(float dt);

  Scene& scene;
  NavMeshBuilder builder;
  std::unique_ptr<dtNavMesh, navigation_detail::MeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, navigation_detail::QueryDeleter> query;
  std::unique_ptr<dtCrowd, navigation_detail::CrowdDeleter> crowd;
  dtQueryFilter filter;
  bool ready = false;
  bool synced = false;
  std::uint64_t epoch = 0;
  std::vector<NavSource> sources;
  std::vector<NavSource> fresh;
  std::vector<std::pair<int, int>> dirty;
  std::vector<AgentSlot> slots;
  std::vector<int> freeSlots;
  std::vector<dtCrowdAgent*> parked;
  // Where each agent on the mesh stands (x, z) and its radius, in slot order, gathered once per
  // ParkResting for its test of every agent at rest against all the others.
  struct Footprint {
    float x;
    float z;
    float radius;
  };
  std::vector<Footprint> footprints;
  std::uint32_t crowdUpdates = 0;
  bool thinBoundaries = true;
  // Game time the crowd has not stepped through yet (see FrameUpdate); agents are shown that
  // far along their velocity.
  float crowdLag = 0.0f;
  std::vector<dtPolyRef> path;
  std::vector<float> straight;
  std::vector<unsigned char> straightFlags;
  std::vector<dtPolyRef> straightRefs;
  std::vector<dtPolyRef> nearby = std::vector<dtPolyRef>(512);
  // One past the highest tile index any added tile has had: loops over the mesh's tiles stop
  // here, not at kMaxTiles (Detour fills its pool from the bottom, so this stays near the count).
  int tileSlots = 0;
  std::vector<std::vector<std::uint32_t>> islands;  // by tile index, then polygon index
  std::vector<dtPolyRef> flood;
  Stats stats;
};

}  // namespace sweetshop
