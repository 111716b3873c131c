/*
 * Keeps a tiled Detour mesh in step with the scene's colliders and answers path queries on it.
 * Sync compares fresh sources with the last ones and marks the tiles they differ in; RebuildDirty
 * replaces those tiles, relabels the connected islands and then repairs the agents. That order
 * matters, as FindRoute reads the labels and they must match the mesh before a route is planned.
 * Queries sync first, snap their points with FindNearest and search with FindRoute, which leaves
 * its polygons in the shared path buffer, to be used before the next search.
 */
#include "engine/navigation/NavigationWorldImpl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"

#include <DetourAlloc.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>

namespace sweetshop {

using namespace navigation_detail;

namespace {

// Handles that share an index but differ in generation are different colliders to the merge in
// Sync.
bool HandleLess(HandleId a, HandleId b) {
  return a.index != b.index ? a.index < b.index : a.generation < b.generation;
}

// A corner may differ by up to 1e-4 along each axis and still count as unmoved, so rounding in a
// transform does not rebuild tiles. The role is compared as well, since a floor turned obstacle
// changes the mesh with its corners in place.
bool SameShape(const NavSource& a, const NavSource& b) {
  if (a.role != b.role) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    const glm::vec3 d = glm::abs(a.corners[i] - b.corners[i]);
    if (d.x > 1e-4f || d.y > 1e-4f || d.z > 1e-4f) return false;
  }
  return true;
}

}  // namespace

NavigationWorld::Impl::Impl(Scene& s) : scene(s), builder(MakeConfig()) {
  // Detour writes into these buffers up to the limits FindRoute and CalculatePath pass to it, so
  // sizes and limits must change together. A straight point takes three floats.
  path.resize(kMaxPathPolys);
  straight.resize(static_cast<std::size_t>(kMaxStraightPoints) * 3);
  straightFlags.resize(kMaxStraightPoints);
  straightRefs.resize(kMaxStraightPoints);
  slots.reserve(kMaxAgents);
  footprints.reserve(kMaxAgents);
  freeSlots.reserve(kMaxAgents);
  // The builder gives walkable polygons flag 1, so queries with this filter see those alone.
  filter.setIncludeFlags(1);

  mesh.reset(dtAllocNavMesh());
  query.reset(dtAllocNavMeshQuery());
  crowd.reset(dtAllocCrowd());
  dtNavMeshParams params{};
  params.orig[0] = params.orig[1] = params.orig[2] = 0.0f;
  // Origin and tile size must match the builder's grid, or tile (x, z) would cover a different
  // square here than the one it was built for.
  params.tileWidth = params.tileHeight = builder.config().TileWorldSize();
  params.maxTiles = kMaxTiles;
  params.maxPolys = kMaxPolysPerTile;
  // The order counts: nothing is initialised unless all three allocations succeeded, and the query
  // and the crowd need a mesh that is already set up.
  ready = mesh && query && crowd && dtStatusSucceed(mesh->init(&params)) &&
          dtStatusSucceed(query->init(mesh.get(), kQueryNodes)) &&
          crowd->init(kMaxAgents, kMaxAgentRadius, mesh.get());
  if (!ready) {
    Log::Error("navigation: the navigation mesh could not be created (out of memory)");
    return;
  }
  // The crowd has filters of its own; its filter 0 must accept the same polygons as the filter
  // used by the queries.
  crowd->getEditableFilter(0)->setIncludeFlags(1);
  // Obstacle avoidance: the "medium" quality of Detour's samples (22 per agent and frame, for
  // agents under way with others near, see Step);
  // "good" (45) cost a tenth of a busy shop's frame for a few customers at a time.
  dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  crowd->setObstacleAvoidanceParams(0, &avoidance);
}

