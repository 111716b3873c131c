/*
 * Builds a tiled Detour mesh from the scene's floor and obstacle colliders and walks agents over
 * it with a Detour crowd. When the collider epoch changes, the next sync rebuilds the tiles that
 * were touched and then repairs the agents. Each agent is known by a slot index; the slot tracks
 * its crowd entry, its walking phase and the last position written to its transform. A frame syncs
 * the mesh, takes in what game code changed, steps the crowd in slices and writes the results
 * back. Position queries, path queries and new destinations sync first too.
 */
#include "platform/NavigationWorld.h"

#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/NavMeshAgent.h"
#include "platform/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace sweetshop {
namespace {

constexpr int kMaxPathPolys = 255;  // the crowd's corridors hold 256; setCorridor needs one spare
constexpr int kMaxStraightPoints = 256;
constexpr int kQueryNodes = 4096;
constexpr int kMaxTiles = 4096;
constexpr int kMaxPolysPerTile = 1024;  // with 4096 tiles this leaves 10 salt bits in a 32-bit ref
constexpr float kMaxSourceExtent = 400.0f;   // metres; a larger collider is bad data
constexpr float kMaxCoordinate = 4096.0f;    // metres from the origin
constexpr float kArrivalTolerance = 0.05f;   // metres past stoppingDistance counted as there
constexpr float kRestSpeed = 0.1f;           // metres per second; slower is at rest
constexpr float kTurnSpeed = 0.1f;           // slower than this, an agent keeps its facing
constexpr float kTeleportDistance = 1e-3f;   // metres a transform may drift before it is a move
constexpr float kBrakeFactor = 0.9f;         // braking is planned a little softer than possible
constexpr int kMaxSubsteps = 16;

// Placement of agents looks close by; destinations search ever wider so that a point off the
// mesh still maps to the nearest reachable place.
constexpr std::array<glm::vec3, 2> kPlacementExtents = {{{1.0f, 2.0f, 1.0f}, {3.0f, 3.0f, 3.0f}}};
constexpr std::array<glm::vec3, 4> kDestinationExtents = {
    {{1.0f, 2.0f, 1.0f}, {4.0f, 4.0f, 4.0f}, {16.0f, 8.0f, 16.0f}, {64.0f, 32.0f, 64.0f}}};

// Detour allocates these objects with its own allocator, so they must go back through the matching
// dtFree function and not through delete.
struct MeshDeleter {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryDeleter {
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdDeleter {
  void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

// Detour takes points as float pointers. The pointer `v` is good only while the Vec3f lives, so
// callers keep it in a named local.
struct Vec3f {
  float v[3];
  explicit Vec3f(const glm::vec3& g) : v{g.x, g.y, g.z} {}
};
glm::vec3 ToGlm(const float* f) { return {f[0], f[1], f[2]}; }

// NaN and both infinities give the fallback, because std::clamp would let NaN through; finite
// values are clamped to lo..hi.
float Sanitized(float value, float lo, float hi, float fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi);
}

// The one order used both to sort the source lists and to merge them in Sync. A reused index with
// another generation is a different collider, so the old and the new one are handled apart.
bool HandleLess(HandleId a, HandleId b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

// Corners are compared index by index, and a difference of up to 1e-4 on an axis counts as equal,
// so rounding noise does not rebuild tiles. A change of role always counts, since it changes what
// the same box means to the mesh.
bool SameShape(const NavSource& a, const NavSource& b) {
  if (a.role != b.role) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    const glm::vec3 d = glm::abs(a.corners[i] - b.corners[i]);
    if (d.x > 1e-4f || d.y > 1e-4f || d.z > 1e-4f) return false;
  }
  return true;
}

// How an agent is being moved. hasPath is true in every phase but Idle.
enum class Phase : std::uint8_t {
  Idle,      // no path; the crowd only keeps it apart from others
  Moving,    // following its corridor
  Approach,  // the path's end is in sight: steered straight there, braking to stop on time
  Braking,   // within stoppingDistance: slowing to rest
};

// One agent's state, reached by the index AddAgent returned. `phase` survives a stop, which is how
// LeaveStop knows whether there is a walk to resume. The -1 values make sure the cached parameters
// match nothing until ParamsFor has filled them.
struct AgentSlot {
  Ref<NavMeshAgent> owner;
  bool used = false;
  int crowd = -1;  // crowd agent index; -1 while not on the mesh
  Phase phase = Phase::Idle;
  bool stopped = false;
  bool partial = false;
  bool truncated = false;  // the path filled the buffer; planned again at its end
  bool warnedOffMesh = false;
  bool warnedCrowdFull = false;
  glm::vec3 destination{0.0f};  // as requested
  glm::vec3 pathEnd{0.0f};      // where the path ends on the mesh
  glm::vec3 written{0.0f};      // the position last written to the transform
  glm::vec3 held{0.0f};         // where a stopped agent stays
  dtPolyRef heldRef = 0;
  float heldRemaining = 0.0f;
  float maxSpeed = -1.0f;  // the crowd parameters last applied
  float speed = -1.0f;
  float acceleration = -1.0f;
  float radius = -1.0f;
  float agentHeight = -1.0f;
};

}  // namespace

struct NavigationWorld::Impl {
  // On failure `ready` stays false; the public calls test it or find the agent off the mesh, and
  // do nothing.
  explicit Impl(Scene& s) : scene(s), builder(MakeConfig()) {
    path.resize(kMaxPathPolys);
    straight.resize(kMaxStraightPoints * 3);
    straightFlags.resize(kMaxStraightPoints);
    straightRefs.resize(kMaxStraightPoints);
    slots.reserve(kMaxAgents);
    freeSlots.reserve(kMaxAgents);
    // Our own queries and the crowd's filter 0 below must accept the same polygon flags; otherwise
    // the crowd could reject polygons that Plan has put in a corridor.
    filter.setIncludeFlags(1);

    mesh.reset(dtAllocNavMesh());
    query.reset(dtAllocNavMeshQuery());
    crowd.reset(dtAllocCrowd());
    dtNavMeshParams params{};
    params.orig[0] = params.orig[1] = params.orig[2] = 0.0f;
    // The tile size and the origin at zero must agree with TileCoord, which turns a world position
    // into a tile by division alone.
    params.tileWidth = params.tileHeight = builder.config().TileWorldSize();
    params.maxTiles = kMaxTiles;
    params.maxPolys = kMaxPolysPerTile;
    // The order of the chain matters: the query and the crowd are initialised with a mesh that
    // must already be set up, and a null pointer ends the chain before it is used.
    ready = mesh && query && crowd && dtStatusSucceed(mesh->init(&params)) &&
            dtStatusSucceed(query->init(mesh.get(), kQueryNodes)) &&
            crowd->init(kMaxAgents, kMaxAgentRadius, mesh.get());
    if (!ready) {
      Log::Error("navigation: the navigation mesh could not be created (out of memory)");
      return;
    }
    crowd->getEditableFilter(0)->setIncludeFlags(1);
    // Obstacle avoidance: the "good" quality of Detour's samples (45 samples per agent).
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
    avoidance.velBias = 0.5f;
    avoidance.adaptiveDivs = 7;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(0, &avoidance);
  }

