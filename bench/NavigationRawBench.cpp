// The work of NavigationBench.cpp done by Recast, Detour and DetourCrowd directly, on the same
// level, with the same build parameters and crowd settings: what our layer's figures are
// measured against. The tile builder below follows NavMeshBuilder step by step (floors as
// triangles, obstacles as solid columns); the mesh it makes has the same tiles and polygons
// (see the counters), which the benches compare.

#include "NavigationShopLayout.h"

#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavigationWorld.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace sweetshop {
namespace {

using bench::kFrame;
using bench::RandomSpot;

struct Aabb {
  glm::vec3 min, max;
};

Aabb BoundsOf(const bench::ShopBox& box) {
  return {box.center - box.size * 0.5f, box.center + box.size * 0.5f};
}

// The level as a Recast user keeps it: floor triangles (outward-facing, so only top faces are
// walkable) and obstacle boxes.
struct RawGeometry {
  std::vector<float> verts;
  std::vector<int> triangles;
  std::vector<Aabb> floors;
  std::vector<Aabb> obstacles;
  float yMin = 0.0f, yMax = 0.0f;

  void Add(const bench::ShopBox& box) {
    const Aabb b = BoundsOf(box);
    // The first box sets the range outright, or the initial zeros would count as a height. The
    // test relies on running before either push_back.
    yMin = floors.empty() && obstacles.empty() ? b.min.y : std::min(yMin, b.min.y);
    yMax = floors.empty() && obstacles.empty() ? b.max.y : std::max(yMax, b.max.y);
    if (!box.floor) {
      obstacles.push_back(b);
      return;
    }
    floors.push_back(b);
    const int base = static_cast<int>(verts.size() / 3);
    // Bits 0, 1 and 2 of i pick max over min on x, y and z: corner 6 is min x, max y, max z.
    for (int i = 0; i < 8; ++i)
      verts.insert(verts.end(), {(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y,
                                 (i & 4) ? b.max.z : b.min.z});
    // Two triangles a face, wound so that Recast's normal points out of the box.
    static constexpr std::array<int, 36> kFaces = {
        0, 4, 6, 0, 6, 2,  // -x
        1, 3, 7, 1, 7, 5,  // +x
        0, 1, 5, 0, 5, 4,  // -y
        2, 6, 7, 2, 7, 3,  // +y
        0, 2, 3, 0, 3, 1,  // -z
        4, 5, 7, 4, 7, 6,  // +z
    };
    for (int i : kFaces) triangles.push_back(base + i);
  }
};

RawGeometry ShopGeometry() {
  RawGeometry g;
  for (const bench::ShopBox& box : bench::ShopLayout()) g.Add(box);
  return g;
}

// data is null for a tile with nothing to walk on. Otherwise the caller owns the buffer and must
// release it with dtFree or hand it to a mesh.
struct RawTile {
  unsigned char* data = nullptr;
  int size = 0;
};

// One tile, as NavMeshBuilder::BuildTile makes it, in plain Recast calls.
RawTile BuildRawTile(rcContext& ctx, const RawGeometry& g, int tileX, int tileZ) {
  const NavBuildConfig c;
  rcConfig cfg{};
  cfg.cs = c.cellSize;
  cfg.ch = c.cellHeight;
  cfg.walkableSlopeAngle = c.agentMaxSlope;
  // Height rounds up and climb rounds down, so rounding errs on the strict side: with cells 0.2
  // high, 1.9 becomes 10 cells and a climb of 0.5 becomes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(c.agentHeight / c.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(c.agentMaxClimb / c.cellHeight));
  cfg.walkableRadius = c.WalkableRadiusCells();
  cfg.maxEdgeLen = static_cast<int>(12.0f / c.cellSize);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = c.tileCells;
  cfg.borderSize = c.BorderCells();
  // The border lies on both sides: 48 cells with a border of 5 make a grid of 58. Erosion and
  // regions thus see past the tile's edge.
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.width;
  cfg.detailSampleDist = c.cellSize * 6.0f;
  cfg.detailSampleMaxError = c.cellHeight;
  const float tileSize = c.TileWorldSize();
  const float border = c.BorderWorldSize();
  // The lowest bottom snapped down to a cell, then one cell lower, then up a hundredth: yMin -0.1
  // with 0.2 cells gives -0.398. The hundredth puts surfaces at whole cell heights just below a
  // cell boundary, where rounding up is steady.
  const float yBase =
      std::floor(g.yMin / c.cellHeight) * c.cellHeight - c.cellHeight + c.cellHeight * 0.01f;
  cfg.bmin[0] = static_cast<float>(tileX) * tileSize - border;
  cfg.bmin[1] = yBase;
  cfg.bmin[2] = static_cast<float>(tileZ) * tileSize - border;
  cfg.bmax[0] = static_cast<float>(tileX + 1) * tileSize + border;
  cfg.bmax[1] = std::min(g.yMax + c.agentHeight + c.cellHeight,
                         yBase + c.cellHeight * static_cast<float>(RC_SPAN_MAX_HEIGHT - 1));
  cfg.bmax[2] = static_cast<float>(tileZ + 1) * tileSize + border;
  auto touches = [&](const Aabb& b) {
    return !(b.max.x < cfg.bmin[0] || b.min.x > cfg.bmax[0] || b.max.z < cfg.bmin[2] ||
             b.min.z > cfg.bmax[2]);
  };
  // Obstacles alone give nothing to walk on, so this leaves before anything is allocated.
  if (std::none_of(g.floors.begin(), g.floors.end(), touches)) return {};

  RawTile tile;
  rcHeightfield* solid = rcAllocHeightfield();
  rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  const int vertCount = static_cast<int>(g.verts.size() / 3);
  const int triCount = static_cast<int>(g.triangles.size() / 3);
  std::vector<unsigned char> areas(static_cast<std::size_t>(triCount), RC_NULL_AREA);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), vertCount,
                          g.triangles.data(), triCount, areas.data());
  rcRasterizeTriangles(&ctx, g.verts.data(), vertCount, g.triangles.data(), areas.data(), triCount,
                       *solid, cfg.walkableClimb);
  // Must follow the floors: a walkable span merged into an obstacle later would make the column's
  // top walkable. In this order the top stays unwalkable, unless it is within walkableClimb of the
  // floor it merges with, when rcAddSpan keeps the floor's area.
  for (const Aabb& b : g.obstacles) {
    if (!touches(b)) continue;
    // Bottom rounds down and top rounds up, with at least one cell between. For a box from 0 to 1
    // on a base of -0.398 with 0.2 cells, 1.99 becomes 1 and 6.99 becomes 7.
    const int spanMin = std::max(0, static_cast<int>(std::floor((b.min.y - cfg.bmin[1]) / cfg.ch)));
    const int spanMax = std::max(
        spanMin + 1, std::min(RC_SPAN_MAX_HEIGHT,
                              static_cast<int>(std::ceil((b.max.y - cfg.bmin[1]) / cfg.ch))));
    for (int z = 0; z < cfg.height; ++z) {
      const float cz = cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs;
      if (cz < b.min.z || cz > b.max.z) continue;
      for (int x = 0; x < cfg.width; ++x) {
        const float cx = cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs;
        if (cx < b.min.x || cx > b.max.x) continue;
        rcAddSpan(&ctx, *solid, x, z, static_cast<unsigned short>(spanMin),
                  static_cast<unsigned short>(spanMax), RC_NULL_AREA, cfg.walkableClimb);
      }
    }
  }
  // Takes the walkable mark off floors with too little room above. It has to come before the
  // compact field, which keeps only walkable spans.
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  rcCompactHeightfield* compact = rcAllocCompactHeightfield();
  rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact);
  rcFreeHeightField(solid);
  // Pulls the walkable area back from walls and edges by the agent's radius; the regions must be
  // built from the shrunk area.
  rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact);
  rcBuildLayerRegions(&ctx, *compact, cfg.borderSize, cfg.minRegionArea);
  rcContourSet* contours = rcAllocContourSet();
  rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours);
  rcPolyMesh* polys = rcAllocPolyMesh();
  rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
  // Any failing step, or a floor eroded to nothing, skips the tile data; the frees below still run
  // and data stays null.
  if (contours->nconts > 0 && rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys) &&
      rcBuildPolyMeshDetail(&ctx, *polys, *compact, cfg.detailSampleDist, cfg.detailSampleMaxError,
                            *detail) &&
      polys->npolys > 0) {
    // The filters in BM_RawCrowdUpdate include flag 1, so a polygon left at 0 does not exist for
    // them.
    for (int i = 0; i < polys->npolys; ++i)
      polys->flags[i] = polys->areas[i] == RC_WALKABLE_AREA ? 1 : 0;
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = c.agentHeight;
    params.walkableRadius = c.agentRadius;
    params.walkableClimb = c.agentMaxClimb;
    params.tileX = tileX;
    params.tileY = tileZ;
    // These bounds have the border taken off, unlike cfg's, so the tile lands on its own square.
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    dtCreateNavMeshData(&params, &tile.data, &tile.size);
  }
  rcFreePolyMeshDetail(detail);
  rcFreePolyMesh(polys);
  rcFreeContourSet(contours);
  rcFreeCompactHeightfield(compact);
  return tile;
}