NavBuildConfig NavigationWorld::Impl::MakeConfig() {
  NavBuildConfig c;
  c.agentRadius = kAgentRadius;
  c.agentHeight = kAgentHeight;
  c.agentMaxClimb = kAgentMaxClimb;
  // Rounded rather than cut off, so that a quotient such as 31.9999 gives 32 cells and not 31.
  c.tileCells = static_cast<int>(std::lround(kTileSize / c.cellSize));
  return c;
}

bool NavigationWorld::Impl::Sync() {
  // An unchanged epoch saves the scan of the scene; the first call goes through whatever the epoch
  // is.
  if (!ready || (synced && epoch == Collider::navigationEpoch)) return false;
  synced = true;
  epoch = Collider::navigationEpoch;
  CollectSources(fresh);
  dirty.clear();
  // Both lists are sorted by collider handle: a merge finds what appeared, went or changed.
  std::size_t i = 0, j = 0;
  // With old handles 1, 2, 4 and fresh ones 2, 3, 4, the merge marks 1 as gone and 3 as new, and
  // compares the shapes of 2 and 4.
  while (i < sources.size() || j < fresh.size()) {
    if (j == fresh.size() ||
        (i < sources.size() && HandleLess(sources[i].collider, fresh[j].collider))) {
      MarkDirty(sources[i++].bounds);
    } else if (i == sources.size() || HandleLess(fresh[j].collider, sources[i].collider)) {
      MarkDirty(fresh[j++].bounds);
    } else {
      if (!SameShape(sources[i], fresh[j])) {
        // Both places are marked: the tiles a shape left must lose it, and those it reached must
        // gain it.
        MarkDirty(sources[i].bounds);
        MarkDirty(fresh[j].bounds);
      }
      ++i;
      ++j;
    }
  }
  // The swap comes before the rebuild, which builds from `sources`; the old list's memory is
  // reused by the next scan.
  sources.swap(fresh);
  if (dirty.empty()) return false;
  RebuildDirty();
  return true;
}

void NavigationWorld::Impl::Rebuild() {
  if (!ready) return;
  synced = true;
  epoch = Collider::navigationEpoch;
  CollectSources(sources);
  dirty.clear();
  for (const NavSource& s : sources) MarkDirty(s.bounds);
  // The const reference selects dtNavMesh's public getTile; the non-const overload is private.
  const dtNavMesh& constMesh = *mesh;
  // Tiles already in the mesh are listed too: a collider that has gone has no bounds left to mark,
  // and its tile would otherwise stay. Tiles listed twice are merged in RebuildDirty.
  for (int i = 0; i < tileSlots; ++i) {
    const dtMeshTile* tile = constMesh.getTile(i);
    if (tile && tile->header) dirty.emplace_back(tile->header->x, tile->header->y);
  }
  RebuildDirty();
}

void NavigationWorld::Impl::CollectSources(std::vector<NavSource>& out) {
  out.clear();
  for (Collider* c : scene.FindObjectsOfType<Collider>()) {
    if (!c->enabled() ||
        (c->navigation != NavigationRole::Floor && c->navigation != NavigationRole::Obstacle))
      continue;
    NavSource s;
    if (!NavMeshBuilder::MakeSource(*c, s)) {
      Log::Error("navigation: '{}' has a placement that is not a number; the mesh leaves it out",
                 c->gameObject().Path());
      continue;
    }
    // Limits on width and distance also bound how many tiles one source can mark in MarkDirty.
    // Height alone is not limited by extent, as the grid has no vertical division.
    const glm::vec3 extent = s.bounds.max - s.bounds.min;
    const glm::vec3 far = glm::max(glm::abs(s.bounds.min), glm::abs(s.bounds.max));
    if (extent.x > kMaxSourceExtent || extent.z > kMaxSourceExtent || far.x > kMaxCoordinate ||
        far.y > kMaxCoordinate || far.z > kMaxCoordinate) {
      Log::Error(
          "navigation: '{}' is larger or farther out than a level can be ({} m across, {} m out); "
          "the mesh leaves it out",
          c->gameObject().Path(), kMaxSourceExtent, kMaxCoordinate);
      continue;
    }
    out.push_back(s);
  }
  // Sync's merge relies on this order.
  std::sort(out.begin(), out.end(), [](const NavSource& a, const NavSource& b) {
    return HandleLess(a.collider, b.collider);
  });
}