  static NavBuildConfig MakeConfig() {
    NavBuildConfig c;
    c.agentRadius = kAgentRadius;
    c.agentHeight = kAgentHeight;
    c.agentMaxClimb = kAgentMaxClimb;
    // Adding 0.5 rounds to the nearest whole cell; plain truncation would turn a quotient of
    // 47.9999 into 47.
    c.tileCells = static_cast<int>(kTileSize / c.cellSize + 0.5f);
    return c;
  }

  // ---- mesh -----------------------------------------------------------------------------

  bool Sync() {
    // Cheap when nothing changed: the epoch comparison comes before the scene-wide query, so this
    // can be called ahead of each query. Returns true only when tiles were rebuilt.
    if (!ready || (synced && epoch == Collider::navigationEpoch)) return false;
    synced = true;
    epoch = Collider::navigationEpoch;
    CollectSources(fresh);
    dirty.clear();
    // Both lists are sorted by collider handle: a merge finds what appeared, went or changed.
    std::size_t i = 0, j = 0;
    while (i < sources.size() || j < fresh.size()) {
      // With old handles 2 and 5 and new handles 2 and 7, handle 2 is compared by shape, 5 is gone
      // and marks its old bounds, and 7 is new and marks its own. The exhausted-list tests come
      // first so that neither index is read past its end.
      if (j == fresh.size() || (i < sources.size() && HandleLess(sources[i].collider, fresh[j].collider))) {
        MarkDirty(sources[i++].bounds);
      } else if (i == sources.size() || HandleLess(fresh[j].collider, sources[i].collider)) {
        MarkDirty(fresh[j++].bounds);
      } else {
        // Both places are marked: the new one to add the shape, the old one to clear what it left
        // in the mesh.
        if (!SameShape(sources[i], fresh[j])) {
          MarkDirty(sources[i].bounds);
          MarkDirty(fresh[j].bounds);
        }
        ++i;
        ++j;
      }
    }
    // The swap comes before RebuildDirty, which builds its tiles from `sources`. It also keeps
    // both buffers' memory for the next sync.
    sources.swap(fresh);
    if (dirty.empty()) return false;
    RebuildDirty();
    return true;
  }

  void Rebuild() {
    if (!ready) return;
    synced = true;
    epoch = Collider::navigationEpoch;
    // Collects straight into `sources`, as there is nothing to compare with when every tile is to
    // be built anew.
    CollectSources(sources);
    dirty.clear();
    for (const NavSource& s : sources) MarkDirty(s.bounds);
    // The const reference picks the public getTile overload; on a non-const mesh the call would
    // resolve to Detour's private one.
    const dtNavMesh& constMesh = *mesh;
    for (int i = 0; i < constMesh.getMaxTiles(); ++i) {
      const dtMeshTile* tile = constMesh.getTile(i);
      // Tiles that no source reaches any longer are marked too; from the sources alone they would
      // not be found, and stale floor would remain.
      if (tile && tile->header) dirty.emplace_back(tile->header->x, tile->header->y);
    }
    RebuildDirty();
  }

  // Fills `out` with the enabled floor and obstacle colliders, sorted by handle as the merge in
  // Sync requires. A rejected collider is logged and skipped, and the rest still build.
  void CollectSources(std::vector<NavSource>& out) {
    out.clear();
    for (Collider* c : scene.FindObjectsOfType<Collider>()) {
      if (!c->enabled() || (c->navigation != NavigationRole::Floor && c->navigation != NavigationRole::Obstacle))
        continue;
      NavSource s;
      if (!NavMeshBuilder::MakeSource(*c, s)) {
        Log::Error("navigation: '{}' has a placement that is not a number; the mesh leaves it out",
                   c->gameObject().Path());
        continue;
      }
      const glm::vec3 extent = s.bounds.max - s.bounds.min;
      // The largest distance from the origin on each axis, whichever the sign: bounds from -5000
      // to 10 give 5000 and are rejected. Limiting size and distance also bounds the number of
      // tiles one collider can mark.
      const glm::vec3 far = glm::max(glm::abs(s.bounds.min), glm::abs(s.bounds.max));
      if (extent.x > kMaxSourceExtent || extent.z > kMaxSourceExtent || far.x > kMaxCoordinate ||
          far.y > kMaxCoordinate || far.z > kMaxCoordinate) {
        Log::Error("navigation: '{}' is larger or farther out than a level can be ({} m across, {} m out); "
                   "the mesh leaves it out",
                   c->gameObject().Path(), kMaxSourceExtent, kMaxCoordinate);
        continue;
      }
      out.push_back(s);
    }
    std::sort(out.begin(), out.end(),
              [](const NavSource& a, const NavSource& b) { return HandleLess(a.collider, b.collider); });
  }

