// Frames rendered offscreen and in a window. They need a display; .ci/run gives them Xvfb
// (xvfb-run -a), where Mesa's software rasteriser draws.

#include "desktop/DesktopApp.h"
#include "desktop/GlContext.h"
#include "desktop/Offscreen.h"
#include "desktop/SdlAudioBackend.h"
#include "engine/animation/MeshRenderer.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "samples/SampleShop.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace sweetshop::desktop {
namespace {

#define SKIP_WITHOUT_DISPLAY()                                                                 \
  do {                                                                                         \
    if (!DisplayAvailable())                                                                   \
      GTEST_SKIP() << "no display (DISPLAY and WAYLAND_DISPLAY unset): run under xvfb-run -a"; \
  } while (false)

std::filesystem::path ShotsDir() {
  if (const char* dir = std::getenv("SWEETSHOP_SHOTS_DIR"); dir != nullptr && dir[0] != '\0')
    return dir;
  return std::filesystem::temp_directory_path() / "sweetshop-shots";
}

// Three shapes on the floor, a camera above them and a dark label on a light panel.
struct SmallScene {
  SmallScene() {
    Input::Reset();
    GameObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetPosition({0.0f, 6.0f, -6.0f});
    cameraObject->transform().LookAt({0.0f, 0.0f, 0.0f});
    cameraObject->AddComponent<Camera>()->backgroundColor = {0.4f, 0.6f, 0.9f, 1.0f};
    Add(PrimitiveType::Box, {-1.5f, 0.5f, 0.0f}, {0.8f, 0.01f, 0.01f, 1.0f});
    Add(PrimitiveType::Sphere, {0.0f, 0.5f, 0.0f}, {0.01f, 0.6f, 0.02f, 1.0f});
    Add(PrimitiveType::Capsule, {1.5f, 1.0f, 0.0f}, {0.8f, 0.6f, 0.01f, 1.0f})->size = {0.8f, 2.0f,
                                                                                        0.8f};

    GameObject* panel = scene.CreateObject("Panel");
    auto* rect = panel->AddComponent<ScreenRect>();
    rect->anchor = {0.5f, 1.0f};  // bottom centre
    rect->pivot = {0.5f, 1.0f};
    rect->anchoredPosition = {0.0f, -10.0f};
    rect->width = 300.0f;
    rect->height = 60.0f;
    panel->AddComponent<Panel>()->color = {1.0f, 1.0f, 1.0f, 1.0f};
    GameObject* label = scene.CreateObject("Label", &panel->transform());
    text = label->AddComponent<Text>();
    text->text = "Lv.12  9999";
    text->fontSize = 40.0f;
    text->color = {0.0f, 0.0f, 0.0f, 1.0f};
  }
  MeshRenderer* Add(PrimitiveType shape, glm::vec3 at, glm::vec4 color) {
    GameObject* object = scene.CreateObject("Shape");
    object->transform().SetPosition(at);
    auto* mesh = object->AddComponent<MeshRenderer>();
    mesh->primitive = shape;
    mesh->color = color;
    return mesh;
  }
  Scene scene;
  Text* text = nullptr;
};

std::size_t DistinctColours(const RgbaImage& image, int x0, int y0, int x1, int y1) {
  std::set<std::uint32_t> colours;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      glm::u8vec4 p = image.At(x, y);
      colours.insert((std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b);
    }
  return colours.size();
}

TEST(Screenshot, ASmallSceneRendersShapesShadowsAndReadableText) {
  SKIP_WITHOUT_DISPLAY();
  SmallScene world;
  const auto file = ShotsDir() / "small_scene.png";
  std::filesystem::remove(file);
  ASSERT_TRUE(RenderScreenshot(world.scene, file, 3, 640, 360));

  int width = 0, height = 0, channels = 0;
  stbi_uc* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(data, nullptr) << "not a readable PNG: " << file;
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(data);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 360);