// Replaces tile (x, z) with a fresh build.
void ReplaceTile(rcContext& ctx, dtNavMesh& mesh, const RawGeometry& g, int x, int z) {
  // The old tile goes first because addTile refuses an occupied place. Its buffer was added with
  // DT_TILE_FREE_DATA, so removeTile frees it.
  if (dtTileRef old = mesh.getTileRefAt(x, z, 0)) mesh.removeTile(old, nullptr, nullptr);
  RawTile tile = BuildRawTile(ctx, g, x, z);
  // The mesh owns the buffer only once addTile succeeds; after a failure it is still ours to free.
  if (tile.data &&
      dtStatusFailed(mesh.addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr)))
    dtFree(tile.data);
}

// The tiles a change inside `b` reaches, as the engine marks them.
std::vector<std::array<int, 2>> TilesAround(const Aabb& b) {
  const NavBuildConfig c;
  // A tile also reads geometry within its border, so a box near an edge changes the neighbour too:
  // with tiles of 10 and a margin of 1, x from 8 to 9.5 reaches tiles 0 and 1.
  const float margin = c.BorderWorldSize();
  auto tile = [&](float v) { return static_cast<int>(std::floor(v / c.TileWorldSize())); };
  std::vector<std::array<int, 2>> tiles;
  for (int z = tile(b.min.z - margin); z <= tile(b.max.z + margin); ++z)
    for (int x = tile(b.min.x - margin); x <= tile(b.max.x + margin); ++x) tiles.push_back({x, z});
  return tiles;
}

