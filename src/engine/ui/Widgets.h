#pragma once
// Interface widgets: rectangles, panels, buttons, text labels and images, on the screen layer
// or on world canvases (labels over pads, bubbles over customers). The desktop renderer draws
// them; the headless build only lays them out and runs clicks, through the same code.
//
// Layout. A widget object's rectangle comes from its ScreenRect, relative to the rectangle of
// the nearest ancestor object that has one (its parent rectangle), or to the whole screen
// (Screen::width() x height(), see Input.h) or the whole world canvas at the top. Coordinates
// are pixels, origin top-left, y down. The pivot of a rectangle sits at
//     parent.min + anchor * parent.size + anchoredPosition * parentScale
// and the rectangle is size * scale around its pivot, where scale is the product of the
// transforms' localScale (x, y) of the object and every object above it (up to, not including,
// a world canvas object), so a DOScale on a widget (or on any of its parents) grows it and its
// children about its pivot. A widget without a ScreenRect covers its parent rectangle.
//
// What counts. Only enabled widgets on objects active in the scene are drawn, hit or clicked.
// Draw order is hierarchy order: the scene's top-level objects in order, each object before
// its children, children in order, an object's widgets in component order; later is on top.
//
// World canvases. An object with a WorldCanvas is the top of a widget tree placed in the 3D
// world at that object's transform (see WorldCanvas). Screen hit-testing ignores them.
//
// Pointer. Each frame the UISystem (made by the first enabled Button) reads Input in the update
// phase, after every component's Update (its FrameUpdate): a press on a button arms it; the
// release in a later or the same frame clicks it when the pointer is still over the same button
// and it is still interactable, enabled and active; the handlers then run in that same frame.
// What is under the pointer is the topmost hit target (a Button, or a Panel/Image/Text with
// raycastTarget); a press on a target inside a button (its label, its image) goes to that
// button; a target that is no button blocks the buttons below it. A press that starts off every
// button never clicks, even when released over one. The joystick asks
// Widgets::PointerOverInteractive (or IsPointerOverUI) to leave such presses alone.

#include "engine/core/Component.h"
#include "engine/core/EnumTraits.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sweetshop {

// A rectangle in pixels: min is the top-left corner.
struct Rect {
  glm::vec2 min{0.0f};
  glm::vec2 size{0.0f};
  glm::vec2 max() const { return min + size; }
  glm::vec2 center() const { return min + size * 0.5f; }
  bool Contains(glm::vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
  }
};

class WorldCanvas;

// Placement of a widget object (the usual engines' RectTransform, in y-down pixels).
class ScreenRect : public Component {
 public:
  glm::vec2 anchor{0.5f, 0.5f};      // in the parent rectangle: (0,0) top-left, (1,1) bottom-right
  glm::vec2 anchoredPosition{0.0f};  // pixels from the anchor point to the pivot
  float width = 100.0f;
  float height = 100.0f;
  glm::vec2 pivot{0.5f, 0.5f};  // in this rectangle: (0,0) top-left, (0.5,0.5) the centre

  template <typename V>
  void Describe(V& v) {
    v("anchor", anchor);
    v("anchoredPosition", anchoredPosition);
    v("width", width);
    v("height", height);
    v("pivot", pivot);
  }

  // Where the pivot is, in screen (or canvas) pixels.
  glm::vec2 position() const;
  // Moves the rectangle so that its pivot lands on `pixels` (screen or canvas pixels).
  void SetPosition(glm::vec2 pixels);
  // The laid-out rectangle, scale included.
  Rect WorldRect() const;
  // Product of the localScale (x, y) of this object and every widget object above it.
  glm::vec2 LossyScale() const;
  // The rectangle this one is laid out in (parent ScreenRect, canvas or screen), and its scale.
  Rect ParentRect(glm::vec2* parentScale = nullptr) const;
  // The world canvas this widget lives on, or nullptr on the screen layer.
  WorldCanvas* canvas() const;
};

// A new object under `parent` (nullptr: the scene's root) laid out by a ScreenRect: the first
// step of every widget built in code.
GameObject* CreateWidgetObject(Scene& scene, Transform* parent, std::string name, glm::vec2 anchor,
                               glm::vec2 pivot, glm::vec2 anchoredPosition, glm::vec2 size);

// Base of everything the renderer draws and the pointer hits.
class Widget : public Component {
 public:
  glm::vec4 color{1.0f};  // linear RGBA 0..1
  bool raycastTarget = true;

  // The rectangle the widget occupies: its own ScreenRect, else the parent rectangle.
  Rect WorldRect() const;
  WorldCanvas* canvas() const;
};

// A filled rectangle.
class Panel : public Widget {
 public:
  template <typename V>
  void Describe(V& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
  }
};

enum class TextAlignment : std::int32_t { Left = 0, Center = 1, Right = 2 };

template <>
struct EnumTraits<TextAlignment> {
  static constexpr std::array<std::pair<TextAlignment, std::string_view>, 3> kEntries{
      {{TextAlignment::Left, "Left"},
       {TextAlignment::Center, "Center"},
       {TextAlignment::Right, "Right"}}};
};

// A text label, UTF-8 (Chinese included), one line per '\n', centred vertically in its rect.
class Text : public Widget {
 public:
  Text() { raycastTarget = false; }  // labels do not catch presses unless asked

  std::string text;
  float fontSize = 24.0f;  // pixel height of a line
  TextAlignment alignment = TextAlignment::Center;

  template <typename V>
  void Describe(V& v) {
    v("text", text);
    v("fontSize", fontSize);
    v("color", color);
    v("alignment", alignment);
    v("raycastTarget", raycastTarget);
  }