  // Floor, not a plain cast, keeps negative positions in the right tile: with tiles 10 wide, -0.5
  // belongs to tile -1, while a cast would give 0.
  int TileCoord(float v) const { return static_cast<int>(std::floor(v / builder.config().TileWorldSize())); }

  // A change inside `b` affects every tile whose border reaches it.
  void MarkDirty(const Bounds& b) {
    // With tiles 10 wide and a border of 1, a box from 9.5 to 12 on x covers 8.5 to 13 and so
    // marks tiles 0 and 1.
    const float margin = builder.config().BorderWorldSize();
    const int x0 = TileCoord(b.min.x - margin), x1 = TileCoord(b.max.x + margin);
    const int z0 = TileCoord(b.min.z - margin), z1 = TileCoord(b.max.z + margin);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) dirty.emplace_back(x, z);
  }

  void RebuildDirty() {
    const auto started = std::chrono::steady_clock::now();
    // Neighbouring colliders mark the same tiles, and a moved one marks its overlap twice; after
    // sorting, unique leaves each tile once, so it is built once.
    std::sort(dirty.begin(), dirty.end());
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    float yMin = 0.0f, yMax = 0.0f;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      // The first source sets the range instead of widening 0..0, so a level lying wholly above
      // zero is not stretched down to it. Without sources the range stays 0..0.
      yMin = i == 0 ? sources[i].bounds.min.y : std::min(yMin, sources[i].bounds.min.y);
      yMax = i == 0 ? sources[i].bounds.max.y : std::max(yMax, sources[i].bounds.max.y);
    }
    int lost = 0;
    for (const auto& [x, z] : dirty) {
      NavTileBuild built = builder.BuildTile(x, z, sources, yMin, yMax, kMaxPolysPerTile);
      // The old tile has to go first, because Detour refuses a second tile at the same place.
      // Removing it also makes the old polygon refs invalid, which is what RepairAgents tests for.
      if (dtTileRef old = mesh->getTileRefAt(x, z, 0)) mesh->removeTile(old, nullptr, nullptr);
      // No data means nothing walkable here; the place stays empty, as the old tile is already
      // gone.
      if (!built.data) continue;
      // With DT_TILE_FREE_DATA the mesh owns the buffer once addTile succeeds and frees it on
      // removal. When addTile fails the buffer is still ours, hence the dtFree.
      unsigned char* data = built.data.release();
      if (dtStatusFailed(mesh->addTile(data, built.size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(data);
        ++lost;
      }
    }
    if (lost > 0)
      Log::Error("navigation: {} tiles did not fit into the navigation mesh ({} at most); agents cannot walk there",
                 lost, kMaxTiles);

    stats.tiles = 0;
    stats.polygons = 0;
    const dtNavMesh& constMesh = *mesh;
    for (int i = 0; i < constMesh.getMaxTiles(); ++i) {
      const dtMeshTile* tile = constMesh.getTile(i);
      if (!tile || !tile->header) continue;
      ++stats.tiles;
      stats.polygons += tile->header->polyCount;
    }
    stats.lastRebuiltTiles = static_cast<int>(dirty.size());
    ++stats.rebuilds;
    // Must follow the tile changes at once: corridors and held refs may still name polygons that
    // no longer exist.
    RepairAgents();
    stats.lastRebuildMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  }

  // After tiles were replaced: agents standing on them are put back on the mesh, and paths
  // that crossed them are planned again, before the crowd moves anyone.
  void RepairAgents() {
    for (AgentSlot& s : slots) {
      if (!s.used || s.crowd < 0) continue;
      dtCrowdAgent* ag = crowd->getEditableAgent(s.crowd);
      // The cached wall segments may come from replaced tiles; once reset, the crowd gathers them
      // again on its next update.
      ag->boundary.reset();
      if (!query->isValidPolyRef(ag->corridor.getFirstPoly(), &filter)) {
        dtPolyRef ref = 0;
        float nearest[3];
        if (!FindNearest(ag->npos, kPlacementExtents, ref, nearest)) {
          // Walled in by what appeared: it rejoins wherever its transform finds the mesh again.
          LeaveCrowd(s);
          continue;
        }
        PlaceAt(s, ToGlm(nearest));
        continue;  // PlaceAt keeps the destination and plans again
      }
      // The agent still stands on valid ground, but the polygon noted when it stopped has been
      // replaced. HoldStill resets the corridor to this ref, so it must be renewed.
      if (s.stopped && !query->isValidPolyRef(s.heldRef, &filter)) {
        s.heldRef = ag->corridor.getFirstPoly();
        s.held = ToGlm(ag->npos);
      }
      if (s.stopped || (s.phase != Phase::Moving && s.phase != Phase::Approach)) continue;
      // Starts false for a partial path, since the new tiles may have opened the way to the
      // destination, and for Approach, which is planned again from where it stands. Only a
      // complete path in Moving is spared, if all its polygons are still valid.
      bool valid = !s.partial && s.phase == Phase::Moving;
      const dtPolyRef* polys = ag->corridor.getPath();
      for (int i = 0; valid && i < ag->corridor.getPathCount(); ++i)
        valid = query->isValidPolyRef(polys[i], &filter);
      if (!valid && !Plan(s)) Brake(s);
    }
  }

  // Tries the search boxes in the order given and stops at the first hit, so the lists must run
  // from small to large. Detour reports success even when it finds nothing; ref 0 is what tells.
  // `nearest` may be used only after true.
  bool FindNearest(const float* point, std::span<const glm::vec3> extents, dtPolyRef& ref, float* nearest) const {
    for (const glm::vec3& e : extents) {
      const Vec3f half(e);
      ref = 0;
      if (dtStatusSucceed(query->findNearestPoly(point, half.v, &filter, &ref, nearest)) && ref != 0) return true;
    }
    return false;
  }

  // ---- agents ---------------------------------------------------------------------------

  NavMeshAgent& Owner(const AgentSlot& s) const {
    NavMeshAgent* agent = s.owner.Get();
    assert(agent && "a NavMeshAgent leaves the world in OnDisable, before it is deleted");
    return *agent;
  }

  dtCrowdAgent* CrowdAgent(const AgentSlot& s) const { return crowd->getEditableAgent(s.crowd); }

  static float SpeedOf(const NavMeshAgent& a) { return Sanitized(a.speed, 0.0f, 1000.0f, 0.0f); }
  // The lower limit keeps the acceleration above zero, because Steer divides by a rate made from
  // it.
  static float AccelerationOf(const NavMeshAgent& a) { return Sanitized(a.acceleration, 0.01f, 10000.0f, 8.0f); }
  static float RadiusOf(const NavMeshAgent& a) { return Sanitized(a.radius, 0.05f, kMaxAgentRadius, kAgentRadius); }
  static float HeightOf(const NavMeshAgent& a) { return Sanitized(a.height, 0.1f, 100.0f, kAgentHeight); }

  // The crowd parameters from the agent's fields (bad values are clamped to safe ones).
  dtCrowdAgentParams ParamsFor(AgentSlot& s) {
    // Also notes the cleaned values in the slot, where PushParams compares against them and Steer
    // reads speed, acceleration and radius.
    const NavMeshAgent& a = Owner(s);
    s.speed = SpeedOf(a);
    s.acceleration = AccelerationOf(a);
    s.radius = RadiusOf(a);
    s.agentHeight = HeightOf(a);
    s.maxSpeed = s.speed;  // Steer lowers it again while braking, before the crowd moves
    dtCrowdAgentParams p{};
    p.radius = s.radius;
    p.height = s.agentHeight;
    p.maxAcceleration = s.acceleration;
    p.maxSpeed = s.maxSpeed;
    // Both ranges grow with the agent: a radius of 0.5 looks for neighbours and walls within 6 m
    // and for path shortcuts within 15 m.
    p.collisionQueryRange = s.radius * 12.0f;
    p.pathOptimizationRange = s.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
  }

  // Game code may change an agent's fields at any time; the crowd hears of it once a frame.
  void PushParams(AgentSlot& s) {
    const NavMeshAgent& a = Owner(s);
    // Cleaned values are compared, not the raw fields. A NaN speed becomes 0 and equals the stored
    // 0 on the next frame, where NaN itself would differ every time.
    if (SpeedOf(a) == s.speed && AccelerationOf(a) == s.acceleration && RadiusOf(a) == s.radius &&
        HeightOf(a) == s.agentHeight)
      return;
    const dtCrowdAgentParams p = ParamsFor(s);
    crowd->updateAgentParameters(s.crowd, &p);
  }

  void SetMaxSpeed(AgentSlot& s, float v) {
    // Steer asks for a slightly different limit in each slice; changes up to 0.001 m/s are not
    // worth an update. `speed` keeps the agent's own setting, while `maxSpeed` is the limit now in
    // force.
    if (std::abs(v - s.maxSpeed) <= 1e-3f) return;
    s.maxSpeed = v;
    dtCrowdAgentParams p = CrowdAgent(s)->params;
    p.maxSpeed = v;
    crowd->updateAgentParameters(s.crowd, &p);
  }

  void WriteTransform(AgentSlot& s, const glm::vec3& position) {
    // Positions go to the transform through here, so that `written` always follows. A write that
    // bypassed it would look to FollowTransform like a move by game code.
    Owner(s).transform().SetPosition(position);
    s.written = position;
  }

  // Joins the crowd at the mesh point nearest the agent's transform.
  bool TryPlace(AgentSlot& s) {
    NavMeshAgent& a = Owner(s);
    const Vec3f at(a.transform().position());
    dtPolyRef ref = 0;
    float nearest[3];
    if (!FindNearest(at.v, kPlacementExtents, ref, nearest)) return false;
    dtCrowdAgentParams p = ParamsFor(s);
    const int index = crowd->addAgent(nearest, &p);
    // A negative index means no free crowd entry. FrameUpdate tries again every frame, so the
    // message is logged once per slot use.
    if (index < 0) {
      if (!s.warnedCrowdFull)
        Log::Error("navigation: the crowd is full ({} agents); '{}' stands still", kMaxAgents,
                   a.gameObject().Path());
      s.warnedCrowdFull = true;
      return false;
    }
    s.crowd = index;
    s.phase = Phase::Idle;
    s.stopped = false;
    // Until a path is planned, Destination reports the place where the agent stands.
    s.pathEnd = ToGlm(nearest);
    WriteTransform(s, ToGlm(nearest));
    ++stats.agents;
    return true;
  }

  // The walk is given up with the crowd entry: an agent that finds the mesh again starts in Idle
  // and waits for a new destination. Does nothing for an agent that is not in the crowd.
  void LeaveCrowd(AgentSlot& s) {
    if (s.crowd < 0) return;
    crowd->removeAgent(s.crowd);
    s.crowd = -1;
    s.phase = Phase::Idle;
    s.stopped = false;
    --stats.agents;
  }

  // Re-enters the crowd at `point` (on the mesh), keeping the destination if it has one.
  void PlaceAt(AgentSlot& s, const glm::vec3& point) {
    const Phase phase = s.phase;
    const bool stopped = s.stopped;
    // Removing first frees the entry that addAgent takes next, so a full crowd cannot refuse the
    // agent. The new entry starts with a fresh corridor and no velocity.
    crowd->removeAgent(s.crowd);
    dtCrowdAgentParams p = ParamsFor(s);
    const Vec3f at(point);
    s.crowd = crowd->addAgent(at.v, &p);
    assert(s.crowd >= 0 && "the slot just freed is free");
    WriteTransform(s, point);
    s.phase = Phase::Idle;
    s.stopped = false;
    // Moving and Approach are planned again from the new place. An agent that was braking had
    // already arrived, so it just becomes idle.
    if (phase != Phase::Idle && phase != Phase::Braking && !Plan(s)) s.phase = Phase::Idle;
    // The stop comes after Plan, so that the held distance is measured along the new path.
    if (stopped) EnterStop(s);
  }

  // Game code moved the transform: the agent follows (on the mesh), or leaves the crowd until
  // its transform is near the mesh again.
  void FollowTransform(AgentSlot& s) {
    NavMeshAgent& a = Owner(s);
    const glm::vec3 position = a.transform().position();
    // Compared with the last position written here, not with the crowd's: only a move made
    // elsewhere can differ by more than a millimetre.
    if (glm::distance(position, s.written) <= kTeleportDistance) return;
    const Vec3f at(position);
    dtPolyRef ref = 0;
    float nearest[3];
    if (!FindNearest(at.v, kPlacementExtents, ref, nearest)) {
      Log::Warning("navigation: '{}' was moved off the navigation mesh", a.gameObject().Path());
      LeaveCrowd(s);
      s.written = position;
      return;
    }
    PlaceAt(s, ToGlm(nearest));
  }

  // Plans the corridor from where the agent stands to its destination, or to the reachable
  // point nearest it.
  bool Plan(AgentSlot& s) {
    dtCrowdAgent* ag = CrowdAgent(s);
    // Each failure below returns before the slot or the corridor is touched, so the caller may
    // carry on with the old path or brake.
    const dtPolyRef startRef = ag->corridor.getFirstPoly();
    if (!query->isValidPolyRef(startRef, &filter)) return false;
    const Vec3f target(s.destination);
    dtPolyRef endRef = 0;
    float endPos[3];
    if (!FindNearest(target.v, kDestinationExtents, endRef, endPos)) return false;
    int count = 0;
    const dtStatus status =
        query->findPath(startRef, endRef, ag->npos, endPos, &filter, path.data(), &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return false;
    // findPath succeeds even when the goal cannot be reached, and then ends at the polygon nearest
    // to it. The last polygon therefore tells whether the path is complete.
    const bool partial = path[static_cast<std::size_t>(count - 1)] != endRef;
    if (partial) {
      float closest[3];
      if (dtStatusSucceed(query->closestPointOnPoly(path[static_cast<std::size_t>(count - 1)], endPos, closest,
                                                    nullptr)))
        dtVcopy(endPos, closest);
    }
    // The reset sets the corridor's start to the agent's position; setCorridor then supplies only
    // the polygons and the target.
    ag->corridor.reset(startRef, ag->npos);
    ag->corridor.setCorridor(endPos, path.data(), count);
    // The crowd takes the corridor as its own finished path request.
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->targetRef = path[static_cast<std::size_t>(count - 1)];
    dtVcopy(ag->targetPos, endPos);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0.0f;
    ag->partial = partial;
    s.pathEnd = ToGlm(endPos);
    s.partial = partial;
    // Set when the way needs more than the 255 polygons the buffer holds. Steer then plans the
    // next stretch instead of stopping at this end.
    s.truncated = dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
    s.phase = Phase::Moving;
    return true;
  }

  // Length of the rest of the corridor, corner to corner.
  float CorridorLength(const dtCrowdAgent* ag, int* corners = nullptr) {
    int count = 0;
    const dtStatus status =
        query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                ag->corridor.getPathCount(), straight.data(), straightFlags.data(),
                                straightRefs.data(), &count, kMaxStraightPoints, 0);
    // The count includes the starting point, so 2 means a straight line to the end. Steer relies
    // on that to recognise the last leg.
    if (corners) *corners = count;
    // Without a usable corner list the direct distance serves as an estimate.
    if (dtStatusFailed(status) || count == 0) return dtVdist(ag->npos, ag->corridor.getTarget());
    float length = dtVdist(ag->npos, straight.data());
    for (int i = 1; i < count; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) * 3;
      length += dtVdist(&straight[k - 3], &straight[k]);
    }
    return length;
  }

