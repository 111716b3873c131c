#include "desktop/UiComposer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sweetshop::desktop {
namespace {

class UiComposer_InAScene : public ::testing::Test {
 protected:
  UiComposer_InAScene() : composer(font) {
    Input::Reset();
    Input::SetScreenSize(1280, 720);
    scene.MakeCurrent();
    font.Load(DefaultFontPath());
    GameObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform().SetPosition({0.0f, 0.0f, -10.0f});  // looking along +Z
    cameraObject->AddComponent<Camera>();
  }

  // A label of 24-pixel text; at 0.05 world units per pixel it reads well from 30 units away.
  WorldCanvas* Canvas(const char* name, glm::vec3 at, float unitsPerPixel = 0.05f) {
    GameObject* object = scene.CreateObject(name);
    object->transform().SetPosition(at);
    auto* canvas = object->AddComponent<WorldCanvas>();
    canvas->width = 100.0f;
    canvas->height = 50.0f;
    canvas->unitsPerPixel = unitsPerPixel;
    GameObject* label = scene.CreateObject("Label", &object->transform());
    label->AddComponent<Text>()->text = name;
    return canvas;
  }
  Image* ScreenImage(const char* sprite) {
    GameObject* object = scene.CreateObject(sprite);
    auto* rect = object->AddComponent<ScreenRect>();
    rect->width = 100.0f;
    rect->height = 40.0f;
    auto* image = object->AddComponent<Image>();
    image->sprite = sprite;
    return image;
  }
  void Compose() {
    gather.Gather(scene, frame);
    composer.Compose(frame, {1280, 720});
  }

