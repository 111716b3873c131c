/*
 * Creates and frees the GL objects behind the RAII handles and turns a pair of GLSL sources into a
 * linked program. The delete functions serve as template arguments, so a handle frees its name
 * with the GL call that matches its type. Building sends both stages through one compile helper
 * that returns 0 on failure, and the caller gets a program name only once linking has succeeded.
 */
#include "desktop/GlProgram.h"

#include "engine/core/Log.h"

#include <string>

namespace sweetshop::desktop {

namespace detail {
void DeleteBuffer(GLuint name) {
  glDeleteBuffers(1, &name);
}
void DeleteVertexArray(GLuint name) {
  glDeleteVertexArrays(1, &name);
}
void DeleteTexture(GLuint name) {
  glDeleteTextures(1, &name);
}
void DeleteFramebuffer(GLuint name) {
  glDeleteFramebuffers(1, &name);
}
void DeleteRenderbuffer(GLuint name) {
  glDeleteRenderbuffers(1, &name);
}
void DeleteProgram(GLuint name) {
  glDeleteProgram(name);
}
}  // namespace detail

GlBuffer MakeBuffer() {
  GLuint name = 0;
  glGenBuffers(1, &name);
  return GlBuffer(name);
}
GlVertexArray MakeVertexArray() {
  GLuint name = 0;
  glGenVertexArrays(1, &name);
  return GlVertexArray(name);
}
GlTexture MakeTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return GlTexture(name);
}
GlFramebuffer MakeFramebuffer() {
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  return GlFramebuffer(name);
}
GlRenderbuffer MakeRenderbuffer() {
  GLuint name = 0;
  glGenRenderbuffers(1, &name);
  return GlRenderbuffer(name);
}

namespace {

// The sources are GLSL 330 core; other GLs get their own version line and precisions.
std::string ForThisGl(std::string_view source) {
  // substr stops at the end of the source, so a source shorter than the version text just compares
  // unequal and passes through unchanged.
  if (source.substr(0, gl::kSourceVersion.size()) != gl::kSourceVersion) return std::string(source);
  std::string out(gl::kShaderPrologue);
  out += source.substr(gl::kSourceVersion.size());
  return out;
}

// Returns a shader name that the caller must delete, or 0 once the error is logged and the failed
// shader freed.
GLuint CompileStage(std::string_view label, GLenum stage, std::string_view original) {
  const std::string source = ForThisGl(original);
  GLuint shader = glCreateShader(stage);
  const GLchar* text = source.data();
  const auto length = static_cast<GLint>(source.size());
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint size = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &size);
    // The reported length includes the closing zero. At least one byte is kept, so a missing log
    // prints as an empty string.
    std::string info(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    glGetShaderInfoLog(shader, size, nullptr, info.data());
    Log::Error("desktop: {} {} shader: {}", label,
               stage == GL_VERTEX_SHADER ? "vertex" : "fragment", info.c_str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GlProgram GlProgram::Build(std::string_view label, std::string_view vertexSource,
                           std::string_view fragmentSource) {
  GlProgram out;
  GLuint vs = CompileStage(label, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = CompileStage(label, GL_FRAGMENT_SHADER, fragmentSource);
  // Both stages are compiled before this test, so one run logs the errors of both. A stage that
  // did compile is freed here.
  if (vs == 0 || fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    return out;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // GL only marks an attached shader for deletion, so both live on until the program itself is
  // deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint size = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &size);
    std::string info(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    glGetProgramInfoLog(program, size, nullptr, info.data());
    Log::Error("desktop: {} program: {}", label, info.c_str());
    glDeleteProgram(program);
    return out;
  }
  out.name_ = GlName<detail::DeleteProgram>(program);
  return out;
}

}  // namespace sweetshop::desktop