// A tile also rasterises a border of its neighbours' geometry, so a shape affects tiles it does
// not touch. With the builder's defaults the border is 3 + 3 cells of 0.125 m, 0.75 m in all: a
// box ending at x = 3.5 reaches 4.25 and marks the tile that starts at 4 as well.
void NavigationWorld::Impl::MarkDirty(const Bounds& b) {
  const float margin = builder.config().BorderWorldSize();
  const int x0 = TileCoord(b.min.x - margin), x1 = TileCoord(b.max.x + margin);
  const int z0 = TileCoord(b.min.z - margin), z1 = TileCoord(b.max.z + margin);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) dirty.emplace_back(x, z);
}

void NavigationWorld::Impl::RebuildDirty() {
  const auto started = std::chrono::steady_clock::now();
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  float yMin = 0.0f, yMax = 0.0f;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Seeding from the first source keeps zero out of the range: sources between 10 and 12 give 10
    // to 12, not 0 to 12.
    yMin = i == 0 ? sources[i].bounds.min.y : std::min(yMin, sources[i].bounds.min.y);
    yMax = i == 0 ? sources[i].bounds.max.y : std::max(yMax, sources[i].bounds.max.y);
  }
  int lost = 0;
  for (const auto& [x, z] : dirty) {
    NavTileBuild built = builder.BuildTile(x, z, sources, yMin, yMax, kMaxPolysPerTile);
    // The old tile goes even when the new build is empty or failed, and it must go first, as
    // addTile refuses a place that is taken.
    if (dtTileRef old = mesh->getTileRefAt(x, z, 0)) mesh->removeTile(old, nullptr, nullptr);
    if (!built.data) continue;
    // DT_TILE_FREE_DATA makes the mesh own the data, but only once addTile succeeds; after a
    // failure it is still ours to free.
    unsigned char* data = built.data.release();
    dtTileRef added = 0;
    if (dtStatusFailed(mesh->addTile(data, built.size, DT_TILE_FREE_DATA, 0, &added))) {
      dtFree(data);
      ++lost;
      continue;
    }
    // One past the highest tile index seen, so index 7 makes it at least 8. Loops over the mesh
    // stop there instead of running to kMaxTiles.
    tileSlots = std::max(tileSlots, static_cast<int>(mesh->decodePolyIdTile(added)) + 1);
  }
  if (lost > 0)
    Log::Error(
        "navigation: {} tiles did not fit into the navigation mesh ({} at most); agents cannot "
        "walk there",
        lost, kMaxTiles);

  stats.tiles = 0;
  stats.polygons = 0;
  const dtNavMesh& constMesh = *mesh;
  for (int i = 0; i < tileSlots; ++i) {
    const dtMeshTile* tile = constMesh.getTile(i);
    if (!tile || !tile->header) continue;
    ++stats.tiles;
    stats.polygons += tile->header->polyCount;
  }
  // Counts the tiles attempted, including those that came out empty.
  stats.lastRebuiltTiles = static_cast<int>(dirty.size());
  ++stats.rebuilds;
  LabelIslands();
  RepairAgents();
  stats.lastRebuildMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// Replacing a tile invalidates the references to its polygons, so whatever an agent remembers of
