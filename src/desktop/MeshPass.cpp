/*
 * Draws a frame of instanced shapes under one directional light, with a shadow map and an optional
 * floor. The constructor builds programs, geometry and the shadow target; if a step fails, drawing
 * stops after clearing the background. Per frame, the light's box is fitted to the camera, the
 * meshes are sorted into ranges of one shared instance array, the array is uploaded, and the
 * shadow depth, opaque shapes, floor and see-through shapes are drawn from it. The fit must come
 * before the lists, which cull casters with the matrix and texel size it stores. Attribute
 * locations tie shaders, vertex layout and instance layout together.
 */
#include "desktop/MeshPass.h"

#include "desktop/GlContext.h"

#include "engine/core/Log.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace sweetshop::desktop {

namespace {

// The lit programs light each vertex and leave each pixel only its shadow: a software
// rasteriser spends most of a frame in the pixel shader, and the shapes are low-poly solids lit
// by one directional sun, so per-vertex light looks the same (a box face has one normal). The
// vertex hands over the colour fully shaded and fully sunlit, both display-encoded; the pixel
// blends them by its shadow. FLOOR selects the floor's variant (a flat tiled surface facing up,
// no rim light), so neither pays for the other's work.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
uniform mat4 uViewProjection;
uniform mat4 uLightMatrix;
uniform float uNormalOffset;
uniform vec3 uToLight;
uniform vec3 uSun;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uRim;
uniform vec3 uCamera;
uniform int uTwoSided;
out vec3 vWorld;
out vec3 vShaded;
out vec3 vSunlit;
out float vAlpha;
out vec3 vShadow;

vec3 Encode(vec3 c) { return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)); }

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  vec3 toCamera = uCamera - world.xyz;
  // An open shape is flat, so the side the camera sees is the same at every vertex.
  if (uTwoSided != 0 && dot(n, toCamera) < 0.0) n = -n;
  vWorld = world.xyz;
  vAlpha = iColor.a;
  vShadow = (uLightMatrix * vec4(world.xyz + n * uNormalOffset, 1.0)).xyz;
#ifdef FLOOR
  vShaded = Encode(iColor.rgb * uSky);
  vSunlit = Encode(iColor.rgb * (uSky + uSun * max(uToLight.y, 0.0)));
#else
  float facing = max(dot(n, uToLight), 0.0);
  float grazing = 1.0 - clamp(dot(n, normalize(toCamera)), 0.0, 1.0);
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 rim = uRim * (grazing * grazing * grazing);
  vShaded = Encode(iColor.rgb * ambient + rim);
  vSunlit = Encode(iColor.rgb * (ambient + uSun * facing) + rim);
#endif
  gl_Position = uViewProjection * world;
}
)";

// Has no version line, because the constructor puts the version and the defines in front. vShadow
// arrives in 0..1 map space, and step(1.0, s.z) makes points at or past the light's far plane
// count as lit. For the grout, `edge` reaches 0.5 at a tile's border and the line is centred on
// 0.485, so it covers about 0.015 of a tile on either side. fwidth widens that ramp as tiles
// shrink on screen, which keeps distant lines from flickering.
constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vShaded;
in vec3 vSunlit;
in float vAlpha;
in vec3 vShadow;
out vec4 oColor;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform float uFloorTile;

// A software rasteriser runs both sides of a branch, so shadows come and go with the program,
// not with a uniform.
#if defined(SOFT_SHADOWS)
// Four bilinear compares around the point: a 4x4-texel soft edge for the price of four taps.
float Shadow(vec3 s) {
  float t = uShadowTexel;
  float sum = texture(uShadowMap, vec3(s.xy + vec2(-t, -t), s.z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(t, -t), s.z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(-t, t), s.z));
  sum += texture(uShadowMap, vec3(s.xy + vec2(t, t), s.z));
  return max(sum * 0.25, step(1.0, s.z));
}
#elif defined(SHADOWS)
// One bilinear compare: a one-texel soft edge for a quarter of the price.
float Shadow(vec3 s) { return max(texture(uShadowMap, s), step(1.0, s.z)); }
#else
float Shadow(vec3 s) { return 1.0; }
#endif

