#pragma once
// Draws the interface quads composed by UiComposer, the font atlas as the only texture (its
// changed rows are uploaded first). Each run of quads of one shape kind and fill is one indexed
// draw, with a program made for it. World layers test depth against the 3D scene without
// writing it; the screen layer ignores depth.

#include "desktop/FontAtlas.h"
#include "desktop/GlProgram.h"
#include "desktop/UiComposer.h"

#include <array>
#include <cstdint>

namespace sweetshop::desktop {

class UiPass {
 public:
  // PerShape draws each run with a program for its shape and fill; One draws every quad with
  // the program that handles them all (the reference the variants are checked against).
  enum class Programs : std::uint8_t { PerShape, One };
  explicit UiPass(Programs programs = Programs::PerShape);
  bool valid() const { return any_.program.valid(); }
  enum class Layers : std::uint8_t { All, World, Screen };
  // Draws the composer's layers of kind `which` into the bound framebuffer.
  void Draw(const UiComposer& composer, FontAtlas& font, Layers which = Layers::All);
  int drawCalls() const { return drawCalls_; }

 private:
  struct Program {
    GlProgram program;
    GLint toClip = -1;
    GLint atlas = -1;
    bool tried = false;
    static Program Build(int kind, int fill);  // 3 for either: any, chosen per vertex
  };
  void UploadAtlas(FontAtlas& font);
  const Program& ProgramFor(int variant);  // -1: the program for any quad

  bool perShape_;
  Program any_;
  std::array<Program, 9> variants_;  // shape kind * 3 + fill class
  GlVertexArray vao_;
  GlBuffer vertices_;
  GlBuffer indices_;
  GlTexture atlas_;
  std::size_t vertexCapacity_ = 0;
  std::size_t indexCapacity_ = 0;
  int drawCalls_ = 0;
};

}  // namespace sweetshop::desktop