// the mesh is checked here: the polygon under it, the place it holds when stopped, and its path.
void NavigationWorld::Impl::RepairAgents() {
  for (AgentSlot& s : slots) {
    if (!s.used || s.crowd < 0) continue;
    dtCrowdAgent* ag = crowd->getEditableAgent(s.crowd);
    // The cached wall segments may belong to a replaced tile; the reset makes the crowd collect
    // them again.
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
    if (s.stopped && !query->isValidPolyRef(s.heldRef, &filter)) {
      s.heldRef = ag->corridor.getFirstPoly();
      s.held = ToGlm(ag->npos);
    }
    if (s.stopped || (s.phase != Phase::Moving && s.phase != Phase::Approach)) continue;
    // A partial path counts as invalid even if its polygons survive, because the changed mesh may
    // now lead to the destination. An agent in the Approach phase is planned again for any rebuild
    // too.
    bool valid = !s.partial && s.phase == Phase::Moving;
    const dtPolyRef* polys = ag->corridor.getPath();
    for (int i = 0; valid && i < ag->corridor.getPathCount(); ++i)
      valid = query->isValidPolyRef(polys[i], &filter);
    if (!valid && !Plan(s)) Brake(s);
  }
}

// Tries the boxes in order and stops at the first with a hit. The result can lie outside its box,
// so a caller with a strict limit must check the distance itself, as SamplePosition does.
bool NavigationWorld::Impl::FindNearest(const float* point, std::span<const glm::vec3> extents,
                                        dtPolyRef& ref, float* nearest) const {
  for (const glm::vec3& e : extents) {
    const Vec3f half(e);
    ref = 0;
    if (dtStatusFailed(query->findNearestPoly(point, half.v, &filter, &ref, nearest)) || ref == 0)
      continue;
    const float flat = std::hypot(nearest[0] - point[0], nearest[2] - point[2]);
    const float rise = std::abs(nearest[1] - point[1]);
    // Detour picks polygons by whether their bounds overlap the box, so a hit may lie beyond it
    // while a nearer polygon just outside was missed. With a 1 m box and a hit 3 m away, a polygon
    // at 1.5 m could be overlooked; a second search at 3.01 m includes it. A hit inside the box
    // needs no second search.
    if (flat <= std::min(e.x, e.z) && rise <= e.y) return true;
    const Vec3f wider(glm::vec3(std::max(e.x, flat), std::max(e.y, rise), std::max(e.z, flat)) +
                      0.01f);
    dtPolyRef better = 0;
    float closer[3];
    if (dtStatusSucceed(query->findNearestPoly(point, wider.v, &filter, &better, closer)) &&
        better != 0) {
      ref = better;
      dtVcopy(nearest, closer);
    }
    return true;
  }
  return false;
}

// Flood-fills the polygon links, across tile borders too, so that two polygons share a label when
// one can be reached from the other. Comparing labels then tells whether a route exists without
// searching for it. Labels start at 1; 0 means not labelled.
void NavigationWorld::Impl::LabelIslands() {
  const dtNavMesh& m = *mesh;
  islands.resize(static_cast<std::size_t>(tileSlots));
  for (int i = 0; i < tileSlots; ++i) {
    const dtMeshTile* tile = m.getTile(i);
    islands[static_cast<std::size_t>(i)].assign(
        tile && tile->header ? static_cast<std::size_t>(tile->header->polyCount) : 0u, 0u);
  }
  std::uint32_t next = 0;
  for (int i = 0; i < tileSlots; ++i) {
    const dtMeshTile* tile = m.getTile(i);
    if (!tile || !tile->header) continue;
    const dtPolyRef base = m.getPolyRefBase(tile);
    for (int p = 0; p < tile->header->polyCount; ++p) {
      if (islands[static_cast<std::size_t>(i)][static_cast<std::size_t>(p)] != 0) continue;
      const std::uint32_t island = ++next;
      islands[static_cast<std::size_t>(i)][static_cast<std::size_t>(p)] = island;
      flood.clear();
      // The polygon index sits in the low bits of a reference, so it can simply be added to the
      // tile's base.
      flood.push_back(base | static_cast<dtPolyRef>(p));
      while (!flood.empty()) {
        const dtPolyRef ref = flood.back();
        flood.pop_back();
        const dtMeshTile* t = nullptr;
        const dtPoly* poly = nullptr;
        m.getTileAndPolyByRefUnsafe(ref, &t, &poly);
        for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = t->links[l].next) {
          const dtPolyRef neighbour = t->links[l].ref;
          std::uint32_t& label = IslandSlot(neighbour);
          if (label != 0) continue;
          // Labelled when pushed rather than when popped, so a polygon with several labelled
          // neighbours enters the stack once.
          label = island;
          flood.push_back(neighbour);
        }
      }
    }
  }
}

