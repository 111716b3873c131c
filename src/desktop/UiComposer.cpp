#include "desktop/UiComposer.h"

#include "engine/core/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sweetshop::desktop {

namespace {

// How a Button on the same object changes the look of its graphic.
glm::vec4 ButtonTint(const Widget& widget, glm::vec4 color) {
  const Button* button = widget.gameObject().GetComponent<Button>();
  if (button == nullptr || button == &widget || !button->enabled()) return color;
  if (!button->interactable)
    return {color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, color.a * 0.75f};
  if (button->isPressed()) return {color.r * 0.72f, color.g * 0.72f, color.b * 0.72f, color.a};
  return color;
}

UiFill FillOf(const Image& image, const Rect& rect) {
  UiFill fill;
  fill.min = rect.min;
  fill.size = rect.size;
  fill.method = static_cast<float>(static_cast<int>(image.fillMethod));
  fill.amount = image.ClampedFillAmount();
  if (image.fillMethod == FillMethod::Simple) {
    fill.method = 0.0f;
    fill.amount = 1.0f;
  }
  return fill;
}

float TextScale(const Widget& widget) {
  const ScreenRect* rect = widget.gameObject().GetComponentInParent<ScreenRect>();
  if (rect == nullptr) return 1.0f;
  const float scale = rect->LossyScale().y;
  return std::isfinite(scale) ? std::abs(scale) : 1.0f;
}

// How much a world canvas must grow so that its smallest text line covers at least
// kMinWorldTextPixels on screen, given `pixelsPerUnit` screen pixels per canvas pixel. 1 when it
// already does or holds no text; never more than kMaxWorldTextGrowth (a label seen edge-on
// should not fill the screen).
float ReadableGrowth(const std::vector<WidgetDraw>& draws, const std::vector<std::size_t>& group,
                     float pixelsPerUnit) {
  float smallest = std::numeric_limits<float>::infinity();
  for (std::size_t i : group) {
    const auto* text = dynamic_cast<const Text*>(draws[i].widget);
    if (text == nullptr || text->text.empty()) continue;
    smallest = std::min(smallest, text->fontSize * TextScale(*text));
  }
  const float onScreen = smallest * pixelsPerUnit;
  if (!std::isfinite(onScreen) || !(onScreen > 0.0f) || onScreen >= kMinWorldTextPixels)
    return 1.0f;
  return std::min(kMinWorldTextPixels / onScreen, kMaxWorldTextGrowth);
}

// Slides a canvas sideways in clip space until its left and right edges are on the screen,
// by at most half its width so that it still spans the point it floats over.
glm::mat4 KeptOnScreen(const WorldCanvas& canvas, const glm::mat4& toClip, glm::ivec2 size) {
  constexpr float kMarginPixels = 8.0f;
  const glm::vec4 left = toClip * glm::vec4(0.0f, canvas.height * 0.5f, 0.0f, 1.0f);
  const glm::vec4 right = toClip * glm::vec4(canvas.width, canvas.height * 0.5f, 0.0f, 1.0f);
  if (!(left.w > 0.0f) || !(right.w > 0.0f) || size.x <= 0) return toClip;
  const float x0 = std::min(left.x / left.w, right.x / right.w);
  const float x1 = std::max(left.x / left.w, right.x / right.w);
  const float margin = 2.0f * kMarginPixels / static_cast<float>(size.x);
  float shift = 0.0f;  // in normalised device units
  if (x1 > 1.0f - margin) shift = (1.0f - margin) - x1;
  if (x0 + shift < -1.0f + margin) shift = (-1.0f + margin) - x0;
  shift = std::clamp(shift, -(x1 - x0) * 0.5f, (x1 - x0) * 0.5f);
  if (shift == 0.0f) return toClip;
  // The same shift at every depth of the flat canvas: x' = x + shift * w.
  glm::mat4 slide(1.0f);
  slide[3][0] = shift;
  return slide * toClip;
}

}  // namespace

UiComposer::UiComposer(FontAtlas& font)
    : font_(font), text_(font), batch_(), sprites_(batch_, text_) {}

void UiComposer::CloseLayer(UiLayer layer, std::uint32_t firstIndex) {
  const auto end = static_cast<std::uint32_t>(batch_.indices().size());
  if (end == firstIndex) return;
  layer.firstIndex = firstIndex;
  layer.indexCount = end - firstIndex;
  layers_.push_back(layer);
}

void UiComposer::DrawWidget(const WidgetDraw& draw, float pixelsPerUnit) {
  const Widget& widget = *draw.widget;
  if (const auto* text = dynamic_cast<const Text*>(&widget)) {
    TextStyle style;
    style.fontSize = text->fontSize * TextScale(widget);
    style.alignment = text->alignment;
    style.color = EncodeColor(text->color);
    style.pixelsPerUnit = pixelsPerUnit;
    text_.Draw(text->text, draw.rect, style, batch_);
    return;
  }
  if (const auto* image = dynamic_cast<const Image*>(&widget)) {
    sprites_.Draw(image->sprite, draw.rect, ButtonTint(widget, image->color),
                  FillOf(*image, draw.rect), pixelsPerUnit);
    return;
  }
  if (dynamic_cast<const Panel*>(&widget) != nullptr) {
    UiShape s;
    s.center = draw.rect.center();
    s.half = draw.rect.size * 0.5f;
    s.radius = std::min(std::min(s.half.x, s.half.y) * 0.3f, 12.0f);
    s.color = EncodeColor(ButtonTint(widget, widget.color));
    batch_.Add(s);
  }
  // Buttons and unknown widget kinds draw nothing of their own.
}