struct RawNavMesh {
  dtNavMesh* mesh = dtAllocNavMesh();
  rcContext ctx;

  explicit RawNavMesh(const RawGeometry& g) {
    const NavBuildConfig c;
    // orig stays zero, so tile (0, 0) starts at the world's origin, as BuildRawTile places it.
    dtNavMeshParams params{};
    params.tileWidth = params.tileHeight = c.TileWorldSize();
    // With 32-bit references, 4096 tiles take 12 bits and 1024 polygons 10, leaving the 10 salt
    // bits that init demands; doubling either makes it fail.
    params.maxTiles = 4096;
    params.maxPolys = 1024;
    if (!mesh || dtStatusFailed(mesh->init(&params))) std::abort();
    for (const Aabb& b : g.floors)
      for (const auto& [x, z] : TilesAround(b)) ReplaceTile(ctx, *mesh, g, x, z);
  }
  ~RawNavMesh() { dtFreeNavMesh(mesh); }
  RawNavMesh(const RawNavMesh&) = delete;
  RawNavMesh& operator=(const RawNavMesh&) = delete;

  void Count(benchmark::State& state) const {
    int tiles = 0, polygons = 0;
    const dtNavMesh& m = *mesh;
    for (int i = 0; i < m.getMaxTiles(); ++i) {
      const dtMeshTile* t = m.getTile(i);
      if (!t || !t->header) continue;
      ++tiles;
      polygons += t->header->polyCount;
    }
    state.counters["tiles"] = tiles;
    state.counters["polygons"] = polygons;
  }
};

void BM_RawNavMeshFullBuild(benchmark::State& state) {
  const RawGeometry g = ShopGeometry();
  // Times the allocation, the tile builds and the release of the mesh; the counters come from one
  // more mesh built afterwards.
  for (auto _ : state) {
    RawNavMesh raw(g);
    benchmark::DoNotOptimize(raw.mesh);
  }
  RawNavMesh raw(g);
  raw.Count(state);
}
BENCHMARK(BM_RawNavMeshFullBuild)->Unit(benchmark::kMillisecond);

// The bought station appears: the tiles it reaches are built again and swapped in. The station
// goes again, untimed, between iterations.
void BM_RawNavMeshStationAppears(benchmark::State& state) {
  const bench::ShopBox station = bench::BoughtStation(static_cast<int>(state.range(0)));
  const RawGeometry without = ShopGeometry();
  RawGeometry with = without;
  with.Add(station);
  RawNavMesh raw(without);
  const auto tiles = TilesAround(BoundsOf(station));
  for (auto _ : state) {
    for (const auto& [x, z] : tiles) ReplaceTile(raw.ctx, *raw.mesh, with, x, z);
    state.PauseTiming();
    for (const auto& [x, z] : tiles) ReplaceTile(raw.ctx, *raw.mesh, without, x, z);
    state.ResumeTiming();
  }
  // The loop leaves the station out; it goes in once more so that the polygons are counted with it
  // present.
  for (const auto& [x, z] : tiles) ReplaceTile(raw.ctx, *raw.mesh, with, x, z);
  raw.Count(state);
  // Replaces the whole mesh's count, set by Count, with the tiles rebuilt per appearance.
  state.counters["tiles"] = static_cast<double>(tiles.size());
}
BENCHMARK(BM_RawNavMeshStationAppears)
    ->ArgName("place")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// One frame of dtCrowd with the engine's crowd settings and schedule; agents within 10 cm of