// Unchecked: the reference must belong to a tile now in the mesh, with `islands` already sized for
// it. IslandOf is the checked form, giving 0 for a stale reference.
std::uint32_t& NavigationWorld::Impl::IslandSlot(dtPolyRef ref) {
  unsigned int salt = 0, tile = 0, poly = 0;
  mesh->decodePolyId(ref, salt, tile, poly);
  return islands[tile][poly];
}

std::uint32_t NavigationWorld::Impl::IslandOf(dtPolyRef ref) const {
  if (!mesh->isValidPolyRef(ref)) return 0;
  unsigned int salt = 0, tile = 0, poly = 0;
  mesh->decodePolyId(ref, salt, tile, poly);
  if (tile >= islands.size() || poly >= islands[tile].size()) return 0;
  return islands[tile][poly];
}

// Like FindNearest, but limited to one island: it lists the polygons around the point and measures
// those with the right label. When it returns false, `ref` and `nearest` are untouched.
bool NavigationWorld::Impl::NearestOnIsland(const float* point, std::uint32_t island,
                                            dtPolyRef& ref, float* nearest) {
  for (const glm::vec3& e : kDestinationExtents) {
    glm::vec3 box = e;
    float best = std::numeric_limits<float>::max();
    for (int pass = 0; pass < 2; ++pass) {
      const Vec3f half(box);
      int count = 0;
      query->queryPolygons(point, half.v, &filter, nearby.data(), &count,
                           static_cast<int>(nearby.size()));
      for (int i = 0; i < count; ++i) {
        const dtPolyRef candidate = nearby[static_cast<std::size_t>(i)];
        if (IslandOf(candidate) != island) continue;
        float closest[3];
        if (dtStatusFailed(query->closestPointOnPoly(candidate, point, closest, nullptr))) continue;
        const float d = dtVdist(point, closest);
        if (d < best) {
          best = d;
          ref = candidate;
          dtVcopy(nearest, closest);
        }
      }
      // Widen once to the distance found, as FindNearest does.
      if (best == std::numeric_limits<float>::max() ||
          (best <= std::min(box.x, box.z) && best <= box.y))
        break;
      box = glm::max(box, glm::vec3(best + 0.01f));
    }
    if (best != std::numeric_limits<float>::max()) return true;
  }
  return false;
}

// Leaves the route's polygons in `path` and their number in out.count. `partial` means the
// target's island cannot be reached from the start; `truncated` means the search or its buffer
// ended early, so more may remain to be planned.
bool NavigationWorld::Impl::FindRoute(dtPolyRef startRef, const float* startPos,
                                      const glm::vec3& target, Route& out) {
  const Vec3f goal(target);
  dtPolyRef endRef = 0;
  if (!FindNearest(goal.v, kDestinationExtents, endRef, out.end)) return false;
  out.partial = false;
  const std::uint32_t island = IslandOf(startRef);
  // On a separate island the search would spend its nodes on the whole of the start's island
  // before giving up, so the end is moved to this side beforehand. A start without a label skips
  // the test.
  if (island != 0 && IslandOf(endRef) != island) {
    out.partial = true;
    if (!NearestOnIsland(goal.v, island, endRef, out.end)) return false;
  }
  const dtStatus status = query->findPath(startRef, endRef, startPos, out.end, &filter, path.data(),
                                          &out.count, kMaxPathPolys);
  if (dtStatusFailed(status) || out.count == 0) return false;
  out.truncated = dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
  const dtPolyRef last = path[static_cast<std::size_t>(out.count - 1)];
  if (last != endRef) {
    // Out of search nodes or path buffer: the best the search found, planned on from its end.
    out.truncated = true;
    float closest[3];
    // The end is pulled onto the last polygon reached, as a straight path must end inside the
    // polygons it is given.
    if (dtStatusSucceed(query->closestPointOnPoly(last, out.end, closest, nullptr)))
      dtVcopy(out.end, closest);
  }
  return true;
}