  // Zero when idle or off the mesh. A stopped agent returns the value saved by EnterStop. Moving
  // is measured round the corners; Approach and Braking have a straight line to the end, so the
  // plain distance is enough.
  float Remaining(AgentSlot& s) {
    if (s.crowd < 0 || s.phase == Phase::Idle) return 0.0f;
    if (s.stopped) return s.heldRemaining;
    const dtCrowdAgent* ag = crowd->getAgent(s.crowd);
    if (s.phase == Phase::Moving) return CorridorLength(ag);
    return glm::distance(ToGlm(ag->npos), s.pathEnd);
  }

  // Clearing the target also clears the desired velocity, and the crowd then slows the agent
  // within its acceleration. Step turns Braking into Idle once the agent is slow enough.
  void Brake(AgentSlot& s) {
    crowd->resetMoveTarget(s.crowd);
    s.phase = Phase::Braking;
    SetMaxSpeed(s, s.speed);
  }

  // Halts at once instead of braking, and keeps the phase so that the walk can resume. It is also
  // called for an agent already stopped, by SetDestination and ResetPath, to refresh the held
  // distance.
  void EnterStop(AgentSlot& s) {
    s.stopped = false;  // so that Remaining measures the path, not the held value
    s.heldRemaining = Remaining(s);
    crowd->resetMoveTarget(s.crowd);
    dtCrowdAgent* ag = CrowdAgent(s);
    dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
    s.held = ToGlm(ag->npos);
    s.heldRef = ag->corridor.getFirstPoly();
    s.stopped = true;
  }

