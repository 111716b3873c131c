#include "engine/navigation/NavMeshBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace sweetshop {
namespace {

// Recast reports its problems through its context; they go to the engine log.
class RecastLog final : public rcContext {
 public:
  RecastLog() : rcContext(true) {}

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    std::string_view text(msg, static_cast<std::size_t>(std::max(len, 0)));
    if (category == RC_LOG_ERROR) {
      Log::Error("navigation: recast: {}", text);
    } else if (category == RC_LOG_WARNING) {
      Log::Warning("navigation: recast: {}", text);
    }
  }
};

struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The eight corners' footprint seen from above, counter-clockwise (x right, z up).
int FootprintHull(const std::array<glm::vec3, 8>& corners, std::array<glm::vec2, 9>& hull) {
  std::array<glm::vec2, 8> points{};
  for (std::size_t i = 0; i < 8; ++i) points[i] = glm::vec2(corners[i].x, corners[i].z);
  std::sort(points.begin(), points.end(), [](const glm::vec2& a, const glm::vec2& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  auto cross = [](const glm::vec2& o, const glm::vec2& a, const glm::vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // Andrew's monotone chain; collinear points are dropped.
  std::array<glm::vec2, 18> chain{};
  int k = 0;
  for (int i = 0; i < 8; ++i) {
    while (k >= 2 && cross(chain[k - 2], chain[k - 1], points[i]) <= 1e-9f) --k;
    chain[k++] = points[i];
  }
  for (int i = 6, lower = k + 1; i >= 0; --i) {
    while (k >= lower && cross(chain[k - 2], chain[k - 1], points[i]) <= 1e-9f) --k;
    chain[k++] = points[i];
  }
  int n = std::min(k - 1, 9);
  for (int i = 0; i < n; ++i)
    hull[static_cast<std::size_t>(i)] = chain[static_cast<std::size_t>(i)];
  return n < 3 ? 0 : n;
}

bool InsideHull(const std::array<glm::vec2, 9>& hull, int n, const glm::vec2& p) {
  for (int i = 0; i < n; ++i) {
    const glm::vec2& a = hull[static_cast<std::size_t>(i)];
    const glm::vec2& b = hull[static_cast<std::size_t>((i + 1) % n)];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0.0f) return false;
  }
  return true;
}

// A float cell coordinate clamped into [lo, hi] before it becomes an int.
int ClampCell(float v, int lo, int hi) {
  if (!(v > static_cast<float>(lo))) return lo;
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int>(v);
}

constexpr std::array<std::array<int, 4>, 6> kBoxFaces = {{
    {0, 2, 6, 4},  // -x
    {1, 3, 7, 5},  // +x
    {0, 1, 5, 4},  // -y
    {2, 3, 7, 6},  // +y
    {0, 1, 3, 2},  // -z
    {4, 5, 7, 6},  // +z
}};

using HeightfieldPtr = std::unique_ptr<rcHeightfield, HeightfieldDeleter>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, CompactDeleter>;
using ContoursPtr = std::unique_ptr<rcContourSet, ContourDeleter>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, PolyMeshDeleter>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, DetailDeleter>;

NavTileBuild Failed() {
  NavTileBuild result;
  result.failed = true;
  return result;
}

// Recast's settings for one tile: its square grown by the border, over every source's height.
rcConfig TileConfig(const NavBuildConfig& c, int tileX, int tileZ, float yMin, float yMax) {
  rcConfig cfg{};
  cfg.cs = c.cellSize;
  cfg.ch = c.cellHeight;
  cfg.walkableSlopeAngle = c.agentMaxSlope;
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
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = c.cellSize * 6.0f;
  cfg.detailSampleMaxError = c.cellHeight;

  const float tileSize = c.TileWorldSize();
  const float border = c.BorderWorldSize();
  // Heights sit on a world grid of cellHeight, the same for every tile. Recast gives a flat
  // face a span one cell tall above the cell it falls in; starting the grid a hair above a
  // grid line puts a face at a whole number of cells in the cell below, so that its walkable
  // top lands on the face itself (a hair above) rather than a cell higher.
  const float yBase =
      std::floor(yMin / c.cellHeight) * c.cellHeight - c.cellHeight + c.cellHeight * 0.01f;
  const float yTop = std::min(yMax + c.agentHeight + c.cellHeight,
                              yBase + c.cellHeight * static_cast<float>(RC_SPAN_MAX_HEIGHT - 1));
  cfg.bmin[0] = static_cast<float>(tileX) * tileSize - border;
  cfg.bmin[1] = yBase;
  cfg.bmin[2] = static_cast<float>(tileZ) * tileSize - border;
  cfg.bmax[0] = static_cast<float>(tileX + 1) * tileSize + border;
  cfg.bmax[1] = yTop;
  cfg.bmax[2] = static_cast<float>(tileZ + 1) * tileSize + border;
  return cfg;
}

// Detour data: walkable polygons get flag 1, and the tile is packed with its search tree.
NavTileBuild PackForDetour(const NavBuildConfig& c, const rcConfig& cfg, int tileX, int tileZ,
                           rcPolyMesh& polys, const rcPolyMeshDetail& detail) {
  for (int i = 0; i < polys.npolys; ++i)
    polys.flags[i] = polys.areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  dtNavMeshCreateParams params{};
  params.verts = polys.verts;
  params.vertCount = polys.nverts;
  params.polys = polys.polys;
  params.polyAreas = polys.areas;
  params.polyFlags = polys.flags;
  params.polyCount = polys.npolys;
  params.nvp = polys.nvp;
  params.detailMeshes = detail.meshes;
  params.detailVerts = detail.verts;
  params.detailVertsCount = detail.nverts;
  params.detailTris = detail.tris;
  params.detailTriCount = detail.ntris;
  params.walkableHeight = c.agentHeight;
  params.walkableRadius = c.agentRadius;
  params.walkableClimb = c.agentMaxClimb;
  params.tileX = tileX;
  params.tileY = tileZ;
  params.tileLayer = 0;
  rcVcopy(params.bmin, polys.bmin);
  rcVcopy(params.bmax, polys.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    Log::Error("navigation: tile ({}, {}) could not be packed for Detour", tileX, tileZ);
    return Failed();
  }
  NavTileBuild result;
  result.data.reset(data);
  result.size = size;
  result.polygons = polys.npolys;
  return result;
}

}  // namespace

int NavBuildConfig::WalkableRadiusCells() const {
  return static_cast<int>(std::ceil(agentRadius / cellSize));
}

void NavTileDataDeleter::operator()(unsigned char* data) const {
  dtFree(data);
}

struct NavMeshBuilder::Impl {
  RecastLog context;
  std::vector<float> verts;
  std::vector<int> triangles;
  std::vector<unsigned char> areas;
  std::vector<const NavSource*> obstacles;
  std::vector<const NavSource*> floors;

  // The stages of BuildTile, in order; each gives false or null on failure (Recast logs its own
  // errors).
  void GatherSources(std::span<const NavSource> sources, const rcConfig& cfg);
  HeightfieldPtr Rasterise(const rcConfig& cfg);
  bool FillObstacles(const rcConfig& cfg, rcHeightfield& solid);
  CompactPtr Filter(const rcConfig& cfg, rcHeightfield& solid);
  bool BuildRegions(const rcConfig& cfg, rcCompactHeightfield& compact);
  ContoursPtr BuildContours(const rcConfig& cfg, rcCompactHeightfield& compact);
  PolyMeshPtr BuildPolygons(const rcConfig& cfg, rcContourSet& contours);
  DetailPtr BuildDetail(const rcConfig& cfg, const rcPolyMesh& polys,
                        const rcCompactHeightfield& compact);
};

NavMeshBuilder::NavMeshBuilder(const NavBuildConfig& config)
    : config_(config), impl_(std::make_unique<Impl>()) {}
NavMeshBuilder::~NavMeshBuilder() = default;

bool NavMeshBuilder::MakeSource(const Collider& collider, NavSource& out) {
  out.collider = collider.handleId();
  out.role = collider.navigation;
  if (collider.shape == ColliderShape::Box) {
    const glm::mat4 toWorld = collider.transform().localToWorldMatrix();
    const glm::vec3 half = collider.size * 0.5f;
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 local =
          collider.center + glm::vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                      (i & 4) ? half.z : -half.z);
      out.corners[static_cast<std::size_t>(i)] = glm::vec3(toWorld * glm::vec4(local, 1.0f));
    }
  } else {
    // Round shapes block with their bounding box; the level uses them only for small props.
    const Bounds b = collider.WorldBounds();
    for (int i = 0; i < 8; ++i)
      out.corners[static_cast<std::size_t>(i)] = glm::vec3(
          (i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
  }
  out.bounds.min = out.corners[0];
  out.bounds.max = out.corners[0];
  for (const glm::vec3& c : out.corners) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return false;
    out.bounds.min = glm::min(out.bounds.min, c);
    out.bounds.max = glm::max(out.bounds.max, c);
  }
  return true;
}

