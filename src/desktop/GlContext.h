#pragma once
// An SDL2 window with an OpenGL 3.3 core context, loaded through libepoxy.
//
// SDL is shut down whole (SDL_Quit) when the last of its subsystems is released, so the
// libraries it loaded let go of their memory.
//
// One context at a time is current on the main thread; every GL object of the renderer
// belongs to it and must be released before it is destroyed (the Renderer is destroyed
// first). A hidden window serves offscreen rendering (screenshots, benches, tests under
// Xvfb), where the frame goes to a framebuffer object of any size.

#include <glm/glm.hpp>

#include <memory>
#include <string>

struct SDL_Window;

namespace sweetshop::desktop {

struct ContextOptions {
  std::string title = "Sweetshop";
  int width = 1280;  // window size in screen points
  int height = 720;
  bool visible = true;
  bool resizable = true;
  bool fullscreen = false;  // desktop-sized borderless
  bool vsync = true;
  // The window's own framebuffer is never multisampled: Mesa leaks a multisampled window's
  // buffers, and an offscreen target does the same job (OffscreenTarget::Present).
};

class GlContext {
 public:
  // nullptr, with the reason logged ("desktop: ..."), when there is no display, no window or
  // no 3.3 core context.
  static std::unique_ptr<GlContext> Create(const ContextOptions& options);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  SDL_Window* window() const { return window_; }
  // Pixels of the default framebuffer; differs from the window size on high-density screens.
  glm::ivec2 DrawableSize() const;
  // Screen points, the unit of SDL's mouse events.
  glm::ivec2 WindowSize() const;
  bool fullscreen() const { return fullscreen_; }
  // True on a software rasteriser (Mesa's llvmpipe or softpipe), where every pixel costs CPU.
  bool software() const { return software_; }
  void SetFullscreen(bool on);
  void Present();

 private:
  GlContext() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool fullscreen_ = false;
  bool software_ = false;
};

// SDL_Quit once no subsystem is in use (SDL keeps D-Bus and other state until then).
void ReleaseSdlIfUnused();

// True when the current context rasterises in software (Mesa's llvmpipe or softpipe), where
// every pixel costs CPU time.
bool CurrentContextIsSoftware();

// True when a window can probably be opened: a display is named in the environment (X11
// or Wayland). Tests use it to skip with a clear message instead of failing.
bool DisplayAvailable();

}  // namespace sweetshop::desktop
