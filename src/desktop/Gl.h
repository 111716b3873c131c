#pragma once
// The one place that knows which GL the renderer runs on: OpenGL 3.3 core through libepoxy on
// the desktop, OpenGL ES 3.0 (WebGL 2) in the browser. The renderer's shaders are written in
// GLSL 330 core; GlProgram swaps their version line for kShaderPrologue, and the few calls that
// differ between the two take their values from here.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <string_view>

namespace sweetshop::desktop::gl {

// The version line every shader source of the renderer starts with.
inline constexpr std::string_view kSourceVersion = "#version 330 core\n";

#ifdef __EMSCRIPTEN__
inline constexpr bool kEmbedded = true;
// GLSL ES has no default precision for floats in fragment shaders, nor for shadow samplers.
inline constexpr std::string_view kShaderPrologue =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2DShadow;\n";
#else
inline constexpr bool kEmbedded = false;
inline constexpr std::string_view kShaderPrologue = kSourceVersion;
#endif

}  // namespace sweetshop::desktop::gl
