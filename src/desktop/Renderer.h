#pragma once
// The frame renderer: reads the scene (FrameGather), draws the 3D pass (MeshPass), then the
// interface (UiComposer + UiPass) over it. Needs a current GL 3.3 context for its whole life
// and must be destroyed before the context.
//
// Call order per frame: the front end ticks the scene, binds the target framebuffer and calls
// Render with the target's size, which is also the screen size widgets and the camera lay out
// against (Input::SetScreenSize is set to it when it differs).
//
// A scene scale below 1 draws the 3D pass and the world's labels into a smaller target (0.25
// at least) that is stretched over the frame; the screen's interface is still drawn at full
// size, so it stays sharp. The bound framebuffer must then be single-sampled (else: full size,
// logged).

#include "desktop/FontAtlas.h"
#include "desktop/FrameGather.h"
#include "desktop/MeshPass.h"
#include "desktop/UiComposer.h"
#include "desktop/UiPass.h"

#include <filesystem>
#include <memory>

namespace sweetshop {
class Scene;
}

namespace sweetshop::desktop {

class OffscreenTarget;

struct RenderSettings {
  MeshPassSettings mesh;
  UiPass::Programs interfacePrograms = UiPass::Programs::PerShape;
  std::filesystem::path font = DefaultFontPath();
};

struct RenderStats {
  std::size_t meshRenderers = 0;
  std::size_t instances = 0;  // gathered (before culling)
  int instancesDrawn = 0;     // after culling, main pass
  int shadowCasters = 0;
  int drawCalls = 0;  // 3D and interface together
  std::size_t widgets = 0;
  std::size_t interfaceQuads = 0;
};

class Renderer {
 public:
  // nullptr (logged) when the shaders cannot be built. A missing font only logs: text then
  // shows as boxes.
  static std::unique_ptr<Renderer> Create(const RenderSettings& settings = {});

  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void Render(const Scene& scene, glm::ivec2 size, float sceneScale = 1.0f);

  const FrameData& frame() const { return frame_; }
  RenderStats stats() const;
  MeshPassSettings& meshSettings() { return meshPass_.settings(); }
  FontAtlas& font() { return font_; }

 private:
  explicit Renderer(const RenderSettings& settings);
  // The whole frame with the 3D pass and world labels at `sceneSize` in sceneTarget_,
  // stretched into the bound framebuffer of `size`; false (and nothing drawn) when the
  // smaller target cannot be used.
  bool DrawSceneScaled(glm::ivec2 sceneSize, glm::ivec2 size);

  FontAtlas font_;
  FrameGather gather_;
  FrameData frame_;
  MeshPass meshPass_;
  UiComposer composer_;
  UiPass uiPass_;
  std::unique_ptr<OffscreenTarget> sceneTarget_;
  bool scaledFailed_ = false;  // logged once; full size from then on
};

}  // namespace sweetshop::desktop