  void LeaveStop(AgentSlot& s) {
    s.stopped = false;
    // EnterStop dropped the crowd's target, so a walk needs a new plan from here. Idle and Braking
    // have nothing to resume.
    if (s.phase == Phase::Moving || s.phase == Phase::Approach) {
      if (!Plan(s)) Brake(s);
    }
  }

  // Others may push a stopped agent during the crowd step; it goes back to where it stood.
  void HoldStill(AgentSlot& s) {
    dtCrowdAgent* ag = CrowdAgent(s);
    const Vec3f held(s.held);
    // The limit is a squared distance, so it means 0.00001 m. The corridor is reset with the
    // position, because its first polygon must be the one under the agent.
    if (dtVdistSqr(ag->npos, held.v) > 1e-10f) {
      dtVcopy(ag->npos, held.v);
      ag->corridor.reset(s.heldRef, held.v);
    }
    dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
    dtVset(ag->dvel, 0.0f, 0.0f, 0.0f);
  }

  // Before each crowd slice: what each walking agent asks of the crowd.
  void Steer(AgentSlot& s) {
    const float stopAt = Sanitized(Owner(s).stoppingDistance, 0.0f, 1e6f, 0.0f);
    // From v² = 2·a·d, with a reduced by the brake factor. An acceleration of 8 gives 14.4, so a
    // speed of 3.5 needs 12.25 / 14.4, about 0.85 m, to stop.
    const float brakeRate = 2.0f * kBrakeFactor * s.acceleration;
    dtCrowdAgent* ag = CrowdAgent(s);
    if (s.phase == Phase::Moving) {
      // The crowd can drop a target by itself, and SetDestination may clear a stop without a new
      // plan; either way the walk is planned again.
      if (ag->targetState == DT_CROWDAGENT_TARGET_NONE || ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        if (!Plan(s)) {
          Brake(s);
          return;
        }
      }
      int corners = 0;
      const float left = CorridorLength(ag, &corners);
      if (left <= stopAt + kArrivalTolerance) {
        // The end of a truncated path is only a waypoint, so the next stretch is planned there.
        // Otherwise, or when no plan is found, the agent brakes.
        if (!s.truncated || !Plan(s)) Brake(s);
        return;
      }
      const float brakingDistance = s.speed * s.speed / brakeRate;
      // Approach needs a straight last leg, a final end and a short distance: for the 3.5 m/s
      // agent with radius 0.3 and no stopping distance, 0.85 + 0.6 = 1.45 m. Until then the speed
      // limit alone falls with the distance; at 0.5 m left it is √7.2, about 2.7 m/s. The root is
      // real because `left` exceeds `stopAt` here.
      if (!(corners <= 2 && left <= stopAt + brakingDistance + 2.0f * s.radius && !s.truncated)) {
        SetMaxSpeed(s, std::min(s.speed, std::sqrt(brakeRate * (left - stopAt))));
        return;
      }
      // The end is in sight and braking is near: Detour's own slow-down would crawl, so the
      // last metres are steered here.
      s.phase = Phase::Approach;
    }
    if (s.phase == Phase::Approach) {
      const glm::vec3 position = ToGlm(ag->npos);
      const glm::vec3 toEnd = s.pathEnd - position;
      const float left = glm::length(toEnd);
      if (left <= stopAt + kArrivalTolerance) {
        Brake(s);
        return;
      }
      const Vec3f end(s.pathEnd);
      float hit = std::numeric_limits<float>::max();
      float normal[3];
      int visited = 0;
      // The shared path buffer is only scratch space here; the corridor holds its own copy of the
      // polygons. A ray that reaches the end leaves `hit` at the largest float.
      const dtStatus seen = query->raycast(ag->corridor.getFirstPoly(), ag->npos, end.v, &filter, &hit, normal,
                                           path.data(), &visited, kMaxPathPolys);
      // `hit` is the fraction of the way that is clear. With 1 m left, 0.97 misses the end by 0.03
      // m and is tolerated, while 0.9 misses by 0.1 m and leads to a new plan.
      if (dtStatusFailed(seen) || (hit < 1.0f && (1.0f - hit) * left > kArrivalTolerance)) {
        // Pushed out of sight of the end: follow a path again.
        if (!Plan(s)) Brake(s);
        return;
      }
      const glm::vec2 flat(toEnd.x, toEnd.z);
      const float flatLength = glm::length(flat);
      // The same braking curve as in Moving, but given as a velocity the crowd is to follow.
      const float v = std::min(s.speed, std::sqrt(brakeRate * (left - stopAt)));
      const Vec3f velocity(flatLength > 1e-6f ? glm::vec3(flat.x, 0.0f, flat.y) * (v / flatLength) : glm::vec3(0.0f));
      // Moving may have lowered the limit; the braking is already in the velocity, so the full
      // speed is allowed again.
      SetMaxSpeed(s, s.speed);
      crowd->requestMoveVelocity(s.crowd, velocity.v);
    }
  }