// ---- NavigationWorld ----------------------------------------------------------------------

NavigationWorld::NavigationWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
NavigationWorld::~NavigationWorld() = default;

bool NavigationWorld::Sync() {
  return impl_->Sync();
}
void NavigationWorld::Rebuild() {
  impl_->Rebuild();
}
const NavigationWorld::Stats& NavigationWorld::stats() const {
  return impl_->stats;
}
void NavigationWorld::SetThinBoundaries(bool on) {
  impl_->thinBoundaries = on;
}
void NavigationWorld::FrameUpdate(float dt) {
  impl_->FrameUpdate(dt);
}

bool NavigationWorld::SamplePosition(const glm::vec3& point, float maxDistance, glm::vec3* hit) {
  Impl& w = *impl_;
  // Written as a negation so that NaN is refused along with negative distances.
  if (!w.ready || !(maxDistance >= 0.0f)) return false;
  w.Sync();
  const Vec3f at(point);
  // maxDistance limits the horizontal reach only; the vertical reach of the search is the agent's
  // height.
  const glm::vec3 extent(maxDistance, kAgentHeight, maxDistance);
  dtPolyRef ref = 0;
  float nearest[3];
  if (!w.FindNearest(at.v, std::span<const glm::vec3>(&extent, 1), ref, nearest)) return false;
  const glm::vec3 found = ToGlm(nearest);
  // The search box is square and the limit is a circle: with maxDistance 1, a point 0.9 away along
  // both x and z is 1.27 m off and is refused.
  if (glm::length(glm::vec2(found.x - point.x, found.z - point.z)) > maxDistance) return false;
  if (hit) *hit = found;
  return true;
}

bool NavigationWorld::CalculatePath(const glm::vec3& from, const glm::vec3& to,
                                    std::vector<glm::vec3>& corners, bool* partial) {
  Impl& w = *impl_;
  // Cleared before anything can fail, so a false result leaves it empty. `partial` is written only
  // once a route is found.
  corners.clear();
  if (!w.ready) return false;
  w.Sync();
  const Vec3f start(from);
  dtPolyRef startRef = 0;
  float startPos[3];
  Impl::Route route;
  if (!w.FindNearest(start.v, kPlacementExtents, startRef, startPos) ||
      !w.FindRoute(startRef, startPos, to, route))
    return false;
  if (partial) *partial = route.partial;
  int points = 0;
  // Pulls the polygon route taut into corner points, from the snapped start to the route's end. It
  // reads `path` as FindRoute just left it.
  if (dtStatusFailed(w.query->findStraightPath(
          startPos, route.end, w.path.data(), route.count, w.straight.data(),
          w.straightFlags.data(), w.straightRefs.data(), &points, kMaxStraightPoints, 0)))
    return false;
  for (int i = 0; i < points; ++i)
    corners.push_back(ToGlm(&w.straight[static_cast<std::size_t>(i) * 3]));
  return true;
}

float NavigationWorld::PathLength(const std::vector<glm::vec3>& corners) {
  float length = 0.0f;
  // Starting at 1 gives 0 for an empty list or a single point. Corners (0,0,0), (3,0,0), (3,0,4)
  // give 3 + 4 = 7.
  for (std::size_t i = 1; i < corners.size(); ++i)
    length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

}  // namespace sweetshop
