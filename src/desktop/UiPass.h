#pragma once
// Draws the interface quads composed by UiComposer, the font atlas as the only texture (its
// changed rows are uploaded first). Each run of quads that one program draws is one indexed
// draw: plain boxes, plain glyphs and filled boxes have programs of their own, the rest share
// one. World layers test depth against the 3D scene without writing it; the screen layer
// ignores depth.

#include "desktop/FontAtlas.h"
#include "desktop/GlProgram.h"
#include "desktop/UiComposer.h"

#include <array>
#include <cstdint>

namespace sweetshop::desktop {

class UiPass {
 public:
  // PerShape draws the common quads with programs of their own; One draws every quad with the
  // program that handles them all (the reference the others are checked against).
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
    bool tried = false;
    static Program Build(int kind, bool fills);  // kind 3: any, chosen per vertex
  };
  void UploadAtlas(FontAtlas& font);
  const Program& ProgramFor(int variant);  // -1: the program for any quad

  bool perShape_;
  Program any_;
  std::array<Program, 3> variants_;  // by VariantOf's index (UiPass.cpp)
  GlVertexArray vao_;
  GlBuffer vertices_;
  GlBuffer indices_;
  GlTexture atlas_;
  std::size_t vertexCapacity_ = 0;
  std::size_t indexCapacity_ = 0;
  int drawCalls_ = 0;
};

}  // namespace sweetshop::desktop
