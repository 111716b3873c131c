#pragma once
// NavMeshBuilder: turns the navigation shapes of the level (floor and obstacle colliders,
// cached as world-space boxes) into the Detour data of one tile of the navigation mesh.
// Internal to the engine's navigation; NavigationWorld owns one and calls it whenever a tile
// is dirty. Game code never includes this.
//
// Floors are rasterised as their twelve triangles, so their top faces become walkable and
// their sides and bottoms do not. Obstacles fill every column whose cell centre lies inside
// their footprint (the convex hull of the box's eight corners seen from above) from their
// lowest to their highest corner, and are marked unwalkable; erosion then keeps agents one
// agent radius away from them and from floor edges.

#include "engine/core/Object.h"
#include "engine/physics/Collider.h"

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <span>

namespace sweetshop {

// One collider with a navigation role, as the mesh saw it at the last rebuild.
struct NavSource {
  HandleId collider;
  NavigationRole role = NavigationRole::None;
  std::array<glm::vec3, 8> corners{};  // world space; index bits: x = 1, y = 2, z = 4
  Bounds bounds;                       // world AABB of the corners
};

// Fixed build parameters. World units (metres) and degrees.
struct NavBuildConfig {
  float cellSize = 0.125f;  // horizontal voxel; about a third of the agent radius
  float cellHeight =
      0.0625f;  // vertical voxel; a power of two so floors at whole heights quantise exactly
  float agentRadius = 0.35f;
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.25f;  // steps lower than this are walked over
  float agentMaxSlope = 45.0f;
  int tileCells = 32;  // cells along a tile's side: 4 m tiles

  float TileWorldSize() const { return cellSize * static_cast<float>(tileCells); }
  int WalkableRadiusCells() const;
  // Cells of neighbouring geometry rasterised around a tile so that its edges match theirs.
  int BorderCells() const { return WalkableRadiusCells() + 3; }
  float BorderWorldSize() const { return cellSize * static_cast<float>(BorderCells()); }
};

// Detour tile data, released with Detour's allocator unless handed to the mesh.
struct NavTileDataDeleter {
  void operator()(unsigned char* data) const;
};
using NavTileData = std::unique_ptr<unsigned char, NavTileDataDeleter>;

struct NavTileBuild {
  NavTileData data;  // null when the tile has no walkable polygon
  int size = 0;
  int polygons = 0;
  bool failed = false;  // Recast ran out of memory or limits; logged
};

class NavMeshBuilder {
 public:
  explicit NavMeshBuilder(const NavBuildConfig& config);
  ~NavMeshBuilder();
  NavMeshBuilder(const NavMeshBuilder&) = delete;
  NavMeshBuilder& operator=(const NavMeshBuilder&) = delete;

  const NavBuildConfig& config() const { return config_; }

  // Builds tile (tileX, tileZ) of the grid that starts at the world origin. `yMin`/`yMax` span
  // every source (the same for all tiles, so that heights quantise alike across tile edges).
  NavTileBuild BuildTile(int tileX, int tileZ, std::span<const NavSource> sources, float yMin,
                         float yMax, int maxPolygons);

  // A source from a collider's shape as placed now; false when its placement is not finite.
  static bool MakeSource(const Collider& collider, NavSource& out);

 private:
  struct Impl;
  NavBuildConfig config_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sweetshop