void UiComposer::Compose(const FrameData& frame, glm::ivec2 size) {
  font_.BeginFrame();
  batch_.Clear();
  layers_.clear();
  for (std::size_t g = 0; g < groupsUsed_; ++g) groups_[g].draws.clear();
  groupsUsed_ = 0;

  // Group world widgets by canvas, in order of first appearance.
  const std::vector<WidgetDraw>& draws = frame.widgets;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const WorldCanvas* canvas = draws[i].canvas;
    if (canvas == nullptr) continue;
    std::size_t g = 0;
    while (g < groupsUsed_ && groups_[g].canvas != canvas) ++g;
    if (g == groupsUsed_) {
      if (groupsUsed_ == groups_.size()) groups_.push_back({});
      groups_[g].canvas = canvas;
      groups_[g].draws.clear();
      ++groupsUsed_;
    }
    groups_[g].draws.push_back(i);
  }

  // World canvases, when there is a camera to see them through.
  const CameraView& camera = frame.camera;
  order_.clear();
  if (camera.valid) {
    const glm::mat4 viewProjection = camera.projection * camera.view;
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    for (std::size_t g = 0; g < groupsUsed_; ++g) {
      CanvasGroup& group = groups_[g];
      const WorldCanvas& canvas = *group.canvas;
      const Transform& t = canvas.transform();
      glm::mat4 world = t.localToWorldMatrix();
      if (canvas.faceCamera) {
        world = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(camera.rotation) *
                glm::scale(glm::mat4(1.0f), t.lossyScale());
      }
      const float upp = canvas.unitsPerPixel;
      glm::mat4 pixelToLocal(1.0f);
      pixelToLocal[0][0] = upp;
      pixelToLocal[1][1] = -upp;
      pixelToLocal[3] =
          glm::vec4(-canvas.width * 0.5f * upp, canvas.height * 0.5f * upp, 0.0f, 1.0f);
      const glm::mat4 toWorld = world * pixelToLocal;
      const glm::vec3 centre(toWorld *
                             glm::vec4(canvas.width * 0.5f, canvas.height * 0.5f, 0.0f, 1.0f));
      group.depth = glm::dot(centre - camera.position, camera.forward);
      if (!(group.depth > camera.nearPlane)) continue;  // behind the camera
      const float worldPerPixel = glm::length(glm::vec3(toWorld[0]));
      const float screenPerWorld = static_cast<float>(size.y) / (2.0f * group.depth * tanHalf);
      float pixelsPerUnit = worldPerPixel * screenPerWorld;
      // A far label grows about its growPivot until its smallest line is readable.
      const float grow = ReadableGrowth(draws, group.draws, pixelsPerUnit);
      const glm::vec3 pivot(canvas.width * canvas.growPivot.x, canvas.height * canvas.growPivot.y,
                            0.0f);
      const glm::mat4 grown = toWorld * glm::translate(glm::mat4(1.0f), pivot) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(grow, grow, 1.0f)) *
                              glm::translate(glm::mat4(1.0f), -pivot);
      pixelsPerUnit *= grow;
      group.pixelsPerUnit = std::clamp(pixelsPerUnit, 0.05f, 8.0f);
      group.toClip = viewProjection * grown;
      if (canvas.keepOnScreen) group.toClip = KeptOnScreen(canvas, group.toClip, size);
      order_.push_back(g);
    }
    std::sort(order_.begin(), order_.end(),
              [&](std::size_t a, std::size_t b) { return groups_[a].depth > groups_[b].depth; });
    for (std::size_t g : order_) {
      const CanvasGroup& group = groups_[g];
      const auto first = static_cast<std::uint32_t>(batch_.indices().size());
      for (std::size_t i : group.draws) DrawWidget(draws[i], group.pixelsPerUnit);
      UiLayer layer;
      layer.toClip = group.toClip;
      layer.world = true;
      layer.canvas = group.canvas;
      layer.pixelsPerUnit = group.pixelsPerUnit;
      CloseLayer(layer, first);
    }
  }

  // The screen layer.
  const auto first = static_cast<std::uint32_t>(batch_.indices().size());
  for (const WidgetDraw& draw : draws)
    if (draw.canvas == nullptr) DrawWidget(draw, 1.0f);
  UiLayer screen;
  screen.toClip =
      glm::ortho(0.0f, static_cast<float>(size.x), static_cast<float>(size.y), 0.0f, -1.0f, 1.0f);
  CloseLayer(screen, first);
}

}  // namespace sweetshop::desktop