void main() {
  vec3 color = mix(vShaded, vSunlit, Shadow(vShadow));
#ifdef FLOOR
  // Square tiles in world space with soft grout lines, every other tile a shade darker. The
  // shades are display-encoded already (0.9 and 0.7 before encoding), so they multiply the
  // encoded colour.
  vec2 t = vWorld.xz / uFloorTile;
  vec2 edge = abs(fract(t) - 0.5);
  vec2 width = fwidth(t);
  float grout = max(smoothstep(0.485 - width.x, 0.485 + width.x, edge.x),
                    smoothstep(0.485 - width.y, 0.485 + width.y, edge.y));
  vec2 cell = floor(t);
  color *= mix(1.0, 0.9532, mod(cell.x + cell.y, 2.0)) * mix(1.0, 0.8503, grout);
#endif
  oColor = vec4(color, vAlpha);
}
)";

// Draws from the same vertex arrays as the lit shaders, so its locations must stay equal to
// theirs. Location 1 is left out because depth needs no normal.
constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
uniform mat4 uViewProjection;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  gl_Position = uViewProjection * (model * vec4(aPosition, 1.0));
}
)";

// Depth is written without any shader output, so the body stays empty.
constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Highest tops of casters the shadow box must hold above the floor, world units.
constexpr float kCasterTop = 6.0f;
constexpr float kFloorSize = 400.0f;

