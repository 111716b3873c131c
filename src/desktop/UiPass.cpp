/*
 * Uploads the composed quads to OpenGL and draws them layer by layer with signed-distance and
 * glyph shaders. Draw first sends changed atlas rows, then refills the vertex and index buffers,
 * then walks the layers and splits each into runs of quads that can share a program. Specialised
 * programs are built on first use and fall back to the general one, which the constructor builds
 * and on which valid() depends. Compose must have run before Draw, because the batch and the
 * layers are read from the composer.
 */
#include "desktop/UiPass.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace sweetshop::desktop {

namespace {

// The attribute locations must match the order of the table in the UiPass constructor. Everything
// but the position passes through unchanged, to be interpolated across the quad.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aShape;
layout(location = 6) in vec4 aFill;
uniform mat4 uToClip;
out vec2 vLocal;
out vec2 vHalf;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vFill;
void main() {
  vLocal = aLocal;
  vHalf = aHalf;
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vFill = aFill;
  gl_Position = uToClip * vec4(aPosition, 0.0, 1.0);
}
)";

// KIND is the shape a program draws (one of UiShapeKind, or 3: any, chosen per vertex); FILLS
// whether it clips by the fills. A software rasteriser runs every branch of a shader for every
// pixel, so a program that draws only plain boxes skips the glyph's texture read, the triangle
// and the radial fill's atan.
constexpr const char* kFragment = R"(
in vec2 vLocal;
in vec2 vHalf;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vFill;
out vec4 oColor;
uniform sampler2D uAtlas;

float RoundBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

float Triangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
  vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
  vec2 q0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
  vec2 q1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
  vec2 q2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
  float s = sign(e0.x * e2.y - e0.y * e2.x);
  vec2 d = min(min(vec2(dot(q0, q0), s * (v0.x * e0.y - v0.y * e0.x)),
                   vec2(dot(q1, q1), s * (v1.x * e1.y - v1.y * e1.x))),
                   vec2(dot(q2, q2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -sqrt(d.x) * sign(d.y);
}

float Glyph() { return texture(uAtlas, vUv).r; }

float Shape(bool triangle) {
  float d;
  if (triangle) {
    float r = vShape.x;
    vec2 h = max(vHalf - r, vec2(0.001));
    d = Triangle(vLocal, vec2(0.0, -h.y), vec2(h.x, h.y), vec2(-h.x, h.y)) - r;
  } else {
    d = RoundBox(vLocal, vHalf, vShape.x);
  }
  if (vShape.y > 0.0) d = abs(d + vShape.y * 0.5) - vShape.y * 0.5;
  float aa = max(length(vec2(dFdx(d), dFdy(d))), 1e-4) + vShape.w;
  return clamp(0.5 - d / aa, 0.0, 1.0);
}

void main() {
  // Fill: the part of the image beyond the amount is cut away.
#if FILLS
  int method = int(vFill.z + 0.5);
  float amount = vFill.w;
  if (method == 1 && vFill.x > amount) discard;
  if (method == 2 && 1.0 - vFill.y > amount) discard;
  if (method == 3) {
    vec2 d = vFill.xy - 0.5;
    float turn = atan(d.x, -d.y) / 6.2831853;
    if (turn < 0.0) turn += 1.0;
    if (turn > amount || amount <= 0.0) discard;
  }
#endif

#if KIND == 3
  int kind = int(vShape.z + 0.5);
  float alpha;
  if (kind == 1) {
    alpha = Glyph();
  } else {
    alpha = Shape(kind == 2);
  }
#elif KIND == 1
  float alpha = Glyph();
#else
  float alpha = Shape(KIND == 2);
#endif
  oColor = vec4(vColor.rgb, vColor.a * alpha);
  if (oColor.a <= 0.002) discard;
}
)";

// What each program of its own draws, by the index VariantOf gives: plain boxes, plain glyphs
// and boxes clipped by a fill (the pads' rings). They cover almost every interface pixel; the
// general one (-1) draws the rest (triangles, clipped glyphs). Each program costs the
// rasteriser a compile when a frame first uses it, so the rare shapes share one.
struct VariantShape {
  // Becomes the KIND define, so its numeric value must agree with the kind tests in kFragment.
  UiShapeKind kind;
  bool fills;
};
// The order is a contract with VariantOf, whose results 0, 1 and 2 index both this table and
// variants_. A new entry needs a matching result there and a larger variants_ array.
constexpr std::array<VariantShape, 3> kVariants = {
    {{UiShapeKind::Box, false}, {UiShapeKind::Glyph, false}, {UiShapeKind::Box, true}}};

// Picks the program for a quad from one of its vertices. One is enough, because UiBatch writes the
// same kind and fill method to all four corners.
int VariantOf(const UiVertex& v) {
  // The method is stored as a float holding a whole number, so 0.5 separates none (0) from the
  // clipping methods (1 to 3).
  const bool filled = v.fill.z > 0.5f;
  // Rounding undoes the float storage of the kind, and the clamp keeps the cast within the enum's
  // values.
  switch (static_cast<UiShapeKind>(std::clamp(std::lround(v.shape.z), 0L, 2L))) {
    case UiShapeKind::Box:
      return filled ? 2 : 0;
    case UiShapeKind::Glyph:
      return filled ? -1 : 1;
    case UiShapeKind::Triangle:
      return -1;
  }
  return -1;
}

// The first vertex of the quad whose indices start at `index`.
std::size_t QuadVertex(std::uint32_t index) {
  // Index 12 starts the third quad: 12 / 6 = 2, and 2 * 4 gives vertex 8. The integer division
  // also maps the indices inside a quad to its first vertex.
  return std::size_t{index / 6} * 4;
}

}  // namespace