  // Lit, shadowed and antialiased shapes over a tiled floor: many shades, not a flat fill.
  EXPECT_GT(DistinctColours(image, 0, 0, 640, 300), 500u);
  // The label sits in the panel at the bottom centre: white paper, black ink.
  int dark = 0, light = 0;
  for (int y = 360 - 65; y < 360 - 15; ++y)
    for (int x = 200; x < 440; ++x) {
      glm::u8vec4 p = image.At(x, y);
      int luma = (p.r * 3 + p.g * 6 + p.b) / 10;
      dark += luma < 60;
      light += luma > 200;
    }
  EXPECT_GT(dark, 200) << "no ink: the text did not draw";
  EXPECT_GT(light, 2000) << "no panel behind the text";
  // Each shape shows its own colour somewhere.
  auto anywhere = [&](auto test) {
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 640; ++x)
        if (test(image.At(x, y))) return true;
    return false;
  };
  EXPECT_TRUE(anywhere([](glm::u8vec4 p) { return p.r > 150 && p.g < 90 && p.b < 90; }))
      << "red box";
  EXPECT_TRUE(anywhere([](glm::u8vec4 p) { return p.g > 150 && p.r < 110 && p.b < 120; }))
      << "green sphere";
  EXPECT_TRUE(anywhere([](glm::u8vec4 p) { return p.r > 170 && p.g > 150 && p.b < 90; }))
      << "yellow capsule";
}

// The graphics settings: a half-size 3D pass still shows the whole scene (stretched, with its
// depth) under a full-size interface, and shadows off draws no darker ground under the shapes.
TEST(Screenshot, RenderScaleAndShadowsOffChangeTheSceneButNotTheInterface) {
  SKIP_WITHOUT_DISPLAY();
  SmallScene world;
  auto offscreen = OffscreenRenderer::Create(640, 360, 1);
  ASSERT_NE(offscreen, nullptr);
  world.scene.Tick(1.0f / 60.0f);
  const auto draw = [&](float scale, bool shadows) {
    offscreen->renderer().meshSettings().shadows = shadows;
    offscreen->Render(world.scene, scale);
    return offscreen->Read();
  };
  const RgbaImage full = draw(1.0f, true);
  const RgbaImage half = draw(0.5f, true);
  const RgbaImage unshadowed = draw(1.0f, false);
  // The scaled scene is there (not a cleared or black frame) and close to the full one.
  long long sceneDiff = 0;
  long long sceneSum = 0;
  for (int y = 0; y < 280; ++y)
    for (int x = 0; x < 640; ++x) {
      sceneDiff += std::abs(full.At(x, y).g - half.At(x, y).g);
      sceneSum += full.At(x, y).g;
    }
  EXPECT_LT(sceneDiff, sceneSum / 8) << "the half-size scene does not look like the scene";
  EXPECT_GT(DistinctColours(half, 0, 0, 640, 280), 300u);
  // The label is drawn at full size in both: the same pixels.
  int labelDiff = 0;
  for (int y = 360 - 65; y < 360 - 15; ++y)
    for (int x = 200; x < 440; ++x) labelDiff += full.At(x, y) != half.At(x, y);
  EXPECT_LT(labelDiff, 50) << "the interface must not be scaled with the scene";
  // Shadows lie on the floor beside the shapes: without them that ground is lighter.
  long long darkerWith = 0;
  for (int y = 0; y < 280; ++y)
    for (int x = 0; x < 640; ++x) {
      const int with = full.At(x, y).r + full.At(x, y).g + full.At(x, y).b;
      const int without = unshadowed.At(x, y).r + unshadowed.At(x, y).g + unshadowed.At(x, y).b;
      darkerWith += with < without - 30;
    }
  EXPECT_GT(darkerWith, 500) << "switching shadows off changed nothing";
}

// Both shadow filters (one tap on software GL, four on a GPU) build, and lay the same shadow:
// the ground they darken is the same ground, and both leave the sunlit floor alone.
TEST(Screenshot, BothShadowFiltersDarkenTheSameGround) {
  SKIP_WITHOUT_DISPLAY();
  SmallScene world;
  world.scene.Tick(1.0f / 60.0f);
  const auto draw = [&](int softShadows, bool shadows) {
    RenderSettings settings;
    settings.mesh.softShadows = softShadows;
    auto offscreen = OffscreenRenderer::Create(640, 360, 1, settings);
    EXPECT_NE(offscreen, nullptr);
    if (!offscreen) return RgbaImage{};
    offscreen->renderer().meshSettings().shadows = shadows;
    offscreen->Render(world.scene);
    return offscreen->Read();
  };
  const RgbaImage lit = draw(0, false);
  const RgbaImage oneTap = draw(0, true);
  const RgbaImage fourTaps = draw(1, true);
  ASSERT_FALSE(lit.pixels.empty() || oneTap.pixels.empty() || fourTaps.pixels.empty());
  const auto luma = [](glm::u8vec4 p) { return p.r + p.g + p.b; };
  int darkOne = 0, darkFour = 0, darkBoth = 0;
  for (int y = 0; y < 280; ++y)
    for (int x = 0; x < 640; ++x) {
      const int base = luma(lit.At(x, y));
      const bool one = luma(oneTap.At(x, y)) < base - 30;
      const bool four = luma(fourTaps.At(x, y)) < base - 30;
      darkOne += one;
      darkFour += four;
      darkBoth += one && four;
    }
  EXPECT_GT(darkOne, 500) << "one tap: no shadow";
  EXPECT_GT(darkFour, 500) << "four taps: no shadow";
  EXPECT_GT(darkBoth, std::min(darkOne, darkFour) * 9 / 10) << "the filters disagree where";
}

