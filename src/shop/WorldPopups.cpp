/*
 * Awake builds a fixed set of labels, each a camera-facing canvas holding the same text twice,
 * once as a shadow. Show forwards to the registered instance, and Pop restarts one label at the
 * given spot. From then on tweens move and scale the label, while Update ages it, fades it and
 * frees it. The serial number ties these together: zero marks a free label, and larger values mean
 * shown later.
 */
#include "shop/WorldPopups.h"

#include "engine/animation/Tween.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"

#include <algorithm>

namespace sweetshop {

namespace {

constexpr float kCanvasWidth = 260.0f;
constexpr float kCanvasHeight = 72.0f;
constexpr float kUnitsPerPixel = 0.013f;  // a 46 px line stands 0.6 units tall
constexpr float kPopScale = 0.55f;        // the size a label pops in from
constexpr float kPopSeconds = 0.18f;      // its grow to full size
constexpr float kFadeShare = 0.35f;       // the last share of its life it fades over
constexpr glm::vec4 kShadowColor{0.12f, 0.05f, 0.02f, 0.85f};

Text* AddLabel(Scene& scene, GameObject& canvas, const char* name, glm::vec2 offset,
               float fontSize) {
  GameObject* object = scene.CreateObject(name, &canvas.transform());
  auto* rect = object->AddComponent<ScreenRect>();
  rect->width = kCanvasWidth;
  rect->height = kCanvasHeight;
  rect->anchoredPosition = offset;
  auto* text = object->AddComponent<Text>();
  text->fontSize = fontSize;
  return text;
}

}  // namespace

void WorldPopups::Awake() {
  instance = Ref<WorldPopups>(this);
  labels_.clear();
  // The clamp leaves at least one label even when poolSize is zero or negative.
  const int count = std::clamp(poolSize, 1, 256);
  labels_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    GameObject* object = scene().CreateObject("Popup", &transform(), false);
    auto* canvas = object->AddComponent<WorldCanvas>();
    canvas->width = kCanvasWidth;
    canvas->height = kCanvasHeight;
    canvas->unitsPerPixel = kUnitsPerPixel;
    canvas->faceCamera = true;
    Label label;
    label.object = Ref<GameObject>(object);
    label.shadow = Ref<Text>(AddLabel(scene(), *object, "Shadow", {3.0f, 3.0f}, fontSize));
    label.text = Ref<Text>(AddLabel(scene(), *object, "Text", {0.0f, 0.0f}, fontSize));
    labels_.push_back(label);
  }
}

void WorldPopups::OnDestroy() {
  // Clears the registration only if it is still this object's, so destroying an older instance
  // does not unregister one that took its place.
  if (instance.Get() == this) instance = {};
}

void WorldPopups::Show(const glm::vec3& world, const std::string& text, const glm::vec4& color) {
  if (WorldPopups* popups = instance.Get()) popups->Pop(world, text, color);
}

void WorldPopups::Pop(const glm::vec3& world, const std::string& text, const glm::vec4& color) {
  if (labels_.empty() || isDestroying() || gameObject().isDestroying()) return;
  // A free label, else the oldest one.
  Label* chosen = &labels_.front();
  // Free labels hold serial 0, lower than that of a label in use, so one search finds both cases.
  // Serials 5, 0, 7 give the second label; 5, 9, 7 give the first, which is the oldest.
  for (Label& label : labels_) {
    if (label.serial < chosen->serial) chosen = &label;
  }
  GameObject* object = chosen->object.Get();
  if (object == nullptr || object->isDestroying()) return;
  // Incremented before use, so the first serial is 1 and 0 stays reserved for free labels.
  chosen->serial = ++serial_;
  chosen->age = 0.0f;
  chosen->color = color;
  if (Text* t = chosen->text.Get()) {
    t->SetText(text);
    t->color = color;
  }
  if (Text* s = chosen->shadow.Get()) {
    s->SetText(text);
    s->color = kShadowColor;
  }
  Transform& t = object->transform();
  // A reused label may still be rising from its last showing; its old tweens must end before the
  // new position and scale are set.
  Tweens::Kill(*object);
  t.SetPosition(world);
  t.SetLocalScale(glm::vec3(kPopScale));
  object->SetActive(true);
  Tweens::DOScale(t, 1.0f, kPopSeconds).SetEase(Ease::OutBack);
  // The end point is read after SetPosition, so the rise starts from the new spot and not from
  // where the label last stood.
  Tweens::DOLocalMove(t, t.localPosition() + glm::vec3(0.0f, rise, 0.0f), seconds)
      .SetEase(Ease::OutQuad);
}

void WorldPopups::Update() {
  const float dt = scene().clock().deltaTime;
  // The lower bound also keeps the fade's divisor above zero.
  const float life = std::max(seconds, 0.05f);
  for (Label& label : labels_) {
    if (label.serial == 0) continue;
    label.age += dt;
    GameObject* object = label.object.Get();
    if (object == nullptr || label.age >= life) {
      label.serial = 0;
      if (object != nullptr) {
        Tweens::Kill(*object);
        object->SetActive(false);
      }
      continue;
    }
    // With a life of 0.9 s the fade starts at 0.585 s and lasts 0.315 s, so at 0.7425 s alpha is
    // 0.5.
    const float fadeFrom = life * (1.0f - kFadeShare);
    const float alpha =
        label.age <= fadeFrom ? 1.0f : 1.0f - (label.age - fadeFrom) / (life * kFadeShare);
    // Scales the alpha stored by Pop, not the text's current one, which would compound the fade
    // from frame to frame.
    if (Text* t = label.text.Get()) t->color.a = label.color.a * alpha;
    if (Text* s = label.shadow.Get()) s->color.a = kShadowColor.a * alpha;
  }
}

std::size_t WorldPopups::ShowingCount() const {
  return static_cast<std::size_t>(
      std::count_if(labels_.begin(), labels_.end(), [](const Label& l) { return l.serial != 0; }));
}

std::string WorldPopups::NewestText() const {
  const Label* newest = nullptr;
  for (const Label& label : labels_) {
    if (label.serial != 0 && (newest == nullptr || label.serial > newest->serial)) newest = &label;
  }
  if (newest == nullptr || !newest->text) return {};
  return newest->text->text;
}

}  // namespace sweetshop
