#pragma once
// Turns the frame's widget draw list into interface quads (UiBatch.h), in layers: first the
// world canvases, far to near, each drawn over the 3D scene with depth test so walls still
// hide labels behind them; then the screen layer on top of everything. Within a layer the
// widgets keep hierarchy order (later on top).
//
// What each widget looks like: a Panel is a rounded rectangle in its colour; an Image is its
// built-in sprite (SpriteIcons.h), clipped by its fill; a Text is its label; a Button draws
// nothing itself but darkens the Panel or Image on its object while pressed and greys it
// while not interactable. No GL here.

#include "desktop/FrameGather.h"
#include "desktop/SpriteIcons.h"
#include "desktop/TextDrawer.h"
#include "desktop/UiBatch.h"

#include <glm/glm.hpp>

#include <vector>

namespace sweetshop::desktop {

struct UiLayer {
  glm::mat4 toClip{1.0f};  // layer pixels -> GL clip space
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  bool world = false;  // a world canvas: depth-tested against the scene
  const WorldCanvas* canvas = nullptr;
  float pixelsPerUnit = 1.0f;  // screen pixels per layer pixel (text is rasterised at this)
};

// A world label whose smallest line would cover fewer screen pixels than this is drawn larger,
// about its canvas's growPivot (the bottom edge unless the scene says otherwise), so far pad
// titles stay readable; up to kMaxWorldTextGrowth times.
inline constexpr float kMinWorldTextPixels = 12.0f;
inline constexpr float kMaxWorldTextGrowth = 4.0f;

class UiComposer {
 public:
  explicit UiComposer(FontAtlas& font);

  // `size`: the target in pixels (the screen layer's extent).
  void Compose(const FrameData& frame, glm::ivec2 size);

  const UiBatch& batch() const { return batch_; }
  const std::vector<UiLayer>& layers() const { return layers_; }

 private:
  struct CanvasGroup {
    const WorldCanvas* canvas;
    std::vector<std::size_t> draws;  // indices into the frame's widget list
    glm::mat4 toClip;
    float depth;
    float pixelsPerUnit;
  };
  void DrawWidget(const WidgetDraw& draw, float pixelsPerUnit);
  void CloseLayer(UiLayer layer, std::uint32_t firstIndex);

  FontAtlas& font_;
  TextDrawer text_;
  UiBatch batch_;
  SpritePainter sprites_;
  std::vector<UiLayer> layers_;
  std::vector<CanvasGroup> groups_;
  std::size_t groupsUsed_ = 0;
  std::vector<std::size_t> order_;
};

}  // namespace sweetshop::desktop