  void Step(float dt) {
    // Targets and limits must be set before the update that uses them. Stopped agents are not
    // steered, and HoldStill undoes after the update what neighbours did to them.
    for (AgentSlot& s : slots)
      if (s.used && s.crowd >= 0 && !s.stopped) Steer(s);
    crowd->update(dt, nullptr);
    for (AgentSlot& s : slots) {
      if (!s.used || s.crowd < 0) continue;
      if (s.stopped) HoldStill(s);
      // From here on HasPath is false. A stopped agent that was braking gets here at once, as
      // HoldStill has just cleared its velocity.
      if (s.phase == Phase::Braking && dtVlen(CrowdAgent(s)->vel) <= kRestSpeed) s.phase = Phase::Idle;
    }
  }

  void Publish(AgentSlot& s, float dt) {
    NavMeshAgent& a = Owner(s);
    const dtCrowdAgent* ag = crowd->getAgent(s.crowd);
    const glm::vec3 position = ToGlm(ag->npos);
    Transform& t = a.transform();
    if (position != s.written) WriteTransform(s, position);
    const glm::vec2 flat(ag->vel[0], ag->vel[2]);
    const float turnRate = Sanitized(a.angularSpeed, 0.0f, 1e6f, 0.0f);
    // At very low speed the direction of the velocity is mostly noise, so the facing is left
    // alone. An angular speed of zero or less leaves turning to game code.
    if (glm::length(flat) <= kTurnSpeed || turnRate <= 0.0f) return;
    const glm::vec3 forward = t.forward();
    const float current = std::atan2(forward.x, forward.z);
    const float wanted = std::atan2(flat.x, flat.y);
    // Wraps the turn to the shorter way round: from 170° to -170° the difference of -340° becomes
    // +20°.
    float delta = std::remainder(wanted - current, 2.0f * glm::pi<float>());
    // Uses the whole frame's time, since this runs once after all slices: 120 degrees per second
    // over 1/60 s allows 2 degrees.
    const float maxTurn = glm::radians(turnRate) * dt;
    delta = std::clamp(delta, -maxTurn, maxTurn);
    t.SetRotation(glm::angleAxis(current + delta, glm::vec3(0.0f, 1.0f, 0.0f)));
  }

