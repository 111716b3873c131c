#pragma once
// The 3D part of a frame: a shadow map from one directional light, then every gathered mesh
// instance grouped by shape (one instanced draw per shape and pass), a tiled floor, and the
// see-through instances last. Colours are linear; the pass writes display-encoded colour.
// Light is worked out per vertex; a pixel only looks up its shadow.
//
// Culling: instances outside the camera's frustum are not drawn, casters outside the light's
// box are not drawn into the shadow map. Per-frame lists keep their capacity, so a steady
// scene allocates nothing here.

#include "desktop/FrameGather.h"
#include "desktop/GlProgram.h"

#include <glm/glm.hpp>

#include <array>
#include <vector>

namespace sweetshop::desktop {

struct LightSettings {
  glm::vec3 toLight = glm::normalize(glm::vec3(-0.35f, 1.0f, -0.5f));  // world, unit
  glm::vec3 sun{0.95f, 0.9f, 0.8f};       // linear radiance on a surface facing the light
  glm::vec3 sky{0.42f, 0.47f, 0.56f};     // ambient from above
  glm::vec3 ground{0.24f, 0.21f, 0.19f};  // ambient from below
  glm::vec3 rim{0.16f, 0.17f, 0.2f};      // added at grazing view angles
};

struct MeshPassSettings {
  LightSettings light;
  int shadowMapSize = 0;            // texels per side; 0 picks 2048, or 1024 on software GL, where
                                    // the shadow map's texels cost as much as the screen's pixels
  float coarseBelowPixels = 24.0f;  // shapes whose bounding radius is smaller on screen use
                                    // the coarse mesh (a facet then deviates < 1 pixel)
  float shadowDistance = 60.0f;     // world units of view covered by shadows
  bool shadows = true;              // false skips the shadow map: every surface is lit
  int softShadows = -1;             // 1: four filtered taps a pixel, 0: one; -1 picks one on
                                    // software GL, where each tap costs as much as the lighting
  bool drawFloor = true;
  glm::vec4 floorColor{0.62f, 0.5f, 0.38f, 1.0f};  // linear
  float floorTile = 1.5f;                          // world units per tile
  float floorHeight = -0.01f;                      // just under y = 0, so a level's own floor wins
};

struct MeshPassStats {
  int drawCalls = 0;
  int instancesDrawn = 0;
  int shadowCasters = 0;
};

class MeshPass {
 public:
  explicit MeshPass(const MeshPassSettings& settings);
  bool valid() const { return valid_; }

  // Draws into the framebuffer bound now, of `size` pixels; clears it to the camera's colour.
  void Draw(const FrameData& frame, glm::ivec2 size);
  const MeshPassStats& stats() const { return stats_; }
  MeshPassSettings& settings() { return settings_; }

 private:
  struct Geometry {
    GlVertexArray vao;
    GlBuffer vertices;
    GlBuffer indices;
    GLsizei indexCount = 0;
  };
  struct ShapeGpu {
    Geometry full;
    Geometry coarse;  // for the shadow map
    bool closed = true;
  };
  struct Range {
    std::size_t first = 0;
    std::size_t count = 0;
  };

  void BuildLists(const FrameData& frame, glm::ivec2 size);
  glm::mat4 FitShadow(const CameraView& camera, float aspect);
  void UploadInstances();
  void BindInstances(std::size_t first);
  void DrawShape(std::size_t shape, Range range, bool coarse = false);
  static void Upload(Geometry& geometry, const MeshData& mesh);

  MeshPassSettings settings_;
  bool valid_ = false;
  std::array<ShapeGpu, kMeshShapeCount> shapes_;
  struct LitProgram {
    GlProgram program;
    GLint viewProjection = -1, lightMatrix = -1, normalOffset = -1, shadowMap = -1, toLight = -1,
          sun = -1, sky = -1, ground = -1, rim = -1, camera = -1, shadowTexel = -1, floorTile = -1,
          twoSided = -1;
    void Locate();
  };
  struct LitFrame;  // this frame's values of the lit programs' uniforms
  void UseLit(const LitProgram& lit, const LitFrame& frame) const;

  std::array<LitProgram, 2> shapesPrograms_;  // without and with shadows
  std::array<LitProgram, 2> floorPrograms_;
  GlProgram depth_;
  GlBuffer instanceBuffer_;
  std::size_t instanceCapacity_ = 0;
  GlTexture shadowMap_;
  GlFramebuffer shadowFramebuffer_;

  // This frame's instance records: every list lives in `instances_`, addressed by ranges.
  std::vector<MeshInstance> instances_;
  std::vector<const GatheredMesh*> sorting_;
  std::array<Range, kMeshShapeCount> opaque_{};
  std::array<Range, kMeshShapeCount> opaqueCoarse_{};  // small on screen: fewer segments
  std::array<Range, kMeshShapeCount> transparent_{};
  std::array<Range, kMeshShapeCount> casters_{};
  Range floor_{};
  glm::mat4 lightViewProjection_{1.0f};
  float shadowTexelWorld_ = 0.02f;
  MeshPassStats stats_;

  GLint depthViewProjection_ = -1;
};

}  // namespace sweetshop::desktop