// their target are sent on to a new random spot.
void BM_RawCrowdUpdate(benchmark::State& state) {
  const RawGeometry g = ShopGeometry();
  RawNavMesh raw(g);
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  dtCrowd* crowd = dtAllocCrowd();
  if (!query || !crowd || dtStatusFailed(query->init(raw.mesh, 2048)) ||
      !crowd->init(NavigationWorld::kMaxAgents, NavigationWorld::kMaxAgentRadius, raw.mesh))
    std::abort();
  dtQueryFilter filter;
  // Matches the flag BuildRawTile sets. The bench's own searches and the crowd's filter 0, which
  // the agents use, both need it.
  filter.setIncludeFlags(1);
  crowd->getEditableFilter(0)->setIncludeFlags(1);
  dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  crowd->setObstacleAvoidanceParams(0, &avoidance);

  const float extents[3] = {2.0f, 4.0f, 2.0f};
  auto snap = [&](const glm::vec3& p, dtPolyRef& ref, float* out) {
    const float at[3] = {p.x, p.y, p.z};
    ref = 0;
    query->findNearestPoly(at, extents, &filter, &ref, out);
    return ref != 0;
  };
  std::mt19937 random(bench::kCrowdSeed);
  std::vector<int> agents;
  for (int i = 0; i < state.range(0); ++i) {
    dtPolyRef ref = 0;
    float start[3], goal[3];
    // Both spots are drawn before either is checked, so a failed placing does not shift the random
    // sequence of later agents. ref ends as the goal's polygon, which requestMoveTarget needs;
    // addAgent finds the start's itself.
    const bool placed = snap(RandomSpot(random), ref, start);
    const bool aimed = snap(RandomSpot(random), ref, goal);
    if (!placed) continue;
    const float r = NavigationWorld::kAgentRadius;
    dtCrowdAgentParams p{};
    p.radius = r;
    p.height = NavigationWorld::kAgentHeight;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = r * 8.0f;
    p.pathOptimizationRange = r * 30.0f;
    p.separationWeight = 0.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE;
    const int index = crowd->addAgent(start, &p);
    if (index < 0) continue;
    agents.push_back(index);
    if (aimed) crowd->requestMoveTarget(index, ref, goal);
  }
  auto keepWalking = [&] {
    int walking = 0;
    for (int index : agents) {
      const dtCrowdAgent* ag = crowd->getAgent(index);
      // An agent with no target or a failed one counts as arrived, so it gets a new goal instead
      // of standing still; one whose path is still being sought is left alone. The distance
      // ignores height.
      const bool arrived = ag->targetState == DT_CROWDAGENT_TARGET_NONE ||
                           ag->targetState == DT_CROWDAGENT_TARGET_FAILED ||
                           (ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                            dtVdist2D(ag->npos, ag->targetPos) <= 0.1f);
      if (arrived) {
        dtPolyRef ref = 0;
        float goal[3];
        if (snap(RandomSpot(random), ref, goal)) crowd->requestMoveTarget(index, ref, goal);
      }
      walking += ag->targetState != DT_CROWDAGENT_TARGET_NONE ? 1 : 0;
    }
    return walking;
  };
  // Stepped as the game steps its crowd at 60 frames a second: every other frame, by two.
  int frame = 0;
  auto update = [&] {
    // Calls 1, 3 and 5 do nothing and 2, 4 and 6 step twice the time, so the reported time
    // averages idle and stepping frames.
    if (++frame % 2 == 0) crowd->update(2.0f * kFrame, nullptr);
  };
  for (int i = 0; i < 60; ++i) {
    update();
    keepWalking();
  }
  double walking = 0.0;
  for (auto _ : state) {
    update();
    walking += keepWalking();
  }
  state.counters["agents"] = static_cast<double>(agents.size());
  state.counters["walking"] = walking / static_cast<double>(state.iterations());
  // The crowd and the query point at raw's mesh, so they go before raw is destroyed at the end of
  // the scope.
  dtFreeCrowd(crowd);
  dtFreeNavMeshQuery(query);
}
BENCHMARK(BM_RawCrowdUpdate)->Arg(25)->Arg(40)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sweetshop