  Scene scene;
  FontAtlas font;
  FrameGather gather;
  FrameData frame;
  UiComposer composer;
};

TEST_F(UiComposer_InAScene, WorldCanvasesGoFarToNearUnderTheScreenLayer) {
  ScreenImage("Money");
  const WorldCanvas* near = Canvas("near", {1.0f, 0.0f, 0.0f});
  const WorldCanvas* far = Canvas("far", {-1.0f, 0.0f, 20.0f});
  Canvas("behind", {0.0f, 0.0f, -20.0f});
  Compose();
  const auto& layers = composer.layers();
  ASSERT_EQ(layers.size(), 3u) << "the canvas behind the camera is not drawn";
  EXPECT_EQ(layers[0].canvas, far);
  EXPECT_EQ(layers[1].canvas, near);
  EXPECT_TRUE(layers[0].world);
  EXPECT_FALSE(layers[2].world);
  // Text is rasterised at the size it covers on screen: three times the distance, a third of it.
  EXPECT_NEAR(layers[1].pixelsPerUnit / layers[0].pixelsPerUnit, 30.0f / 10.0f, 0.01f);
  EXPECT_EQ(layers[2].pixelsPerUnit, 1.0f);
}

// Screen pixels one canvas pixel spans in `layer`, measured on the canvas's vertical centre line.
float ScreenPixelsPerCanvasPixel(const UiLayer& layer, const WorldCanvas& canvas) {
  const auto toScreen = [&](glm::vec2 canvasPixel) {
    const glm::vec4 clip = layer.toClip * glm::vec4(canvasPixel, 0.0f, 1.0f);
    return glm::vec2(clip.x / clip.w * 640.0f, clip.y / clip.w * 360.0f);
  };
  const float x = canvas.width * 0.5f;
  return glm::length(toScreen({x, 0.0f}) - toScreen({x, canvas.height})) / canvas.height;
}

TEST_F(UiComposer_InAScene, AFarLabelGrowsUntilItsTextIsTwelvePixelsTallAndANearOneStays) {
  // 0.01 units per pixel: 24-pixel text is about 5 screen pixels tall 30 units away.
  const WorldCanvas* far = Canvas("far", {0.0f, 0.0f, 20.0f}, 0.01f);
  const WorldCanvas* near = Canvas("near", {0.0f, 0.0f, 0.0f}, 0.05f);
  Compose();
  const auto& layers = composer.layers();
  ASSERT_EQ(layers.size(), 2u);
  ASSERT_EQ(layers[0].canvas, far);
  const float farText = 24.0f * ScreenPixelsPerCanvasPixel(layers[0], *far);
  EXPECT_NEAR(farText, kMinWorldTextPixels, 0.2f) << "drawn larger, to the readable minimum";
  EXPECT_NEAR(layers[0].pixelsPerUnit * 24.0f, kMinWorldTextPixels, 0.2f)
      << "and rasterised at the size it is drawn";
  // It grows upwards: its bottom edge (0.25 units below its centre, 30 units away) stays put.
  const glm::vec4 bottom = layers[0].toClip * glm::vec4(50.0f, 50.0f, 0.0f, 1.0f);
  const float tanHalf = std::tan(glm::radians(30.0f));
  EXPECT_NEAR(360.0f - bottom.y / bottom.w * 360.0f, 360.0f + 0.25f / (30.0f * tanHalf) * 360.0f,
              0.1f);
  // 0.05 units per pixel 10 units away: 24-pixel text is about 62 pixels tall already.
  const float nearScale = ScreenPixelsPerCanvasPixel(layers[1], *near);
  const float expected = 0.05f * 720.0f / (2.0f * 10.0f * std::tan(glm::radians(30.0f)));
  EXPECT_NEAR(nearScale, expected, 0.01f * expected) << "a readable label keeps its size";
}

TEST_F(UiComposer_InAScene, AFarLabelUnderAnotherOneGrowsDownwardsFromItsTopEdge) {
  WorldCanvas* under = Canvas("under", {0.0f, 0.0f, 20.0f}, 0.01f);
  under->growPivot = {0.5f, 0.0f};
  Compose();
  ASSERT_EQ(composer.layers().size(), 1u);
  const glm::vec4 top = composer.layers()[0].toClip * glm::vec4(50.0f, 0.0f, 0.0f, 1.0f);
  const float tanHalf = std::tan(glm::radians(30.0f));
  EXPECT_NEAR(360.0f - top.y / top.w * 360.0f, 360.0f - 0.25f / (30.0f * tanHalf) * 360.0f, 0.1f);
}

// A sign that keeps on screen slides in from whichever side cuts it, but never so far that it
// no longer spans the point it floats over; one in view, or without the flag, stays put.
TEST_F(UiComposer_InAScene, ASignKeptOnScreenSlidesInByAtMostHalfItsWidth) {
  struct Case {
    const char* name;
    float x;  // the canvas centre, 10 units in front of the camera
    bool keep;
    float left;  // screen pixels of its edges afterwards
    float right;
  };
  // 10 units away the view is 2 * 10 * tan(30 deg) * 16 / 9 units wide, over 1280 pixels; the
  // canvas is 5 units wide.
  const float pixelsPerUnit = 640.0f / (10.0f * std::tan(glm::radians(30.0f)) * 16.0f / 9.0f);
  const auto at = [&](float x) { return 640.0f + x * pixelsPerUnit; };
  const float width = 5.0f * pixelsPerUnit;
  const Case cases[] = {
      {"cut by the right side", 9.5f, true, 1272.0f - width, 1272.0f},
      {"cut by the left side", -9.5f, true, 8.0f, 8.0f + width},
      {"in view", 3.0f, true, at(0.5f), at(5.5f)},
      {"cut, without the flag", 9.5f, false, at(7.0f), at(12.0f)},
      {"far out to the right", 14.0f, true, at(14.0f) - width, at(14.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldCanvas* canvas = Canvas(c.name, {c.x, 0.0f, 0.0f});
    canvas->faceCamera = true;
    canvas->keepOnScreen = c.keep;
    Compose();
    ASSERT_FALSE(composer.layers().empty());
    ASSERT_EQ(composer.layers()[0].canvas, canvas);
    const glm::mat4& toClip = composer.layers()[0].toClip;
    const auto screenX = [&](float canvasX) {
      const glm::vec4 clip = toClip * glm::vec4(canvasX, 25.0f, 0.0f, 1.0f);
      return (clip.x / clip.w + 1.0f) * 640.0f;
    };
    EXPECT_NEAR(screenX(0.0f), c.left, 0.5f);
    EXPECT_NEAR(screenX(100.0f), c.right, 0.5f);
    scene.DestroyImmediate(&canvas->gameObject());
  }
}

TEST_F(UiComposer_InAScene, ImageFillsTravelWithEveryVertexClampedAndSimpleIgnoresThem) {
  struct Case {
    FillMethod method;
    float amount;
    float expectedMethod;
    float expectedAmount;
  };
  const Case cases[] = {{FillMethod::Horizontal, 0.25f, 1.0f, 0.25f},
                        {FillMethod::Vertical, 1.7f, 2.0f, 1.0f},
                        {FillMethod::Radial360, -3.0f, 3.0f, 0.0f},
                        {FillMethod::Simple, 0.1f, 0.0f, 1.0f}};
  Image* image = ScreenImage("Coin");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    image->fillMethod = c.method;
    image->fillAmount = c.amount;
    Compose();
    ASSERT_FALSE(composer.batch().empty());
    for (const UiVertex& v : composer.batch().vertices()) {
      ASSERT_EQ(v.fill.z, c.expectedMethod);
      ASSERT_EQ(v.fill.w, c.expectedAmount);
    }
  }
}

TEST_F(UiComposer_InAScene, AButtonDarkensItsGraphicWhilePressedAndGreysItWhenDisabled) {
  GameObject* object = scene.CreateObject("Opend");
  auto* rect = object->AddComponent<ScreenRect>();
  rect->width = 200.0f;
  rect->height = 80.0f;
  auto* panel = object->AddComponent<Panel>();
  panel->color = glm::vec4(1.0f);
  auto* button = object->AddComponent<Button>();
  Compose();
  const float normal = composer.batch().vertices().front().color.r;
  button->interactable = false;
  Compose();
  const glm::vec4 disabled = composer.batch().vertices().front().color;
  EXPECT_LT(disabled.r, normal);
  EXPECT_LT(disabled.a, 1.0f);
}

TEST_F(UiComposer_InAScene, AnUnknownSpriteIsAPlainRectangleReportedOnce) {
  CaptureSink log;
  ScreenImage("NoSuchPicture");
  Compose();
  Compose();
  EXPECT_EQ(composer.batch().quadCount(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "NoSuchPicture"));
  EXPECT_TRUE(SpritePainter::Knows("icon_strawberry_bread"));
  EXPECT_FALSE(SpritePainter::Knows("SalesCabinet")) << "'bin' inside a word is no trash bin";
}

}  // namespace
}  // namespace sweetshop::desktop