// The six planes of a view volume, with normals pointing inward. A clip-space point is inside when
// -w <= x <= w, and likewise for y and z, so adding or subtracting a matrix row and the w row
// gives a plane. The transpose makes those rows reachable as columns.
struct Frustum {
  std::array<glm::vec4, 6> planes{};
  explicit Frustum(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // Scaling by the normal's length turns the dot product in Sees into a distance in world units,
    // which can then be compared with a radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  }
  // Rejects a sphere only when it lies wholly behind one plane: at distance -2 a radius of 3 is
  // kept, a radius of 1 is not. A sphere outside near a corner may still pass, which costs a draw
  // but never loses a visible mesh.
  bool Sees(const glm::vec3& c, float r) const {
    for (const glm::vec4& p : planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// Matches Encode in the lit vertex shader, so the cleared background is display-encoded like the
// shapes drawn over it. A linear 0.5 becomes about 0.73.
glm::vec3 Encode(glm::vec3 c) {
  return glm::pow(glm::clamp(c, 0.0f, 1.0f), glm::vec3(1.0f / 2.2f));
}

}  // namespace

// Needs a linked program. A uniform that a variant doesn't use, such as uFloorTile outside the
// floor, gets location -1, and GL silently ignores writes to it. That lets UseLit set the same
// list for each variant.
void MeshPass::LitProgram::Locate() {
  viewProjection = program.Uniform("uViewProjection");
  lightMatrix = program.Uniform("uLightMatrix");
  normalOffset = program.Uniform("uNormalOffset");
  shadowMap = program.Uniform("uShadowMap");
  toLight = program.Uniform("uToLight");
  sun = program.Uniform("uSun");
  sky = program.Uniform("uSky");
  ground = program.Uniform("uGround");
  rim = program.Uniform("uRim");
  camera = program.Uniform("uCamera");
  shadowTexel = program.Uniform("uShadowTexel");
  floorTile = program.Uniform("uFloorTile");
  twoSided = program.Uniform("uTwoSided");
}

// Values shared by the shape and floor programs within one frame. lightMatrix already includes the
// bias to 0..1, unlike lightViewProjection_.
struct MeshPass::LitFrame {
  glm::mat4 viewProjection;
  glm::mat4 lightMatrix;
  glm::vec3 camera;
};

// Makes the program current first, because the glUniform calls write to whichever program is in
// use.
void MeshPass::UseLit(const LitProgram& lit, const LitFrame& frame) const {
  const LightSettings& light = settings_.light;
  lit.program.Use();
  glUniformMatrix4fv(lit.viewProjection, 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
  glUniformMatrix4fv(lit.lightMatrix, 1, GL_FALSE, glm::value_ptr(frame.lightMatrix));
  // The shadow lookup is moved 1.5 shadow texels along the normal, so a surface doesn't shade
  // itself. With a 40-unit box and a 2048 map a texel is about 0.0195 units and the offset about
  // 0.029.
  glUniform1f(lit.normalOffset, shadowTexelWorld_ * 1.5f);
  // Texture unit 0, where Draw binds the shadow map.
  glUniform1i(lit.shadowMap, 0);
  glUniform1f(lit.shadowTexel, 1.0f / static_cast<float>(settings_.shadowMapSize));
  glUniform3fv(lit.toLight, 1, glm::value_ptr(light.toLight));
  glUniform3fv(lit.sun, 1, glm::value_ptr(light.sun));
  glUniform3fv(lit.sky, 1, glm::value_ptr(light.sky));
  glUniform3fv(lit.ground, 1, glm::value_ptr(light.ground));
  glUniform3fv(lit.rim, 1, glm::value_ptr(light.rim));
  glUniform3fv(lit.camera, 1, glm::value_ptr(frame.camera));
  // The shader divides by this size, so the lower bound keeps a zero or negative setting from
  // breaking the tiles.
  glUniform1f(lit.floorTile, std::max(settings_.floorTile, 0.05f));
  // Starts as one-sided. Draw changes it per shape afterwards, so a repeated UseLit resets that
  // choice.
  glUniform1i(lit.twoSided, 0);
}

// Every early return skips the last line, which sets valid_, and Draw then only clears the target.
MeshPass::MeshPass(const MeshPassSettings& settings) : settings_(settings) {
  const bool software = CurrentContextIsSoftware();
  // A negative setting means choose here: one shadow tap on a software rasteriser, four otherwise.
  if (settings_.softShadows < 0) settings_.softShadows = software ? 0 : 1;
  const std::string shadowed =
      settings_.softShadows > 0 ? "#define SOFT_SHADOWS 1\n" : "#define SHADOWS 1\n";
  // Index 0 holds the programs without shadows and index 1 those with them. Draw picks by whether
  // the frame has casters to render.
  for (const bool shadows : {false, true}) {
    // GLSL wants #version ahead of everything but comments and blank space, so the defines go
    // after it.
    const std::string version = std::string("#version 330 core\n") + (shadows ? shadowed : "");
    const std::string floor = version + "#define FLOOR 1\n";
    LitProgram& shapes = shapesPrograms_[shadows ? 1 : 0];
    LitProgram& floorLit = floorPrograms_[shadows ? 1 : 0];
    shapes.program = GlProgram::Build("mesh", version + kLitVertex, version + kLitFragment);
    floorLit.program = GlProgram::Build("floor", floor + kLitVertex, floor + kLitFragment);
    if (!shapes.program.valid() || !floorLit.program.valid()) return;
    shapes.Locate();
    floorLit.Locate();
  }
  depth_ = GlProgram::Build("shadow", kDepthVertex, kDepthFragment);
  if (!depth_.valid()) return;
  depthViewProjection_ = depth_.Uniform("uViewProjection");

  instanceBuffer_ = MakeBuffer();
  for (std::size_t i = 0; i < kMeshShapeCount; ++i) {
    const auto shape = static_cast<MeshShape>(i);
    const MeshData full = BuildMesh(shape, MeshDetail::Full);
    Upload(shapes_[i].full, full);
    Upload(shapes_[i].coarse, BuildMesh(shape, MeshDetail::Coarse));
    shapes_[i].closed = full.closed;
  }
  glBindVertexArray(0);

  // Zero or less asks for the default size. The result is held to 256..8192, so a setting of 100
  // becomes 256, and is written back because the texel size and the shadow viewport are computed
  // from the setting.
  const int wanted =
      settings_.shadowMapSize > 0 ? settings_.shadowMapSize : (software ? 1024 : 2048);
  const int size = std::clamp(wanted, 256, 8192);
  settings_.shadowMapSize = size;
  shadowMap_ = MakeTexture();
  glBindTexture(GL_TEXTURE_2D, shadowMap_.get());
  // 16 bits hold the light's depth range (under 70 m) to about a millimetre, and a software
  // rasteriser writes and filters them faster than 24.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
#ifdef GL_TEXTURE_BORDER_COLOR
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // outside the map: lit
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
#else
  // WebGL 2 has no border colour; the map's edge texels stand for what lies outside it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#endif
  // Sampling now returns the result of a comparison instead of a depth: 1 where the point is no
  // farther from the light than the stored caster. With linear filtering the neighbouring results
  // are blended, which gives the soft edge the fragment shader relies on.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  shadowFramebuffer_ = MakeFramebuffer();
  GLint previous = 0;
  // Remembered so that the caller's framebuffer is bound again afterwards, whether or not the new
  // one is complete.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_.get());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_.get(), 0);
  const GLenum noColour = GL_NONE;  // glDrawBuffers: OpenGL ES has no glDrawBuffer
  // There is no colour attachment, so drawing and reading colour are both switched off. Desktop GL
  // may otherwise report the framebuffer as incomplete.
  glDrawBuffers(1, &noColour);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (!complete) {
    Log::Error("desktop: shadow map framebuffer incomplete");
    return;
  }
  valid_ = true;
}

// Fills one vertex array with a mesh's static data and prepares the per-instance attributes. The
// instance pointers are not set here, so BindInstances has to run before the geometry is drawn.
void MeshPass::Upload(Geometry& geometry, const MeshData& mesh) {
  geometry.vao = MakeVertexArray();
  geometry.vertices = MakeBuffer();
  geometry.indices = MakeBuffer();
  geometry.indexCount = static_cast<GLsizei>(mesh.indices.size());
  glBindVertexArray(geometry.vao.get());
  glBindBuffer(GL_ARRAY_BUFFER, geometry.vertices.get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        BufferOffset(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        BufferOffset(offsetof(MeshVertex, normal)));
  // The vertex array records the index buffer binding, so this must happen while it is bound.
  // DrawShape then needs only the vertex array. The 16-bit index size must agree with
  // GL_UNSIGNED_SHORT there.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry.indices.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint16_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  // Locations 2 to 9 hold the model matrix columns, normal columns and colour. A divisor of 1
  // moves them on once per instance instead of once per vertex.
  for (GLuint location = 2; location <= 9; ++location) {
    glEnableVertexAttribArray(location);
    glVertexAttribDivisor(location, 1);
  }
  glBindVertexArray(0);
}

// Returns the light's view-projection for the part of the scene the camera can see. Four rays
// through the corners of the view are cut at the floor and at the caster height, and a square box
// is put around the eight points. Also stores shadowTexelWorld_, which BuildLists and UseLit read
// later.
glm::mat4 MeshPass::FitShadow(const CameraView& camera, float aspect) {
  (void)aspect;
  const glm::mat4 inverse = glm::inverse(camera.projection * camera.view);
  std::array<glm::vec3, 8> points{};
  std::size_t count = 0;
  for (float y : {-1.0f, 1.0f}) {
    for (float x : {-1.0f, 1.0f}) {
      // The corners are taken on the near and far planes in clip space, and dividing by w undoes
      // the perspective.
      glm::vec4 nearPoint = inverse * glm::vec4(x, y, -1.0f, 1.0f);
      glm::vec4 farPoint = inverse * glm::vec4(x, y, 1.0f, 1.0f);
      glm::vec3 origin = glm::vec3(nearPoint) / nearPoint.w;
      glm::vec3 direction = glm::normalize(glm::vec3(farPoint) / farPoint.w - origin);
      for (float height : {0.0f, kCasterTop}) {
        float t = settings_.shadowDistance;
        // A ray that points down stops where it meets the given height, within 0..shadowDistance.
        // From y = 10 with direction.y = -0.5 it reaches height 6 at t = 8 and the floor at t =
        // 20. From y = 3 the caster height gives -6, which becomes 0. Level or rising rays run the
        // full distance, which also avoids dividing by almost zero.
        if (direction.y < -1e-4f) t = std::clamp((height - origin.y) / direction.y, 0.0f, t);
        points[count++] = origin + direction * t;
      }
    }
  }
  glm::vec3 focus(0.0f);
  for (const glm::vec3& p : points) focus += p;
  focus /= static_cast<float>(points.size());

  const glm::vec3 toLight = settings_.light.toLight;
  // lookAt breaks down when the up vector is parallel to the view direction, so a light almost
  // straight overhead uses Z instead.
  const glm::vec3 up = std::abs(toLight.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 view = glm::lookAt(focus + toLight * 50.0f, focus, up);
  glm::vec3 lo(1e30f);
  glm::vec3 hi(-1e30f);
  for (const glm::vec3& p : points) {
    glm::vec3 v = glm::vec3(view * glm::vec4(p, 1.0f));
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  // Whole-unit extents and texel-aligned corners: a camera gliding over the floor moves the
  // box by whole texels, so shadow edges do not crawl.
  const float margin = 1.0f;
  // One side length serves both axes, so texels stay square. Points spanning 30.4 by 22 give 32.4
  // with the margins and 33 after rounding up.
  float extent = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) + 2.0f * margin);
  const float texel = extent / static_cast<float>(settings_.shadowMapSize);
  glm::vec2 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
  centre = glm::floor(centre / texel) * texel;
  shadowTexelWorld_ = texel;
  const float half = extent * 0.5f;
  // The light looks down -Z, so hi.z is the point nearest to it and distances are negated. The
  // near plane moves 40 units towards the light to take in casters in front of the visible area,
  // and the far plane 5 units away. A z range of -60..-45 gives near 5 and far 65.
  const glm::mat4 projection = glm::ortho(centre.x - half, centre.x + half, centre.y - half,
                                          centre.y + half, -hi.z - 40.0f, -lo.z + 5.0f);
  return projection * view;
}

// Fills instances_ with consecutive runs and records each as a first index and a count. A mesh can
// appear twice, once for the camera and once as a caster, because the two are culled against
// different volumes: something off screen may still throw a shadow into view. lightViewProjection_
// and shadowTexelWorld_ must already belong to this frame.
void MeshPass::BuildLists(const FrameData& frame, glm::ivec2 size) {
  instances_.clear();
  opaque_ = {};
  opaqueCoarse_ = {};
  transparent_ = {};
  casters_ = {};
  floor_ = {};
  const CameraView& camera = frame.camera;
  const Frustum frustum(camera.projection * camera.view);

  // Pixels of a unit length at view depth 1; divided by the depth it gives the on-screen size.
  const float pixelsAtUnitDepth =
      static_cast<float>(size.y) / (2.0f * std::tan(glm::radians(camera.fieldOfView) * 0.5f));
  auto small = [&](const GatheredMesh& mesh) {
    // The lower bound keeps the division valid for a centre beside or behind the camera, which
    // then counts as very large and gets full detail.
    const float depth = std::max(glm::dot(mesh.center - camera.position, camera.forward), 1e-3f);
    // With 1080 rows and a fieldOfView of 60 degrees, a unit length covers about 935 pixels at
    // depth 1, so a radius of 0.5 at depth 20 measures about 23 pixels.
    return mesh.radius * pixelsAtUnitDepth / depth < settings_.coarseBelowPixels;
  };
  for (std::size_t s = 0; s < kMeshShapeCount; ++s) {
    const auto& meshes = frame.meshes[s];
    // Boxes and planes stay in the full-detail list at any size. Their coarse range is left empty,
    // and DrawShape skips it.
    const bool hasCoarse = s != static_cast<std::size_t>(MeshShape::Box) &&
                           s != static_cast<std::size_t>(MeshShape::Plane);
    opaque_[s].first = instances_.size();
    // Reused scratch space. It holds pointers into frame.meshes, so its contents mean nothing
    // after this call.
    sorting_.clear();
    for (const GatheredMesh& mesh : meshes)
      if (!mesh.transparent && frustum.Sees(mesh.center, mesh.radius) &&
          !(hasCoarse && small(mesh)))
        sorting_.push_back(&mesh);
    // Near to far by the far side of the bounds, so what stands on the floor comes before the
    // floor: a pixel hidden by what was drawn fails the depth test before it is shaded.
    const auto farSide = [&](const GatheredMesh* mesh) {
      return glm::dot(mesh->center - camera.position, camera.forward) + mesh->radius;
    };
    std::sort(sorting_.begin(), sorting_.end(), [&](const GatheredMesh* a, const GatheredMesh* b) {
      return farSide(a) < farSide(b);
    });
    for (const GatheredMesh* mesh : sorting_) instances_.push_back(mesh->instance);
    opaque_[s].count = instances_.size() - opaque_[s].first;
    opaqueCoarse_[s].first = instances_.size();
    if (hasCoarse) {
      // Uses the exact opposite of the size test above, so a visible opaque mesh lands in one of
      // the two lists and not in both. These are too small to be worth sorting.
      for (const GatheredMesh& mesh : meshes)
        if (!mesh.transparent && frustum.Sees(mesh.center, mesh.radius) && small(mesh))
          instances_.push_back(mesh.instance);
    }
    opaqueCoarse_[s].count = instances_.size() - opaqueCoarse_[s].first;

    sorting_.clear();
    for (const GatheredMesh& mesh : meshes)
      if (mesh.transparent && frustum.Sees(mesh.center, mesh.radius)) sorting_.push_back(&mesh);
    const glm::vec3 eye = camera.position;
    // Blending needs the farther mesh drawn first. Squared distances give the same order without a
    // square root.
    std::sort(sorting_.begin(), sorting_.end(), [&](const GatheredMesh* a, const GatheredMesh* b) {
      return glm::dot(a->center - eye, a->center - eye) >
             glm::dot(b->center - eye, b->center - eye);
    });
    transparent_[s].first = instances_.size();
    for (const GatheredMesh* mesh : sorting_) instances_.push_back(mesh->instance);
    transparent_[s].count = instances_.size() - transparent_[s].first;
  }

  // Casters inside the light's box (with their radius), in light clip space.
  for (std::size_t s = 0; s < kMeshShapeCount; ++s) {
    casters_[s].first = instances_.size();
    for (const GatheredMesh& mesh : frame.meshes[s]) {
      if (!mesh.castsShadow) continue;
      glm::vec4 clip = lightViewProjection_ * glm::vec4(mesh.center, 1.0f);
      // The radius in clip units: the box is shadowTexelWorld_ times the map size wide and spans 2
      // clip units, so in a 40-unit box a radius of 1 becomes 0.05.
      float r =
          mesh.radius * 2.0f / (shadowTexelWorld_ * static_cast<float>(settings_.shadowMapSize));
      // Only the sideways axes are tested. A caster beyond the near or far plane stays in the list
      // and is left to GL's clipping.
      if (std::abs(clip.x) > 1.0f + r || std::abs(clip.y) > 1.0f + r) continue;
      instances_.push_back(mesh.instance);
    }
    casters_[s].count = instances_.size() - casters_[s].first;
    stats_.shadowCasters += static_cast<int>(casters_[s].count);
  }

  if (settings_.drawFloor) {
    // Under the point the camera looks at; the tiles are laid out in world space.
    glm::vec3 centre = camera.position;
    if (camera.forward.y < -1e-3f)
      centre += camera.forward * (-camera.position.y / camera.forward.y);
    MeshInstance floor{};
    floor.model = glm::scale(
        glm::translate(glm::mat4(1.0f), glm::vec3(centre.x, settings_.floorHeight, centre.z)),
        glm::vec3(kFloorSize, 1.0f, kFloorSize));
    // Normals take the inverse of the model's scale, so these columns must change along with the
    // scale above. The plane's upward normal comes out unchanged.
    floor.normal0 = glm::vec3(1.0f / kFloorSize, 0.0f, 0.0f);
    floor.normal1 = glm::vec3(0.0f, 1.0f, 0.0f);
    floor.normal2 = glm::vec3(0.0f, 0.0f, 1.0f / kFloorSize);
    floor.color = settings_.floorColor;
    floor_.first = instances_.size();
    floor_.count = 1;
    instances_.push_back(floor);
  }
}

// Runs once per frame, after BuildLists and before the first draw, since every range indexes into
// this one buffer.
void MeshPass::UploadInstances() {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
  const std::size_t bytes = instances_.size() * sizeof(MeshInstance);
  if (instances_.size() > instanceCapacity_) {
    // Counted in instances, not bytes. Growing by half avoids a new size for each small increase:
    // 2000 instances reserve 3000, and 100 reserve the minimum of 1024.
    instanceCapacity_ = std::max<std::size_t>(instances_.size() * 3 / 2, 1024);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(MeshInstance)),
                 nullptr, GL_STREAM_DRAW);
  } else {
    // Orphan last frame's storage instead of waiting for the GPU to finish with it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(MeshInstance)),
                 nullptr, GL_STREAM_DRAW);
  }
  if (bytes > 0)
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
}

// Points the bound vertex array's instance attributes at the instance with index `first`. The draw
// call takes no starting instance, so the offset has to go into the pointers, and they are set
// again for each range.
void MeshPass::BindInstances(std::size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_.get());
  const std::size_t base = first * sizeof(MeshInstance);
  auto at = [&](std::size_t offset) { return BufferOffset(base + offset); };
  const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
  // A matrix attribute takes one location per column, here 2 to 5.
  for (GLuint column = 0; column < 4; ++column)
    glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(MeshInstance, model) + column * sizeof(glm::vec4)));
  glVertexAttribPointer(6, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, normal0)));
  glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, normal1)));
  glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, normal2)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshInstance, color)));
}