NavTileBuild NavMeshBuilder::BuildTile(int tileX, int tileZ, std::span<const NavSource> sources,
                                       float yMin, float yMax, int maxPolygons) {
  Impl& m = *impl_;
  const rcConfig cfg = TileConfig(config_, tileX, tileZ, yMin, yMax);
  m.GatherSources(sources, cfg);
  if (m.triangles.empty()) return {};  // no floor here

  HeightfieldPtr solid = m.Rasterise(cfg);
  if (!solid) return Failed();
  CompactPtr compact = m.Filter(cfg, *solid);
  solid.reset();  // all later stages work on the compact heightfield
  if (!compact || !m.BuildRegions(cfg, *compact)) return Failed();
  ContoursPtr contours = m.BuildContours(cfg, *compact);
  if (!contours) return Failed();
  if (contours->nconts == 0) return {};
  PolyMeshPtr polys = m.BuildPolygons(cfg, *contours);
  if (!polys) return Failed();
  DetailPtr detail = m.BuildDetail(cfg, *polys, *compact);
  if (!detail) return Failed();
  if (polys->npolys == 0) return {};
  if (polys->npolys > maxPolygons || polys->nverts >= 0xffff) {
    Log::Error(
        "navigation: tile ({}, {}) has {} polygons, more than the {} a tile can hold; it is left "
        "out",
        tileX, tileZ, polys->npolys, maxPolygons);
    return Failed();
  }
  return PackForDetour(config_, cfg, tileX, tileZ, *polys, *detail);
}

