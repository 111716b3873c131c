#pragma once
// Small RAII wrappers over GL names, and shader programs built from GLSL 330 sources (GLSL ES
// 3.00 in the browser, see Gl.h).
// All of them need the context current when they are made and destroyed.

#include "desktop/Gl.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <string_view>
#include <utility>

namespace sweetshop::desktop {

// Owns one GL name; `Deleter` frees it.
template <void (*Deleter)(GLuint)>
class GlName {
 public:
  GlName() = default;
  explicit GlName(GLuint name) : name_(name) {}
  ~GlName() { Reset(); }
  GlName(GlName&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
  GlName& operator=(GlName&& other) noexcept {
    if (this != &other) {
      Reset();
      name_ = std::exchange(other.name_, 0);
    }
    return *this;
  }
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;

  GLuint get() const { return name_; }
  explicit operator bool() const { return name_ != 0; }
  void Reset() {
    if (name_ != 0) Deleter(name_);
    name_ = 0;
  }

 private:
  GLuint name_ = 0;
};

// GL takes offsets into the bound buffer as pointers.
inline const void* BufferOffset(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr)
}

namespace detail {
void DeleteBuffer(GLuint name);
void DeleteVertexArray(GLuint name);
void DeleteTexture(GLuint name);
void DeleteFramebuffer(GLuint name);
void DeleteRenderbuffer(GLuint name);
void DeleteProgram(GLuint name);
}  // namespace detail

using GlBuffer = GlName<detail::DeleteBuffer>;
using GlVertexArray = GlName<detail::DeleteVertexArray>;
using GlTexture = GlName<detail::DeleteTexture>;
using GlFramebuffer = GlName<detail::DeleteFramebuffer>;
using GlRenderbuffer = GlName<detail::DeleteRenderbuffer>;

GlBuffer MakeBuffer();
GlVertexArray MakeVertexArray();
GlTexture MakeTexture();
GlFramebuffer MakeFramebuffer();
GlRenderbuffer MakeRenderbuffer();

class GlProgram {
 public:
  // An empty program (and an error log naming `label`) when a stage fails to compile or the
  // program fails to link; drawing with it draws nothing.
  static GlProgram Build(std::string_view label, std::string_view vertexSource,
                         std::string_view fragmentSource);
  bool valid() const { return static_cast<bool>(name_); }
  void Use() const { glUseProgram(name_.get()); }
  GLint Uniform(const char* name) const { return glGetUniformLocation(name_.get(), name); }

 private:
  GlName<detail::DeleteProgram> name_;
};

}  // namespace sweetshop::desktop
