#pragma once
// Draws the interface quads composed by UiComposer: one indexed draw per layer, the font
// atlas as the only texture (its changed rows are uploaded first). World layers test depth
// against the 3D scene without writing it; the screen layer ignores depth.

#include "desktop/FontAtlas.h"
#include "desktop/GlProgram.h"
#include "desktop/UiComposer.h"

namespace sweetshop::desktop {

class UiPass {
 public:
  UiPass();
  bool valid() const { return program_.valid(); }
  enum class Layers : std::uint8_t { All, World, Screen };
  // Draws the composer's layers of kind `which` into the bound framebuffer.
  void Draw(const UiComposer& composer, FontAtlas& font, Layers which = Layers::All);
  int drawCalls() const { return drawCalls_; }

 private:
  void UploadAtlas(FontAtlas& font);

  GlProgram program_;
  GlVertexArray vao_;
  GlBuffer vertices_;
  GlBuffer indices_;
  GlTexture atlas_;
  std::size_t vertexCapacity_ = 0;
  std::size_t indexCapacity_ = 0;
  GLint toClip_ = -1;
  GLint atlasUniform_ = -1;
  int drawCalls_ = 0;
};

}  // namespace sweetshop::desktop