// ---- the stages of a tile's build -----------------------------------------------------------

// Gathers what touches the tile and its border: floors as triangles, obstacles as they are.
void NavMeshBuilder::Impl::GatherSources(std::span<const NavSource> sources, const rcConfig& cfg) {
  verts.clear();
  triangles.clear();
  obstacles.clear();
  floors.clear();
  for (const NavSource& s : sources) {
    if (s.bounds.max.x < cfg.bmin[0] || s.bounds.min.x > cfg.bmax[0] ||
        s.bounds.max.z < cfg.bmin[2] || s.bounds.min.z > cfg.bmax[2])
      continue;
    if (s.role == NavigationRole::Obstacle) obstacles.push_back(&s);
    if (s.role == NavigationRole::Floor) floors.push_back(&s);
  }
  for (const NavSource* floor : floors) {
    const NavSource& s = *floor;
    // The faces looking down only make spans under the floor's top, which matter to a floor
    // lower down alone (they cut its head room); with none under it they are left out, half of
    // a floor's cells to rasterise.
    const bool underside = std::any_of(floors.begin(), floors.end(), [&](const NavSource* other) {
      return other != floor && other->bounds.min.y < s.bounds.min.y &&
             other->bounds.min.x <= s.bounds.max.x && other->bounds.max.x >= s.bounds.min.x &&
             other->bounds.min.z <= s.bounds.max.z && other->bounds.max.z >= s.bounds.min.z;
    });
    const int base = static_cast<int>(verts.size() / 3);
    glm::vec3 middle(0.0f);
    for (const glm::vec3& v : s.corners) {
      verts.insert(verts.end(), {v.x, v.y, v.z});
      middle += v * 0.125f;
    }
    // Outward-facing triangles, so that only the top faces count as walkable.
    for (const auto& face : kBoxFaces) {
      glm::vec3 faceMiddle(0.0f);
      for (int i : face) faceMiddle += s.corners[static_cast<std::size_t>(i)] * 0.25f;
      if (!underside && faceMiddle.y < middle.y) continue;
      for (std::size_t t = 0; t < 2; ++t) {
        int a = face[0], b = face[1 + t], d = face[2 + t];
        const glm::vec3& va = s.corners[static_cast<std::size_t>(a)];
        const glm::vec3 normal = glm::cross(s.corners[static_cast<std::size_t>(b)] - va,
                                            s.corners[static_cast<std::size_t>(d)] - va);
        if (glm::dot(normal, faceMiddle - middle) < 0.0f) std::swap(b, d);
        triangles.insert(triangles.end(), {base + a, base + b, base + d});
      }
    }
  }
}