  void FrameUpdate(float dt) {
    if (!ready) return;
    // First, so that agents are placed, moved and planned on the current mesh.
    Sync();
    bool anyPlaced = false;
    // Moves made by game code, stop flags and parameter changes.
    for (AgentSlot& s : slots) {
      if (!s.used) continue;
      // An agent off the mesh tries again each frame, which is how one created before its floor,
      // or walled in, gets back.
      if (s.crowd < 0 && !TryPlace(s)) continue;
      FollowTransform(s);
      // FollowTransform may just have taken the agent out of the crowd, and the calls below need a
      // valid crowd index.
      if (s.crowd < 0) continue;
      anyPlaced = true;
      PushParams(s);
      const bool wantStopped = Owner(s).isStopped;
      if (wantStopped && !s.stopped) EnterStop(s);
      if (!wantStopped && s.stopped) LeaveStop(s);
    }
    // The work above is done even while time stands still. The negated test also stops a NaN step.
    if (!anyPlaced || !(dt > 0.0f)) return;
    // The crowd, in slices short enough for steady steering at low frame rates.
    const int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxCrowdStep - 1e-4f)), 1, kMaxSubsteps);
    const float slice = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) Step(slice);
    // Results to the transforms.
    for (AgentSlot& s : slots)
      if (s.used && s.crowd >= 0) Publish(s, dt);
  }

  Scene& scene;
  NavMeshBuilder builder;
  // The query and the crowd point into the mesh. Members are destroyed in reverse order, so they
  // must stay declared after it.
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  dtQueryFilter filter;
  bool ready = false;
  bool synced = false;
  std::uint64_t epoch = 0;
  std::vector<NavSource> sources;
  std::vector<NavSource> fresh;
  std::vector<std::pair<int, int>> dirty;
  // Agents hold indices into this list, so entries are not erased or moved to another index;
  // RemoveAgent clears them and AddAgent takes them again.
  std::vector<AgentSlot> slots;
  std::vector<int> freeSlots;
  // Scratch buffers shared by Plan, Steer, CorridorLength and CalculatePath; their contents last
  // only until the next such call. `straight` holds three floats per point.
  std::vector<dtPolyRef> path;
  std::vector<float> straight;
  std::vector<unsigned char> straightFlags;
  std::vector<dtPolyRef> straightRefs;
  Stats stats;
};

// ---- NavigationWorld ----------------------------------------------------------------------

NavigationWorld::NavigationWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}
// Defined here because destroying `impl_` needs the complete Impl type.
NavigationWorld::~NavigationWorld() = default;

bool NavigationWorld::Sync() { return impl_->Sync(); }
void NavigationWorld::Rebuild() { impl_->Rebuild(); }
const NavigationWorld::Stats& NavigationWorld::stats() const { return impl_->stats; }
void NavigationWorld::FrameUpdate(float dt) { impl_->FrameUpdate(dt); }

bool NavigationWorld::SamplePosition(const glm::vec3& point, float maxDistance, glm::vec3* hit) {
  Impl& w = *impl_;
  // Written as a negation so that a NaN distance is refused as well as a negative one.
  if (!w.ready || !(maxDistance >= 0.0f)) return false;
  w.Sync();
  const Vec3f at(point);
  const glm::vec3 extent(maxDistance, kAgentHeight, maxDistance);
  dtPolyRef ref = 0;
  float nearest[3];
  if (!w.FindNearest(at.v, std::span<const glm::vec3>(&extent, 1), ref, nearest)) return false;
  const glm::vec3 found = ToGlm(nearest);
  // The search area is a box, whose corners lie farther out than its sides: with a distance of 1
  // it reaches 1.41 on the diagonal. This keeps the horizontal limit round; height is limited by
  // the box alone.
  if (glm::length(glm::vec2(found.x - point.x, found.z - point.z)) > maxDistance) return false;
  if (hit) *hit = found;
  return true;
}

bool NavigationWorld::CalculatePath(const glm::vec3& from, const glm::vec3& to, std::vector<glm::vec3>& corners,
                                    bool* partial) {
  Impl& w = *impl_;
  // Cleared before anything can fail, so a false result leaves the list empty.
  corners.clear();
  if (!w.ready) return false;
  w.Sync();
  const Vec3f start(from), target(to);
  dtPolyRef startRef = 0, endRef = 0;
  float startPos[3], endPos[3];
  // The start has to be near the mesh, as for an agent's placement, while the target may map to a
  // place far from it, as in Plan. A path shown to the player therefore ends where an agent would
  // be sent.
  if (!w.FindNearest(start.v, kPlacementExtents, startRef, startPos) ||
      !w.FindNearest(target.v, kDestinationExtents, endRef, endPos))
    return false;
  int count = 0;
  if (dtStatusFailed(w.query->findPath(startRef, endRef, startPos, endPos, &w.filter, w.path.data(), &count,
                                       kMaxPathPolys)) ||
      count == 0)
    return false;
  const bool isPartial = w.path[static_cast<std::size_t>(count - 1)] != endRef;
  if (isPartial) {
    float closest[3];
    if (dtStatusSucceed(
            w.query->closestPointOnPoly(w.path[static_cast<std::size_t>(count - 1)], endPos, closest, nullptr)))
      dtVcopy(endPos, closest);
  }
  if (partial) *partial = isPartial;
  int points = 0;
  if (dtStatusFailed(w.query->findStraightPath(startPos, endPos, w.path.data(), count, w.straight.data(),
                                               w.straightFlags.data(), w.straightRefs.data(), &points,
                                               kMaxStraightPoints, 0)))
    return false;
  for (int i = 0; i < points; ++i) corners.push_back(ToGlm(&w.straight[static_cast<std::size_t>(i) * 3]));
  return true;
}