// Draws one range with the full or coarse geometry. The vertex array must be bound before
// BindInstances, because it is what stores the pointers. An empty range returns before touching GL
// state or the counters.
void MeshPass::DrawShape(std::size_t shape, Range range, bool coarse) {
  if (range.count == 0) return;
  const Geometry& gpu = coarse ? shapes_[shape].coarse : shapes_[shape].full;
  glBindVertexArray(gpu.vao.get());
  BindInstances(range.first);
  glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_SHORT, nullptr,
                          static_cast<GLsizei>(range.count));
  ++stats_.drawCalls;
  stats_.instancesDrawn += static_cast<int>(range.count);
}

void MeshPass::Draw(const FrameData& frame, glm::ivec2 size) {
  stats_ = {};
  GLint target = 0;
  // Whatever framebuffer the caller has bound is the target, and the shadow pass has to return to
  // it.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  const glm::vec3 background = Encode(glm::vec3(frame.camera.background));
  glViewport(0, 0, size.x, size.y);
  // glClear respects the depth mask, so with depth writes off the old depth would survive the
  // clear.
  glDepthMask(GL_TRUE);
  glClearColor(background.r, background.g, background.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (!valid_ || !frame.camera.valid) return;

  const float aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1));
  lightViewProjection_ = FitShadow(frame.camera, aspect);
  BuildLists(frame, size);
  UploadInstances();

  // Shadow map.
  bool anyCaster = false;
  // With shadows off or no casters, the shadow pass is skipped and the programs without a shadow
  // lookup are used, so a stale map is not sampled.
  for (const Range& r : casters_) anyCaster = anyCaster || (settings_.shadows && r.count > 0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  if (anyCaster) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_.get());
    glViewport(0, 0, settings_.shadowMapSize, settings_.shadowMapSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Culling is off so that open shapes cast a shadow whichever side faces the light.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, more on steep slopes. Together with
    // the normal offset in UseLit this keeps lit surfaces from shadowing themselves.
    glPolygonOffset(1.5f, 3.0f);
    depth_.Use();
    glUniformMatrix4fv(depthViewProjection_, 1, GL_FALSE, glm::value_ptr(lightViewProjection_));
    // Casters use the coarse geometry at any distance; the constructor uploads one for every
    // shape, boxes and planes included.
    for (std::size_t s = 0; s < kMeshShapeCount; ++s) DrawShape(s, casters_[s], true);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, size.x, size.y);
  }

  // Lit shapes. The camera's view mirrors Z, so outward faces arrive clockwise.
  const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                         glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
  // The bias halves clip coordinates and then adds 0.5, so -1 becomes 0 and 1 becomes 1, the range
  // in which the shadow map is sampled.
  const LitFrame lit{frame.camera.projection * frame.camera.view, bias * lightViewProjection_,
                     frame.camera.position};
  const LitProgram& shapes = shapesPrograms_[anyCaster ? 1 : 0];
  const LitProgram& floorLit = floorPrograms_[anyCaster ? 1 : 0];
  UseLit(shapes, lit);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap_.get());
  glFrontFace(GL_CW);

  // Boxes last: they hold the floor and the walls, the largest surfaces, and most of them hide
  // behind what is drawn before (the planks lie on the floor).
  constexpr std::array<MeshShape, kMeshShapeCount> kOrder = {
      MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Cone, MeshShape::Plane, MeshShape::Box};
  // Closed shapes hide their back faces; open ones show both sides, lit from the camera's.
  const auto faces = [&](std::size_t s) {
    if (shapes_[s].closed) {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
    } else {
      glDisable(GL_CULL_FACE);
    }
    // Writes to the program in use, so `shapes` must be current whenever this runs.
    glUniform1i(shapes.twoSided, shapes_[s].closed ? 0 : 1);
  };
  for (const MeshShape shape : kOrder) {
    const auto s = static_cast<std::size_t>(shape);
    faces(s);
    DrawShape(s, opaque_[s]);
    DrawShape(s, opaqueCoarse_[s], true);
  }
  // The floor after the shapes: most of it hides behind them and fails the depth test early.
  if (floor_.count > 0) {
    // The floor's own program leaves uTwoSided at 0, and without culling the plane is drawn
    // whatever its winding.
    glDisable(GL_CULL_FACE);
    UseLit(floorLit, lit);
    DrawShape(static_cast<std::size_t>(MeshShape::Plane), floor_);
    // Back to the shapes program, because the see-through loop sets its uniforms through `faces`.
    UseLit(shapes, lit);
  }
  // See-through shapes, far to near within each shape, without writing depth.
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 drawn over 1 gives 0.5 +
  // 1 * 0.5 = 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (std::size_t s = 0; s < kMeshShapeCount; ++s) {
    faces(s);
    DrawShape(s, transparent_[s]);
  }
  // Returns depth writes, blending, culling and winding to GL's defaults for whatever draws next.
  // Depth testing stays on.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
}

}  // namespace sweetshop::desktop