// Rasterises the floors, then the obstacles over them, into a new heightfield.
HeightfieldPtr NavMeshBuilder::Impl::Rasterise(const rcConfig& cfg) {
  HeightfieldPtr solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&context, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch))
    return nullptr;
  // Floors first: an obstacle span merged over a floor span then keeps its own (null) area.
  const int vertCount = static_cast<int>(verts.size() / 3);
  const int triCount = static_cast<int>(triangles.size() / 3);
  areas.assign(static_cast<std::size_t>(triCount), RC_NULL_AREA);
  rcMarkWalkableTriangles(&context, cfg.walkableSlopeAngle, verts.data(), vertCount,
                          triangles.data(), triCount, areas.data());
  if (!rcRasterizeTriangles(&context, verts.data(), vertCount, triangles.data(), areas.data(),
                            triCount, *solid, cfg.walkableClimb) ||
      !FillObstacles(cfg, *solid))
    return nullptr;
  return solid;
}

// Obstacles fill their columns solid, so that nothing stands inside or underneath them.
bool NavMeshBuilder::Impl::FillObstacles(const rcConfig& cfg, rcHeightfield& solid) {
  for (const NavSource* s : obstacles) {
    std::array<glm::vec2, 9> hull{};
    const int n = FootprintHull(s->corners, hull);
    if (n == 0) continue;
    const float invCs = 1.0f / cfg.cs;
    const int x0 = ClampCell((s->bounds.min.x - cfg.bmin[0]) * invCs, 0, cfg.width - 1);
    const int x1 = ClampCell((s->bounds.max.x - cfg.bmin[0]) * invCs, 0, cfg.width - 1);
    const int z0 = ClampCell((s->bounds.min.z - cfg.bmin[2]) * invCs, 0, cfg.height - 1);
    const int z1 = ClampCell((s->bounds.max.z - cfg.bmin[2]) * invCs, 0, cfg.height - 1);
    const int spanMin =
        ClampCell(std::floor((s->bounds.min.y - cfg.bmin[1]) / cfg.ch), 0, RC_SPAN_MAX_HEIGHT - 1);
    const int spanMax = std::max(
        spanMin + 1,
        ClampCell(std::ceil((s->bounds.max.y - cfg.bmin[1]) / cfg.ch), 0, RC_SPAN_MAX_HEIGHT));
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) {
        const glm::vec2 cell(cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs,
                             cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs);
        if (!InsideHull(hull, n, cell)) continue;
        if (!rcAddSpan(&context, solid, x, z, static_cast<unsigned short>(spanMin),
                       static_cast<unsigned short>(spanMax), RC_NULL_AREA, cfg.walkableClimb)) {
          return false;
        }
      }
    }
  }
  return true;
}

// Spans too low for an agent to stand in are dropped; the rest becomes a compact heightfield.
CompactPtr NavMeshBuilder::Impl::Filter(const rcConfig& cfg, rcHeightfield& solid) {
  rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, solid);
  CompactPtr compact(rcAllocCompactHeightfield());
  if (!compact ||
      !rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, solid, *compact))
    return nullptr;
  return compact;
}

// The walkable area shrinks by the agent radius and is split into regions.
bool NavMeshBuilder::Impl::BuildRegions(const rcConfig& cfg, rcCompactHeightfield& compact) {
  return rcErodeWalkableArea(&context, cfg.walkableRadius, compact) &&
         rcBuildLayerRegions(&context, compact, cfg.borderSize, cfg.minRegionArea);
}

// Each region's outline, simplified.
ContoursPtr NavMeshBuilder::Impl::BuildContours(const rcConfig& cfg,
                                                rcCompactHeightfield& compact) {
  ContoursPtr contours(rcAllocContourSet());
  if (!contours ||
      !rcBuildContours(&context, compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return nullptr;
  return contours;
}

// The outlines as convex polygons.
PolyMeshPtr NavMeshBuilder::Impl::BuildPolygons(const rcConfig& cfg, rcContourSet& contours) {
  PolyMeshPtr polys(rcAllocPolyMesh());
  if (!polys || !rcBuildPolyMesh(&context, contours, cfg.maxVertsPerPoly, *polys)) return nullptr;
  return polys;
}

// The polygons' heights, sampled from the heightfield.
DetailPtr NavMeshBuilder::Impl::BuildDetail(const rcConfig& cfg, const rcPolyMesh& polys,
                                            const rcCompactHeightfield& compact) {
  DetailPtr detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&context, polys, compact, cfg.detailSampleDist,
                                        cfg.detailSampleMaxError, *detail))
    return nullptr;
  return detail;
}

}  // namespace sweetshop