// The interface is drawn in runs, each with a program made for its shape and fill. Every one
// of them must draw the pixels the general program draws: text, rounded panels and rings,
// triangles, and the three fills, overlapping so that the order of the runs shows too.
TEST(Screenshot, EachInterfaceProgramDrawsWhatTheGeneralOneDraws) {
  SKIP_WITHOUT_DISPLAY();
  SmallScene world;
  struct Icon {
    const char* sprite;
    FillMethod fill;
    float amount;
    glm::vec2 at;
  };
  const Icon icons[] = {
      {"arrowup", FillMethod::Simple, 1.0f, {60.0f, 60.0f}},
      {"joystickbase", FillMethod::Simple, 1.0f, {150.0f, 70.0f}},
      {"", FillMethod::Horizontal, 0.6f, {240.0f, 60.0f}},
      {"circle", FillMethod::Vertical, 0.4f, {330.0f, 60.0f}},
      {"circle", FillMethod::Radial360, 0.7f, {420.0f, 60.0f}},
      {"arrowright", FillMethod::Radial360, 0.45f, {460.0f, 80.0f}},  // over the last one
      {"croissant", FillMethod::Simple, 1.0f, {300.0f, 300.0f}},      // over the label
  };
  for (const Icon& icon : icons) {
    GameObject* object = world.scene.CreateObject("Icon");
    auto* rect = object->AddComponent<ScreenRect>();
    rect->anchor = {0.0f, 0.0f};
    rect->anchoredPosition = icon.at;
    rect->width = 80.0f;
    rect->height = 80.0f;
    auto* image = object->AddComponent<Image>();
    image->sprite = icon.sprite;
    image->color = {0.9f, 0.4f, 0.1f, 0.8f};
    image->fillMethod = icon.fill;
    image->fillAmount = icon.amount;
  }
  world.scene.Tick(1.0f / 60.0f);
  const auto draw = [&](UiPass::Programs programs, int& drawCalls) {
    RenderSettings settings;
    settings.interfacePrograms = programs;
    auto offscreen = OffscreenRenderer::Create(640, 360, 1, settings);
    EXPECT_NE(offscreen, nullptr);
    if (!offscreen) return RgbaImage{};
    offscreen->Render(world.scene);
    drawCalls = offscreen->renderer().stats().drawCalls;
    return offscreen->Read();
  };
  int perShapeCalls = 0;
  int oneCalls = 0;
  const RgbaImage perShape = draw(UiPass::Programs::PerShape, perShapeCalls);
  const RgbaImage one = draw(UiPass::Programs::One, oneCalls);
  ASSERT_FALSE(perShape.pixels.empty() || one.pixels.empty());
  EXPECT_GT(perShapeCalls, oneCalls + 4) << "the interface was not drawn in runs";
  int differ = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      const glm::ivec4 a(perShape.At(x, y));
      const glm::ivec4 b(one.At(x, y));
      const glm::ivec4 d = glm::abs(a - b);
      differ += std::max(std::max(d.r, d.g), d.b) > 1;
    }
  EXPECT_EQ(differ, 0);
}

TEST(Screenshot, TextTheFontLacksAndASceneWithoutCameraStillRender) {
  SKIP_WITHOUT_DISPLAY();
  SmallScene world;
  world.text->text = "玩家进入 \xFF\xFE broken bytes";
  world.scene.DestroyImmediate(world.scene.FindWithTag("MainCamera"));
  auto offscreen = OffscreenRenderer::Create(320, 180);
  ASSERT_NE(offscreen, nullptr);
  world.scene.Tick(1.0f / 60.0f);
  offscreen->Render(world.scene);
  const RgbaImage image = offscreen->Read();
  // No camera: a plain background, and the interface (boxes for the missing glyphs) on it.
  EXPECT_EQ(DistinctColours(image, 0, 0, 320, 100), 1u);
  EXPECT_GT(DistinctColours(image, 0, 110, 320, 180), 4u);
  EXPECT_EQ(offscreen->renderer().stats().instancesDrawn, 0);
}

