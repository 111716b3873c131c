#include "desktop/Renderer.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"

namespace sweetshop::desktop {

Renderer::Renderer(const RenderSettings& settings) : meshPass_(settings.mesh), composer_(font_) {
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

void Renderer::Render(const Scene& scene, glm::ivec2 size) {
  if (size.x < 1 || size.y < 1) return;  // a minimised window
  if (Screen::width() != size.x || Screen::height() != size.y) Input::SetScreenSize(size.x, size.y);
  gather_.Gather(scene, frame_);
  meshPass_.Draw(frame_, size);
  composer_.Compose(frame_, size);
  uiPass_.Draw(composer_, font_);
}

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
