/*
 * Turns a scene into a finished frame in the bound framebuffer: gather the scene, draw the meshes,
 * compose the interface, draw it. With a scale below 1 the meshes and world labels go into a
 * smaller target that is stretched over the caller's framebuffer, and the screen interface follows
 * at full size. If that route fails once, scaledFailed_ keeps later frames at full size.
 */
#include "desktop/Renderer.h"

#include "desktop/Offscreen.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace sweetshop::desktop {

namespace {

// 1280x720 at 0.5 becomes 640x360; at 0.1 the scale is raised to 0.25, giving 320x180. A side
// never rounds down to 0.
glm::ivec2 ScaledSize(glm::ivec2 size, float scale) {
  if (!(scale < 1.0f)) return size;  // NaN and 1 and above: full size
  scale = std::max(scale, 0.25f);
  return {std::max(1, static_cast<int>(std::lround(static_cast<float>(size.x) * scale))),
          std::max(1, static_cast<int>(std::lround(static_cast<float>(size.y) * scale)))};
}

}  // namespace

Renderer::~Renderer() = default;

Renderer::Renderer(const RenderSettings& settings)
    : meshPass_(settings.mesh), composer_(font_), uiPass_(settings.interfacePrograms) {
  font_.Load(settings.font);
}

std::unique_ptr<Renderer> Renderer::Create(const RenderSettings& settings) {
  std::unique_ptr<Renderer> renderer(new Renderer(settings));
  if (!renderer->meshPass_.valid() || !renderer->uiPass_.valid()) {
    Log::Error("desktop: the renderer could not be set up");
    return nullptr;
  }
  return renderer;
}

// Returns true when the whole frame is drawn. On false nothing has been drawn and the caller's
// framebuffer is bound, so Render can carry on at full size.
bool Renderer::DrawSceneScaled(glm::ivec2 sceneSize, glm::ivec2 size) {
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  // A stretched copy cannot go into a multisampled target; the caller draws single-sampled
  // when it wants a smaller scene.
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  if (samples > 1) {
    if (!scaledFailed_) Log::Info("desktop: a multisampled target draws at full size");
    scaledFailed_ = true;
    return false;
  }
  if (!sceneTarget_ || sceneTarget_->size() != sceneSize) {
    // The old target is freed first, so two never take up memory together.
    sceneTarget_.reset();
    sceneTarget_ = OffscreenTarget::Create(sceneSize, 1);
    if (!sceneTarget_) {
      Log::Warning("desktop: no target for a smaller 3D pass; drawing at full size");
      scaledFailed_ = true;
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
      return false;
    }
  }
  // World labels go into the small target too, where the scene's depth is: copying depth into
  // the window costs a software rasteriser more than the smaller pass saves.
  sceneTarget_->Bind();
  meshPass_.Draw(frame_, sceneSize);
  // Composed once for the full size, since the same batch serves both the world layers here and
  // the screen layers below.
  composer_.Compose(frame_, size);
  uiPass_.Draw(composer_, font_, UiPass::Layers::World);
  sceneTarget_->Present(static_cast<GLuint>(bound), size);
  // Present has bound the caller's framebuffer, but binding does not change the viewport, so it is
  // set to the full size explicitly.
  glViewport(0, 0, size.x, size.y);
  uiPass_.Draw(composer_, font_, UiPass::Layers::Screen);
  return true;
}

void Renderer::Render(const Scene& scene, glm::ivec2 size, float sceneScale) {
  if (size.x < 1 || size.y < 1) return;  // a minimised window
  if (Screen::width() != size.x || Screen::height() != size.y) Input::SetScreenSize(size.x, size.y);
  gather_.Gather(scene, frame_);
  const glm::ivec2 sceneSize = scaledFailed_ ? size : ScaledSize(size, sceneScale);
  if (sceneSize != size && DrawSceneScaled(sceneSize, size)) return;
  meshPass_.Draw(frame_, size);
  composer_.Compose(frame_, size);
  uiPass_.Draw(composer_, font_);
}

// Counts describe the latest frame, read from what the gatherer, passes and composer still hold.
RenderStats Renderer::stats() const {
  RenderStats s;
  s.meshRenderers = frame_.meshRendererCount;
  s.instances = frame_.InstanceCount();
  s.instancesDrawn = meshPass_.stats().instancesDrawn;
  s.shadowCasters = meshPass_.stats().shadowCasters;
  s.drawCalls = meshPass_.stats().drawCalls + uiPass_.drawCalls();
  s.widgets = frame_.widgets.size();
  s.interfaceQuads = composer_.batch().quadCount();
  return s;
}

}  // namespace sweetshop::desktop
