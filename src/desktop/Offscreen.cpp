/*
 * Draws frames into renderbuffers instead of a visible window and copies them out as images or
 * into another framebuffer. A multisampled target carries a second, single-sampled framebuffer,
 * and both Read and Present resolve into it first, because glReadPixels cannot read multisampled
 * storage. OffscreenRenderer puts a hidden context, a target and a Renderer together; each needs
 * the one before it, so they are created in that order and released in reverse. A frame is drawn
 * with Render and then fetched with Read.
 */
#include "desktop/Offscreen.h"

#include "engine/core/Log.h"
#include "engine/ui/Input.h"

#include <algorithm>
#include <cstring>

namespace sweetshop::desktop {

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(glm::ivec2 size, int samples) {
  std::unique_ptr<OffscreenTarget> out(new OffscreenTarget());
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  out->size_ = size;
  // The driver's limit wins over the request: 8 samples where the limit is 4 gives 4. The inner
  // max keeps the clamp's bounds in order even if the query reports 0.
  out->samples_ = std::clamp(samples, 1, std::max(1, maxSamples));

  // A target may be made in the middle of a frame, as Renderer::DrawSceneScaled does, so the
  // caller's draw framebuffer is remembered and bound again below on success and failure alike.
  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  auto storage = [&](GlRenderbuffer& buffer, GLenum format, int count) {
    buffer = MakeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, buffer.get());
    if (count > 1) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, format, size.x, size.y);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
    }
  };
  out->framebuffer_ = MakeFramebuffer();
  glBindFramebuffer(GL_FRAMEBUFFER, out->framebuffer_.get());
  // Colour and depth use the same sample count; a framebuffer whose attachments differ in it is
  // incomplete.
  storage(out->color_, GL_RGBA8, out->samples_);
  storage(out->depth_, GL_DEPTH24_STENCIL8, out->samples_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            out->color_.get());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            out->depth_.get());
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // The resolve framebuffer needs no depth attachment, since the blits into it copy colour only.
  if (complete && out->samples_ > 1) {
    out->resolve_ = MakeFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, out->resolve_.get());
    storage(out->resolveColor_, GL_RGBA8, 1);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              out->resolveColor_.get());
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!complete) {
    Log::Error("desktop: cannot make a {}x{} framebuffer", size.x, size.y);
    return nullptr;
  }
  return out;
}

void OffscreenTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
}

void OffscreenTarget::Present(GLuint framebuffer, glm::ivec2 size) const {
  GLuint source = framebuffer_.get();
  // Resolving and scaling take two blits: GL demands equal rectangles when the source is
  // multisampled, so the samples are first merged at the target's own size and only the second
  // blit stretches.
  if (samples_ > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_.get());
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    source = resolve_.get();
  }
  // A single-sampled copy may change format (the window's may lack alpha) and size.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // Leaves the destination bound, so the caller can go on drawing over the copied frame.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

RgbaImage OffscreenTarget::Read() const {
  RgbaImage image;
  image.width = size_.x;
  image.height = size_.y;
  image.pixels.resize(static_cast<std::size_t>(size_.x) * static_cast<std::size_t>(size_.y) * 4);
  GLuint source = framebuffer_.get();
  if (samples_ > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_.get());
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    source = resolve_.get();
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  // Rows must be packed tightly to fit the buffer. With an alignment of 8, a width of 5 would pad
  // each 20-byte row to 24 and write past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.get());
  // GL's rows run bottom to top; images run top to bottom.
  const std::size_t row = static_cast<std::size_t>(size_.x) * 4;
  std::vector<std::uint8_t> swap(row);
  // Swaps row y with its mirror. An odd height leaves the middle row alone: with 5 rows, 0 and 4
  // change places, then 1 and 3.
  for (int y = 0; y < size_.y / 2; ++y) {
    std::uint8_t* a = image.pixels.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = image.pixels.data() + static_cast<std::size_t>(size_.y - 1 - y) * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;  // opaque frame
  return image;
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height, int samples,
                                                             const RenderSettings& settings) {
  width = std::clamp(width, 16, 8192);
  height = std::clamp(height, 16, 8192);
  std::unique_ptr<OffscreenRenderer> out(new OffscreenRenderer());
  ContextOptions options;
  options.visible = false;
  options.resizable = false;
  options.vsync = false;
  // The hidden window may be smaller than the frame, as drawing goes to the target: a 3840x2160
  // request gets a 1280x720 window and a full-size target.
  options.width = std::min(width, 1280);
  options.height = std::min(height, 720);
  // An early return destroys the half-built object; its destructor copes, since resetting an empty
  // pointer does nothing.
  out->context_ = GlContext::Create(options);
  if (!out->context_) return nullptr;
  out->target_ = OffscreenTarget::Create({width, height}, samples);
  if (!out->target_) return nullptr;
  out->renderer_ = Renderer::Create(settings);
  if (!out->renderer_) return nullptr;
  Input::SetScreenSize(width, height);
  return out;
}

OffscreenRenderer::~OffscreenRenderer() {
  // GL objects go before the context that owns them.
  renderer_.reset();
  target_.reset();
  context_.reset();
}

void OffscreenRenderer::Render(const Scene& scene, float sceneScale) {
  target_->Bind();
  renderer_->Render(scene, target_->size(), sceneScale);
}

void OffscreenRenderer::Finish() {
  glFinish();
}

}  // namespace sweetshop::desktop
