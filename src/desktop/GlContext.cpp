/*
 * Opens an SDL window with a GL context and ties their release to one object. Create starts the
 * video subsystem before it makes that object, so the SDL_QuitSubSystem in the destructor matches
 * one successful init. When the window, the context or the GL version then falls short, Create
 * returns early and the destructor undoes whatever had been reached.
 */
#include "desktop/GlContext.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

namespace sweetshop::desktop {

bool DisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Looks only at the variables and tries no connection; an empty value counts as unset.
  return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

bool CurrentContextIsSoftware() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (name == nullptr) return false;
  const std::string renderer = name;
  return renderer.find("llvmpipe") != std::string::npos ||
         renderer.find("softpipe") != std::string::npos;
}

std::unique_ptr<GlContext> GlContext::Create(const ContextOptions& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error("desktop: no video device: {}", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<GlContext> out(new GlContext());

  // SDL reads these attributes while creating the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  // Each side falls back on its own: 800 by 0 opens as 800 by 720.
  const int width = options.width > 0 ? options.width : 1280;
  const int height = options.height > 0 ? options.height : 720;
  out->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (out->window_ == nullptr) {
    Log::Error("desktop: cannot open a window: {}", SDL_GetError());
    return nullptr;  // the destructor quits the video subsystem
  }
  out->context_ = SDL_GL_CreateContext(out->window_);
  if (out->context_ == nullptr) {
    Log::Error("desktop: no OpenGL 3.3 core context: {}", SDL_GetError());
    return nullptr;
  }
  // The version is ten times the major number plus the minor, so 3.3 reads as 33. The query needs
  // a current context, which SDL_GL_CreateContext has just provided.
  if (epoxy_gl_version() < 33) {
    Log::Error("desktop: OpenGL {}.{} found, 3.3 needed", epoxy_gl_version() / 10,
               epoxy_gl_version() % 10);
    return nullptr;
  }
  // Adaptive vsync first (tears a late frame instead of halving the rate), then plain.
  if (options.vsync) {
    // A nonzero result means that SDL could not set the adaptive interval.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  out->software_ = CurrentContextIsSoftware();
  Log::Info("desktop: {} | {}", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
            reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  if (options.fullscreen) out->SetFullscreen(true);
  return out;
}

GlContext::~GlContext() {
  // The context goes before its window, and both before the subsystem they came from; the null
  // checks cover a Create that stopped halfway.
  if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ReleaseSdlIfUnused();
}

void ReleaseSdlIfUnused() {
  // SDL counts inits per subsystem, so a second GlContext still alive keeps this mask nonzero and
  // SDL running.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

glm::ivec2 GlContext::DrawableSize() const {
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 GlContext::WindowSize() const {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void GlContext::SetFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("desktop: cannot switch fullscreen: {}", SDL_GetError());
    return;
  }
  // Set only once SDL has accepted the switch, so a failed one leaves the flag at the earlier
  // mode.
  fullscreen_ = on;
}

void GlContext::Present() {
  SDL_GL_SwapWindow(window_);
}

}  // namespace sweetshop::desktop
