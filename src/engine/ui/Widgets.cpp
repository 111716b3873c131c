#include "engine/ui/Widgets.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Input.h"

#include <algorithm>
#include <utility>

namespace sweetshop {
namespace {

Rect ScreenArea() {
  return Rect{{0.0f, 0.0f},
              {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}};
}

GameObject* ParentObject(const GameObject& object) {
  Transform* parent = object.transform().parent();
  return parent ? &parent->gameObject() : nullptr;
}

// Product of localScale (x, y) from `object` up to, not including, a world canvas object.
glm::vec2 ChainScale(const GameObject* object) {
  glm::vec2 scale{1.0f};
  for (; object != nullptr; object = ParentObject(*object)) {
    if (object->GetComponent<WorldCanvas>()) break;
    glm::vec3 s = object->transform().localScale();
    scale *= glm::vec2(s.x, s.y);
  }
  return scale;
}

// The rectangle a widget on `object` lays out in: the first rectangle found from `object`
// upwards (a canvas ends the search with its canvas area, the top with the screen).
Rect EnclosingRect(const GameObject* object) {
  for (; object != nullptr; object = ParentObject(*object)) {
    if (const WorldCanvas* canvas = object->GetComponent<WorldCanvas>())
      return canvas->CanvasRect();
    if (const ScreenRect* rect = object->GetComponent<ScreenRect>()) return rect->WorldRect();
  }
  return ScreenArea();
}

WorldCanvas* CanvasOf(const GameObject* object) {
  for (; object != nullptr; object = ParentObject(*object))
    if (WorldCanvas* canvas = object->GetComponent<WorldCanvas>()) return canvas;
  return nullptr;
}

// Which layers a walk covers. The screen layer alone passes over world canvases and all under
// them whole (the shop's world labels never take pointer hits).
enum class Layers : std::uint8_t { All, ScreenOnly };

// Depth-first over the active, live objects in hierarchy order, with the world canvas each one
// lives on (nullptr on the screen layer).
template <Layers kLayers, typename F>
void Visit(GameObject& object, const WorldCanvas* canvas, F& f) {
  if (!object.activeInHierarchy() || object.isDestroying()) return;
  if (const WorldCanvas* own = object.GetComponent<WorldCanvas>()) {
    if constexpr (kLayers == Layers::ScreenOnly) return;
    canvas = own;
  }
  f(object, canvas);
  for (Transform* child : object.transform().children())
    Visit<kLayers>(child->gameObject(), canvas, f);
}

template <Layers kLayers = Layers::All, typename F>
void VisitScene(const Scene& scene, F&& f) {
  for (GameObject* root : scene.rootObjects()) Visit<kLayers>(*root, nullptr, f);
}

const Scene* OrCurrent(const Scene* scene) {
  return scene ? scene : Scene::Current();
}

}  // namespace

// ---- layout ---------------------------------------------------------------------------------

GameObject* CreateWidgetObject(Scene& scene, Transform* parent, std::string name, glm::vec2 anchor,
                               glm::vec2 pivot, glm::vec2 anchoredPosition, glm::vec2 size) {
  GameObject* object = scene.CreateObject(std::move(name), parent);
  auto* rect = object->AddComponent<ScreenRect>();
  rect->anchor = anchor;
  rect->pivot = pivot;
  rect->anchoredPosition = anchoredPosition;
  rect->width = size.x;
  rect->height = size.y;
  return object;
}

Rect ScreenRect::ParentRect(glm::vec2* parentScale) const {
  // A rectangle on the canvas object itself lays out in the canvas area.
  if (const WorldCanvas* own = gameObject().GetComponent<WorldCanvas>()) {
    if (parentScale) *parentScale = glm::vec2(1.0f);
    return own->CanvasRect();
  }
  GameObject* parent = ParentObject(gameObject());
  if (parentScale) *parentScale = ChainScale(parent);
  return EnclosingRect(parent);
}

glm::vec2 ScreenRect::position() const {
  glm::vec2 parentScale{1.0f};
  Rect parent = ParentRect(&parentScale);
  return parent.min + anchor * parent.size + anchoredPosition * parentScale;
}

void ScreenRect::SetPosition(glm::vec2 pixels) {
  glm::vec2 parentScale{1.0f};
  Rect parent = ParentRect(&parentScale);
  glm::vec2 offset = pixels - (parent.min + anchor * parent.size);
  // A parent scaled to nothing keeps the old offset on that axis rather than dividing by zero.
  if (parentScale.x != 0.0f) anchoredPosition.x = offset.x / parentScale.x;
  if (parentScale.y != 0.0f) anchoredPosition.y = offset.y / parentScale.y;
}

glm::vec2 ScreenRect::LossyScale() const {
  return ChainScale(&gameObject());
}

Rect ScreenRect::WorldRect() const {
  glm::vec2 size = glm::vec2(width, height) * LossyScale();
  return Rect{position() - pivot * size, size};
}

WorldCanvas* ScreenRect::canvas() const {
  return CanvasOf(&gameObject());
}

Rect Widget::WorldRect() const {
  return EnclosingRect(&gameObject());
}

WorldCanvas* Widget::canvas() const {
  return CanvasOf(&gameObject());
}

float Image::ClampedFillAmount() const {
  if (!(fillAmount >= 0.0f)) return 0.0f;  // NaN too
  return std::min(fillAmount, 1.0f);
}

glm::vec3 WorldCanvas::CanvasToLocal(glm::vec2 pixels) const {
  return {(pixels.x - width * 0.5f) * unitsPerPixel, (height * 0.5f - pixels.y) * unitsPerPixel,
          0.0f};
}

glm::vec3 WorldCanvas::CanvasToWorld(glm::vec2 pixels) const {
  return transform().TransformPoint(CanvasToLocal(pixels));
}

// ---- buttons --------------------------------------------------------------------------------

void Button::Click() {
  // A handler may change the list (or destroy this button at the end of the frame).
  std::vector<std::function<void()>> handlers = onClick;
  for (auto& handler : handlers)
    if (handler) handler();
}

bool Button::isPressed() const {
  const UISystem* system = scene().FindSystem<UISystem>();
  return system && system->pressedButton() == this;
}

void Button::OnEnable() {
  scene().System<UISystem>();
}

// ---- queries --------------------------------------------------------------------------------

namespace Widgets {

void CollectDrawList(const Scene& scene, std::vector<WidgetDraw>& out) {
  out.clear();
  VisitScene(scene, [&](GameObject& object, const WorldCanvas* canvas) {
    for (const auto& component : object.components()) {
      auto* widget = ComponentCast<Widget>(component.get());
      if (!widget || !widget->enabled() || widget->isDestroying() || ComponentCast<Button>(widget))
        continue;
      out.push_back({widget, widget->WorldRect(), canvas});
    }
  });
}

Widget* HitTargetAt(glm::vec2 pixels, const Scene* scene) {
  scene = OrCurrent(scene);
  if (!scene) return nullptr;
  // Later in draw order is on top, so the last hit of the walk wins.
  Widget* top = nullptr;
  VisitScene<Layers::ScreenOnly>(*scene, [&](GameObject& object, const WorldCanvas*) {
    for (const auto& component : object.components()) {
      auto* widget = ComponentCast<Widget>(component.get());
      if (!widget || !widget->raycastTarget || !widget->enabled() || widget->isDestroying())
        continue;
      if (widget->WorldRect().Contains(pixels)) top = widget;
    }
  });
  return top;
}

Button* ButtonAt(glm::vec2 pixels, const Scene* scene) {
  Widget* target = HitTargetAt(pixels, scene);
  if (!target) return nullptr;
  for (GameObject* object = &target->gameObject(); object; object = ParentObject(*object)) {
    for (const auto& component : object->components()) {
      auto* button = ComponentCast<Button>(component.get());
      if (button && !button->isDestroying() && button->isActiveAndEnabled()) return button;
    }
    if (object->GetComponent<WorldCanvas>()) break;
  }
  return nullptr;
}

bool PointerOverInteractive(glm::vec2 pixels, const Scene* scene) {
  Button* button = ButtonAt(pixels, scene);
  return button && button->interactable;
}

bool IsPointerOverUI(glm::vec2 pixels, const Scene* scene) {
  return HitTargetAt(pixels, scene) != nullptr;
}

}  // namespace Widgets

// ---- clicks ---------------------------------------------------------------------------------

UISystem::UISystem(Scene& scene) : scene_(scene) {}

void UISystem::FrameUpdate(float /*dt*/) {
  glm::vec2 pointer = Input::mousePosition();
  if (Input::GetMouseButtonDown(0)) {
    Button* button = Widgets::ButtonAt(pointer, &scene_);
    pressed_ = button && button->IsInteractive() ? button : nullptr;
  }
  if (Input::GetMouseButtonUp(0)) {
    Button* button = pressed_.Get();
    pressed_ = nullptr;
    if (button && button->IsInteractive() && Widgets::ButtonAt(pointer, &scene_) == button)
      button->Click();
  }
}

}  // namespace sweetshop