// Compiles kFragment for one combination of kind and fills. On failure the result holds an invalid
// program, which callers must test for.
UiPass::Program UiPass::Program::Build(int kind, bool fills) {
  Program out;
  // GLSL wants the version line before anything else, and kFragment has none of its own, so the
  // version goes first, then the defines, then the shader body.
  const std::string defines = std::string(gl::kSourceVersion) + "#define KIND " +
                              std::to_string(kind) + "\n#define FILLS " + (fills ? "1" : "0") +
                              "\n";
  out.program = GlProgram::Build("interface", kVertex, defines + kFragment);
  if (!out.program.valid()) return out;
  out.toClip = out.program.Uniform("uToClip");
  // glUniform1i acts on the program in use, so this has to come before the sampler is set. The
  // setting is stored in the program and need not be repeated when drawing.
  out.program.Use();
  glUniform1i(out.program.Uniform("uAtlas"), 0);  // the atlas is always on unit 0
  return out;
}

// The general program comes first, since any other program may fall back to it. If it fails to
// build, no buffers or textures are made, valid() stays false and Draw returns at once.
UiPass::UiPass(Programs programs) : perShape_(programs == Programs::PerShape) {
  any_ = Program::Build(3, true);
  if (!any_.program.valid()) return;
  vao_ = MakeVertexArray();
  vertices_ = MakeBuffer();
  indices_ = MakeBuffer();
  glBindVertexArray(vao_.get());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
  // The vertex array remembers this binding, which is why Draw binds only the vertex array and the
  // array buffer before filling both.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.get());
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  struct Attribute {
    GLint size;
    std::size_t offset;
  };
  // Entry i feeds shader location i, so the order here is that of the layout declarations in
  // kVertex, with 2 or 4 floats each.
  const Attribute attributes[] = {
      {2, offsetof(UiVertex, position)}, {2, offsetof(UiVertex, local)},
      {2, offsetof(UiVertex, half)},     {2, offsetof(UiVertex, uv)},
      {4, offsetof(UiVertex, color)},    {4, offsetof(UiVertex, shape)},
      {4, offsetof(UiVertex, fill)},
  };
  for (GLuint i = 0; i < 7; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, stride,
                          BufferOffset(attributes[i].offset));
  }
  glBindVertexArray(0);

  atlas_ = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, atlas_.get());
  // One 8-bit red channel is enough for glyph coverage. The null pointer only reserves storage;
  // UploadAtlas fills in rows as they change.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Copies the font's changed rows, from dirtyBegin up to but not including dirtyEnd, into the
// texture. With rows 10 to 14 changed, begin is 10 and end is 15, so five full-width rows are
// sent, starting 10 * kAtlasSize bytes into the pixels.
void UiPass::UploadAtlas(FontAtlas& font) {
  const int begin = font.dirtyBegin();
  const int end = font.dirtyEnd();
  if (begin >= end) return;
  glBindTexture(GL_TEXTURE_2D, atlas_.get());
  // The atlas rows are tightly packed single bytes. The default alignment of 4 would expect
  // padding after a row whose width is not a multiple of four; it is put back afterwards for other
  // uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, begin, FontAtlas::kAtlasSize, end - begin, GL_RED,
                  GL_UNSIGNED_BYTE,
                  font.pixels() + static_cast<std::size_t>(begin) * FontAtlas::kAtlasSize);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  font.ClearDirty();
}

