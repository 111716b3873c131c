#pragma once
// What one frame draws, read from the scene on the CPU: the camera, every MeshRenderer as an
// instance of a unit mesh (PrimitiveMesh.h) with its pose applied, and the widget draw list.
// No GL here, so tests can check what the renderer would draw.
//
// Buffers are kept across frames and cleared, not freed, and the scene is walked without
// building lists: a steady frame allocates nothing.

#include "desktop/CharacterPose.h"
#include "desktop/PrimitiveMesh.h"
#include "engine/ui/Widgets.h"

#include <glm/glm.hpp>

#include <array>
#include <vector>

namespace sweetshop {
class Camera;
class MeshRenderer;
class Scene;
}  // namespace sweetshop

namespace sweetshop::desktop {

// The per-instance record uploaded as is to the GPU.
struct MeshInstance {
  glm::mat4 model;    // unit mesh -> world
  glm::vec3 normal0;  // columns of the normal matrix (inverse transpose of the model's 3x3)
  glm::vec3 normal1;
  glm::vec3 normal2;
  glm::vec4 color;  // linear RGBA
};
static_assert(sizeof(MeshInstance) == 116, "instance layout is shared with the shaders");

struct GatheredMesh {
  MeshInstance instance;
  glm::vec3 center;  // of a bounding sphere, world units
  float radius;
  bool castsShadow;
  bool transparent;
};

struct CameraView {
  bool valid = false;
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fieldOfView = 60.0f;  // vertical degrees
  float nearPlane = 0.3f;
  float farPlane = 1000.0f;
  glm::vec4 background{0.55f, 0.75f, 0.9f, 1.0f};  // linear RGBA
};

struct FrameData {
  CameraView camera;
  std::array<std::vector<GatheredMesh>, kMeshShapeCount> meshes;
  std::vector<WidgetDraw> widgets;
  std::size_t meshRendererCount = 0;  // renderers drawn (a capsule counts once)

  std::size_t InstanceCount() const;
};

// The camera the frame is seen through: the enabled camera on the first active object tagged
// "MainCamera", else the first enabled camera on an active object, else nullptr.
Camera* FindViewCamera(const Scene& scene);

class FrameGather {
 public:
  // Fills `out` from `scene` (the scene must be current: widget layout reads the screen size).
  void Gather(const Scene& scene, FrameData& out);

 private:
  void AddRenderer(const MeshRenderer& renderer, FrameData& out);
  void Add(MeshShape shape, const glm::mat4& model, const glm::vec4& color, bool castsShadow,
           FrameData& out);

  CharacterPoser poser_;
};

}  // namespace sweetshop::desktop
