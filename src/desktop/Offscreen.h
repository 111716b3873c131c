#pragma once
// Rendering without a visible window: a hidden window's GL context, a framebuffer object of
// the requested size (multisampled when asked, resolved on read-back) and a Renderer. Works
// under Xvfb with Mesa's software rasteriser. Screenshots, tests and benches use it.

#include "desktop/GlContext.h"
#include "desktop/GlProgram.h"
#include "desktop/ImageFile.h"
#include "desktop/Renderer.h"

#include <memory>

namespace sweetshop {
class Scene;
}

namespace sweetshop::desktop {

class OffscreenTarget {
 public:
  // nullptr (logged) when the framebuffer cannot be made. `samples` 1 = no multisampling.
  static std::unique_ptr<OffscreenTarget> Create(glm::ivec2 size, int samples);
  glm::ivec2 size() const { return size_; }
  void Bind() const;
  RgbaImage Read() const;
  // Copies the frame (resolved) into `framebuffer` (0: the window), scaled to `size`.
  void Present(GLuint framebuffer, glm::ivec2 size) const;
  int samples() const { return samples_; }

 private:
  OffscreenTarget() = default;
  glm::ivec2 size_{0};
  int samples_ = 1;
  GlFramebuffer framebuffer_;
  GlRenderbuffer color_;
  GlRenderbuffer depth_;
  GlFramebuffer resolve_;  // single-sampled copy for read-back
  GlRenderbuffer resolveColor_;
};

class OffscreenRenderer {
 public:
  // nullptr (logged) without a display or a 3.3 context. Sizes are clamped to 16..8192.
  static std::unique_ptr<OffscreenRenderer> Create(int width, int height, int samples = 1,
                                                   const RenderSettings& settings = {});
  ~OffscreenRenderer();

  // Draws one frame of `scene` (already ticked) into the target; `sceneScale` as in
  // Renderer::Render.
  void Render(const Scene& scene, float sceneScale = 1.0f);
  // Waits until the GPU has finished the frame (for timing).
  void Finish();
  RgbaImage Read() const { return target_->Read(); }
  Renderer& renderer() { return *renderer_; }
  glm::ivec2 size() const { return target_->size(); }

 private:
  OffscreenRenderer() = default;
  std::unique_ptr<GlContext> context_;
  std::unique_ptr<OffscreenTarget> target_;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace sweetshop::desktop