// Returns the program for a VariantOf result, building it on first request. A variant that fails
// to build is replaced by the general program, which draws the same quads, only with more work per
// pixel.
const UiPass::Program& UiPass::ProgramFor(int variant) {
  if (variant < 0) return any_;
  Program& program = variants_[static_cast<std::size_t>(variant)];
  if (!program.tried) {
    const VariantShape& shape = kVariants[static_cast<std::size_t>(variant)];
    program = Program::Build(static_cast<int>(shape.kind), shape.fills);
    // Set after the assignment, which overwrites the whole struct, this flag included. It also
    // marks failed builds, so a broken variant is not compiled again on later frames.
    program.tried = true;
  }
  return program.program.valid() ? program : any_;
}

void UiPass::Draw(const UiComposer& composer, FontAtlas& font, Layers which) {
  // Reset before the early returns, so a call that draws nothing reports zero.
  drawCalls_ = 0;
  if (!valid()) return;
  // Comes before the empty check, so changed rows reach the texture even when there is nothing to
  // draw.
  UploadAtlas(font);
  const UiBatch& batch = composer.batch();
  if (batch.empty() || composer.layers().empty()) return;

  glBindVertexArray(vao_.get());
  glBindBuffer(GL_ARRAY_BUFFER, vertices_.get());
  const std::size_t vertexBytes = batch.vertices().size() * sizeof(UiVertex);
  // Capacity counts vertices and only grows, with half as much again to spare: 1000 vertices
  // reserve room for 1500, so small increases keep the same buffer size.
  if (batch.vertices().size() > vertexCapacity_) vertexCapacity_ = batch.vertices().size() * 3 / 2;
  // Passing null asks for new storage, so the driver need not wait for draws that still read the
  // old contents. The vertices are then copied into its front part.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_ * sizeof(UiVertex)),
               nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes),
                  batch.vertices().data());
  const std::size_t indexBytes = batch.indices().size() * sizeof(std::uint32_t);
  if (batch.indices().size() > indexCapacity_) indexCapacity_ = batch.indices().size() * 3 / 2;
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(indexCapacity_ * sizeof(std::uint32_t)), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes),
                  batch.indices().data());

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_.get());
  glEnable(GL_BLEND);
  // Colour uses ordinary straight-alpha blending. Alpha has its own factors so that coverage
  // builds up in the target: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where the colour factors
  // would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // The layer matrices flip y, and with it the winding of the triangles, so culling could drop
  // whole quads.
  glDisable(GL_CULL_FACE);
  // Widgets overlap by drawing order. Writing depth would let a quad's transparent margin hide
  // what is drawn behind it later.
  glDepthMask(GL_FALSE);
  const std::vector<UiVertex>& vertices = batch.vertices();
  for (const UiLayer& layer : composer.layers()) {
    if ((which == Layers::World && !layer.world) || (which == Layers::Screen && layer.world))
      continue;
    if (layer.world) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    // Quads are six indices over four vertices, in the order they were added: a run of quads
    // that need the same variant is one draw, and the order of drawing stays the order added.
    const std::uint32_t end = layer.firstIndex + layer.indexCount;
    // Splitting into runs needs whole quads whose vertices exist. For firstIndex 12 and indexCount
    // 18, end is 30 and QuadVertex(30) is 20, so at least 20 vertices are required. A layer that
    // fails the test is drawn whole by the general program.
    const bool quads = layer.firstIndex % 6 == 0 && layer.indexCount % 6 == 0 &&
                       QuadVertex(end) <= vertices.size();
    std::uint32_t first = layer.firstIndex;
    while (first < end) {
      int variant = -1;
      std::uint32_t last = end;
      if (perShape_ && quads) {
        // The run grows until a quad needs another variant: box, box, glyph, box makes three
        // draws. Gathering all the boxes into one draw would change which quad lies on top.
        variant = VariantOf(vertices[QuadVertex(first)]);
        last = first + 6;
        while (last < end && VariantOf(vertices[QuadVertex(last)]) == variant) last += 6;
      }
      const Program& program = ProgramFor(variant);
      program.program.Use();
      // Uniforms belong to a program, so the matrix is set again for each run, after Use has
      // selected the program.
      glUniformMatrix4fv(program.toClip, 1, GL_FALSE, glm::value_ptr(layer.toClip));
      // With an index buffer bound, the last argument is a byte offset into it, hence the
      // multiplication by the index size.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(last - first), GL_UNSIGNED_INT,
                     BufferOffset(static_cast<std::size_t>(first) * sizeof(std::uint32_t)));
      ++drawCalls_;
      first = last;
    }
  }
  // Clearing the depth buffer obeys this mask, so leaving it off would keep a later depth clear
  // from working.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace sweetshop::desktop