TEST(Screenshot, SampleShopWritesAColourfulPng) {
  SKIP_WITHOUT_DISPLAY();
  Scene scene;
  Input::Reset();
  const SampleShopCounts counts = BuildSampleShop(scene);
  EXPECT_GT(counts.meshRenderers, 400u);
  const auto file = ShotsDir() / "sample_shop.png";
  std::filesystem::remove(file);
  ASSERT_TRUE(RenderScreenshot(scene, file, 10, 1280, 720));
  EXPECT_GT(std::filesystem::file_size(file), 100000u);
}

TEST(Screenshot, AnUnwritablePathIsReportedNotCrashed) {
  SKIP_WITHOUT_DISPLAY();
  SmallScene world;
  CaptureSink log;
  EXPECT_FALSE(RenderScreenshot(world.scene, "/proc/sweetshop/shot.png", 1, 64, 64));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "desktop: cannot write"));
}

class Counter : public Component {
 public:
  void Update() override { ++updates; }
  void OnApplicationQuit() override { ++quits; }
  int updates = 0;
  int quits = 0;
};

TEST(Window, RunsTicksAndQuitsWithTheAudioDeviceRestoredAfterwards) {
  SKIP_WITHOUT_DISPLAY();
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device without sound hardware
  SmallScene world;
  auto* counter = world.scene.CreateObject("counter")->AddComponent<Counter>();
  WindowOptions options;
  options.width = 480;
  options.height = 270;
  options.maxFrames = 5;
  options.vsync = false;
  bool sawDeviceBackend = false;
  int frames = 0;
  options.perFrame = [&](Scene&) {
    ++frames;
    sawDeviceBackend =
        sawDeviceBackend || dynamic_cast<SdlAudioBackend*>(&Audio::Backend()) != nullptr;
    Audio::Play("money");
  };
  EXPECT_EQ(RunWindowed(world.scene, options), 0);
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(counter->updates, 5);
  EXPECT_EQ(counter->quits, 1);
  EXPECT_TRUE(sawDeviceBackend);
  EXPECT_NE(dynamic_cast<NullAudioBackend*>(&Audio::Backend()), nullptr);
  EXPECT_EQ(Screen::width(), 480);
}

// What the game asks of the window: a quit or a restart ends the run after that frame (the
// scene hears the quit once), and the power saver holds it to 30 frames a second.
TEST(Window, TheGamesRequestsEndTheRunOrSlowItDown) {
  SKIP_WITHOUT_DISPLAY();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  struct Case {
    const char* name;
    WindowRequests asked;
    int afterFrames;  // asked from this frame on
    bool restart;
  };
  WindowRequests quit;
  quit.quit = true;
  WindowRequests restart;
  restart.restart = true;
  for (const Case& c : {Case{"quit", quit, 3, false}, Case{"restart", restart, 4, true}}) {
    SCOPED_TRACE(c.name);
    SmallScene world;
    auto* counter = world.scene.CreateObject("counter")->AddComponent<Counter>();
    WindowOptions options;
    options.width = 320;
    options.height = 180;
    options.vsync = false;
    options.maxFrames = 50;
    int frames = 0;
    options.perFrame = [&](Scene&) { ++frames; };
    options.requests = [&] { return frames >= c.afterFrames ? c.asked : WindowRequests{}; };
    WindowReport report;
    EXPECT_EQ(RunWindowed(world.scene, options, &report), 0);
    EXPECT_EQ(report.frames, static_cast<std::size_t>(c.afterFrames));
    EXPECT_EQ(report.restart, c.restart);
    EXPECT_EQ(counter->quits, 1);
    EXPECT_GT(report.medianMs, 0.0);
  }

  SmallScene world;
  WindowOptions options;
  options.width = 320;
  options.height = 180;
  options.vsync = false;
  options.maxSeconds = 1.0;
  WindowRequests saver;
  saver.powerSaver = true;
  options.requests = [&] { return saver; };
  WindowReport report;
  EXPECT_EQ(RunWindowed(world.scene, options, &report), 0);
  EXPECT_LE(report.frames, 32u) << "the power saver let more than 30 frames a second through";
  // Another test's window may take the focus on a shared display; the power saver then rightly
  // pauses this one.
  if (!report.paused) {
    EXPECT_GE(report.frames, 5u);
  }
}

}  // namespace
}  // namespace sweetshop::desktop