  void SetText(std::string value) { text = std::move(value); }
};

enum class FillMethod : std::int32_t { Simple = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };

template <>
struct EnumTraits<FillMethod> {
  static constexpr std::array<std::pair<FillMethod, std::string_view>, 4> kEntries{
      {{FillMethod::Simple, "Simple"},
       {FillMethod::Horizontal, "Horizontal"},
       {FillMethod::Vertical, "Vertical"},
       {FillMethod::Radial360, "Radial360"}}};
};

// A sprite (by name; the renderer owns the pictures; empty draws a plain rectangle), tinted
// by color. With a fill method only the fillAmount part is drawn: Horizontal from the left,
// Vertical from the bottom, Radial360 clockwise from the top.
class Image : public Widget {
 public:
  std::string sprite;
  FillMethod fillMethod = FillMethod::Simple;
  float fillAmount = 1.0f;  // 0..1; out-of-range values are clamped when drawn

  template <typename V>
  void Describe(V& v) {
    v("sprite", sprite);
    v("color", color);
    v("fillMethod", fillMethod);
    v("fillAmount", fillAmount);
    v("raycastTarget", raycastTarget);
  }

  void SetSprite(std::string name) { sprite = std::move(name); }
  float ClampedFillAmount() const;
};

// A clickable rectangle. It draws nothing (the draw list leaves it out): pair it with a Panel
// or an Image on the same object for its look. `color` is unused.
// Handlers added at run time are not part of the scene data: copies of a template start
// without them (the game binds them in Awake).
class Button : public Widget {
 public:
  bool interactable = true;
  std::vector<std::function<void()>> onClick;

  template <typename V>
  void Describe(V& v) {
    v("interactable", interactable);
    v("raycastTarget", raycastTarget);
  }

  void AddListener(std::function<void()> handler) { onClick.push_back(std::move(handler)); }
  void RemoveAllListeners() { onClick.clear(); }
  // Runs every handler in order, as a click does. Handlers may add or remove handlers; the
  // ones present when the click began run.
  void Click();
  // Pressed and not yet released (for the renderer's pressed tint).
  bool isPressed() const;
  bool IsInteractive() const { return interactable && isActiveAndEnabled(); }

  void OnEnable() override;
};

// A widget layer in the 3D world, at this object's transform. Canvas pixels map to the world
// as local points ((x - width/2) * unitsPerPixel, (height/2 - y) * unitsPerPixel, 0): the
// canvas lies in the local XY plane centred on the object, +Y up, readable from the side its
// forward points away from (a canvas that copies the camera's rotation faces the camera).
// With faceCamera the renderer turns it to the main camera's rotation itself.
class WorldCanvas : public Component {
 public:
  float width = 200.0f;
  float height = 100.0f;
  float unitsPerPixel = 0.01f;
  bool faceCamera = false;
  // The point that stays put when the renderer draws a far canvas larger to keep its text
  // readable, as a share of the canvas ((0,0) top-left): by default the bottom edge, so a
  // label grows upwards, away from what it floats over; a label under another one grows down.
  glm::vec2 growPivot{0.5f, 1.0f};
  // A label that must stay readable near the side of the view (a sign over a pad by the wall):
  // the renderer slides it sideways, never past the point it floats over, to keep the whole
  // canvas on the screen.
  bool keepOnScreen = false;

  template <typename V>
  void Describe(V& v) {
    v("width", width);
    v("height", height);
    v("unitsPerPixel", unitsPerPixel);
    v("faceCamera", faceCamera);
    v("growPivot", growPivot);
    v("keepOnScreen", keepOnScreen);
  }

  Rect CanvasRect() const { return Rect{{0.0f, 0.0f}, {width, height}}; }
  glm::vec3 CanvasToLocal(glm::vec2 pixels) const;
  glm::vec3 CanvasToWorld(glm::vec2 pixels) const;
};

// One entry of the draw list.
struct WidgetDraw {
  const Widget* widget = nullptr;
  Rect rect;                            // screen or canvas pixels
  const WorldCanvas* canvas = nullptr;  // nullptr on the screen layer
};

namespace Widgets {

// Every drawable widget (Panel, Text, Image) of the scene in draw order, screen layer and
// world canvases alike. Clears `out` first; reuse the vector across frames.
void CollectDrawList(const Scene& scene, std::vector<WidgetDraw>& out);
// The screen-layer hit target under `pixels` (topmost rule above), or nullptr.
Widget* HitTargetAt(glm::vec2 pixels, const Scene* scene = nullptr);
// The button a press at `pixels` would go to, or nullptr. Includes buttons that are not
// interactable (they swallow the press without clicking). scene = nullptr: the current one.
Button* ButtonAt(glm::vec2 pixels, const Scene* scene = nullptr);
// True when a press at `pixels` would go to an interactable button.
bool PointerOverInteractive(glm::vec2 pixels, const Scene* scene = nullptr);
// True when some screen-layer hit target (button, panel, image, text) is under `pixels`.
bool IsPointerOverUI(glm::vec2 pixels, const Scene* scene = nullptr);

}  // namespace Widgets

// Turns pointer presses and releases into clicks (see the top of this file).
class UISystem final : public SceneSystem {
 public:
  explicit UISystem(Scene& scene);
  void FrameUpdate(float dt) override;

  Button* pressedButton() const { return pressed_.Get(); }

 private:
  Scene& scene_;
  Ref<Button> pressed_;
};

}  // namespace sweetshop