float NavigationWorld::PathLength(const std::vector<glm::vec3>& corners) {
  float length = 0.0f;
  // An empty list or a single corner gives 0.
  for (std::size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

// ---- agent bookkeeping --------------------------------------------------------------------

int NavigationWorld::AddAgent(NavMeshAgent& agent) {
  Impl& w = *impl_;
  int slot;
  if (!w.freeSlots.empty()) {
    slot = w.freeSlots.back();
    w.freeSlots.pop_back();
  } else {
    slot = static_cast<int>(w.slots.size());
    w.slots.emplace_back();
  }
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  // A reused slot must not pass on its former agent's warnings, phase or cached parameters.
  s = AgentSlot{};
  s.owner = &agent;
  s.used = true;
  s.written = agent.transform().position();
  // The agent gets its slot even without a working mesh, so the other calls always have a valid
  // index.
  if (!w.ready) return slot;
  w.Sync();
  // With no tiles at all the level may still be loading, so no warning is given; a full crowd has
  // already been reported by TryPlace.
  if (!w.TryPlace(s) && w.stats.tiles > 0 && !s.warnedCrowdFull) {
    Log::Warning("navigation: '{}' is not near the navigation mesh; it waits until it is", agent.gameObject().Path());
    s.warnedOffMesh = true;
  }
  return slot;
}

void NavigationWorld::RemoveAgent(int slot) {
  Impl& w = *impl_;
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  assert(s.used);
  // Before the slot is cleared, because the crowd index kept in it is needed to free the crowd
  // entry.
  w.LeaveCrowd(s);
  s = AgentSlot{};
  w.freeSlots.push_back(slot);
}

bool NavigationWorld::SetDestination(int slot, const glm::vec3& target) {
  Impl& w = *impl_;
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  NavMeshAgent& agent = w.Owner(s);
  if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
    Log::Warning("navigation: '{}' was sent to a destination that is not a number; it is ignored",
                 agent.gameObject().Path());
    return false;
  }
  if (!w.ready) return false;
  w.Sync();
  // Game code may have moved the agent since the last frame, so it is placed or brought to its
  // transform first and the path starts where it stands now.
  if (s.crowd < 0) w.TryPlace(s);
  if (s.crowd >= 0) w.FollowTransform(s);
  if (s.crowd < 0) {
    Log::Warning("navigation: '{}' is not on the navigation mesh; its destination is ignored",
                 agent.gameObject().Path());
    return false;
  }
  // The stop flag was lifted but FrameUpdate has not seen it yet; without this the new walk would
  // still count as stopped.
  if (s.stopped && !agent.isStopped) s.stopped = false;
  const glm::vec3 previous = s.destination;
  s.destination = target;
  if (!w.Plan(s)) {
    // Plan leaves the old path in place when it fails, so the old destination must come back with
    // it for later plans.
    s.destination = previous;
    Log::Warning("navigation: no navigation mesh near ({:.2f}, {:.2f}, {:.2f}), the destination of '{}'", target.x,
                 target.y, target.z, agent.gameObject().Path());
    return false;
  }
  // The walk before may have lowered the limit while braking.
  w.SetMaxSpeed(s, s.speed);
  // A stopped agent accepts the destination and reports its distance, but sets off only when the
  // stop is lifted.
  if (agent.isStopped) w.EnterStop(s);
  return true;
}

void NavigationWorld::ResetPath(int slot) {
  Impl& w = *impl_;
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  if (s.crowd < 0) return;
  w.crowd->resetMoveTarget(s.crowd);
  // Idle rather than Braking, so the path is gone for the caller at once, even while the crowd
  // still slows the agent down.
  s.phase = Phase::Idle;
  s.partial = false;
  // Measured again in Idle, the held distance becomes 0.
  if (s.stopped) w.EnterStop(s);
}

bool NavigationWorld::Warp(int slot, const glm::vec3& position) {
  Impl& w = *impl_;
  AgentSlot& s = w.slots[static_cast<std::size_t>(slot)];
  if (!w.ready) return false;
  w.Sync();
  const Vec3f at(position);
  dtPolyRef ref = 0;
  float nearest[3];
  if (!w.FindNearest(at.v, kPlacementExtents, ref, nearest)) return false;
  // PlaceAt plans again for a walking agent; setting Idle first makes a warp drop the path.
  s.phase = Phase::Idle;
  s.partial = false;
  if (s.crowd < 0) {
    w.WriteTransform(s, ToGlm(nearest));
    return w.TryPlace(s);
  }
  w.PlaceAt(s, ToGlm(nearest));
  return true;
}

float NavigationWorld::RemainingDistance(int slot) {
  return impl_->Remaining(impl_->slots[static_cast<std::size_t>(slot)]);
}

bool NavigationWorld::HasPath(int slot) const {
  const AgentSlot& s = impl_->slots[static_cast<std::size_t>(slot)];
  // A stopped agent keeps its phase, so its interrupted path still counts.
  return s.crowd >= 0 && s.phase != Phase::Idle;
}

bool NavigationWorld::IsPathPartial(int slot) const {
  const AgentSlot& s = impl_->slots[static_cast<std::size_t>(slot)];
  return s.crowd >= 0 && s.phase != Phase::Idle && s.partial;
}

bool NavigationWorld::IsOnNavMesh(int slot) const { return impl_->slots[static_cast<std::size_t>(slot)].crowd >= 0; }

glm::vec3 NavigationWorld::Velocity(int slot) const {
  const AgentSlot& s = impl_->slots[static_cast<std::size_t>(slot)];
  if (s.crowd < 0 || s.stopped) return glm::vec3(0.0f);
  return ToGlm(impl_->crowd->getAgent(s.crowd)->vel);
}

glm::vec3 NavigationWorld::Destination(int slot) const {
  // The end on the mesh, not the point asked for; for a partial path it is the closest place that
  // could be reached.
  return impl_->slots[static_cast<std::size_t>(slot)].pathEnd;
}

}  // namespace sweetshop
