/*
 * Computes the HUD's rectangles from the screen size and writes them into the widgets' ScreenRects
 * and transforms. LayOutHud and FitWindow are pure arithmetic; Apply stores their result in rects_
 * and hands it to Place. Update calls Apply only when the size differs from laidOutFor_, but
 * passes the play area on every frame.
 */
#include "game/HudLayout.h"

#include "engine/ui/Input.h"

#include <algorithm>

namespace sweetshop {

namespace {

using S = HudSizes;

// The top band's parts side by side with margins and gaps, at scale 1.
constexpr float kBandWidth =
    2.0f * S::kMargin + S::kButtonRowWidth + S::kMoneyWidth + S::kUpgradeWidth + 2.0f * S::kGap;

// Takes `rect` in real pixels and stores its size divided by `scale`, since the transform
// multiplies it back: a 344-pixel button row at scale 2 keeps its width of 172.
void Place(GameObject* object, const Rect& rect, float scale) {
  if (object == nullptr) return;
  auto* screenRect = object->GetComponent<ScreenRect>();
  if (screenRect == nullptr) return;
  screenRect->anchor = {0.0f, 0.0f};
  screenRect->pivot = {0.0f, 0.0f};
  screenRect->anchoredPosition = rect.min;
  screenRect->width = rect.size.x / scale;
  screenRect->height = rect.size.y / scale;
  object->transform().SetLocalScale(glm::vec3(scale, scale, 1.0f));
}

}  // namespace

HudRects LayOutHud(glm::vec2 screen) {
  HudRects out;
  // At least one pixel each way keeps the scale above zero; Place divides by it.
  screen = glm::max(screen, glm::vec2(1.0f));
  const float shortSide = std::min(screen.x, screen.y);
  // kBandWidth is 630. A 360 x 640 screen gives 0.5, raised to 0.6, then cut to 360 / 630 = 0.57
  // so the band still fits.
  const float s = std::min(std::clamp(shortSide / 720.0f, 0.6f, 2.0f), screen.x / kBandWidth);
  out.scale = s;

  const float margin = S::kMargin * s;
  const float gap = S::kGap * s;
  const float band = S::kBandHeight * s;
  out.buttonRow = Rect{{margin, margin}, {S::kButtonRowWidth * s, band}};
  out.upgradeButton =
      Rect{{screen.x - margin - S::kUpgradeWidth * s, margin}, {S::kUpgradeWidth * s, band}};
  // Centred on the screen when that leaves both neighbours clear, else centred in the gap.
  const float moneyWidth = S::kMoneyWidth * s;
  const float freeLeft = out.buttonRow.max().x + gap;
  const float freeRight = out.upgradeButton.min.x - gap;
  float moneyLeft = 0.5f * (screen.x - moneyWidth);
  // On a screen just 630 * s wide, centring gives 195 * s, left of freeLeft at 196 * s, so the
  // label moves to 196 * s.
  if (moneyLeft < freeLeft || moneyLeft + moneyWidth > freeRight)
    moneyLeft = 0.5f * (freeLeft + freeRight - moneyWidth);
  out.money = Rect{{moneyLeft, margin}, {moneyWidth, band}};

  const float hintWidth = std::min(screen.x - 2.0f * margin, S::kHintWidth * s);
  out.hint = Rect{{0.5f * (screen.x - hintWidth), margin + band + gap * 0.5f},
                  {hintWidth, S::kHintHeight * s}};
  const float playTop = out.hint.max().y + gap * 0.5f;
  out.playArea = Rect{{0.0f, playTop}, {screen.x, std::max(1.0f, screen.y - playTop)}};

  const float bandBottom = margin + band;
  out.windowArea = Rect{{0.0f, bandBottom}, {screen.x, std::max(1.0f, screen.y - bandBottom)}};
  // At 1280 x 720 the window area is 652 high, so the panel's scale is (652 - 24) / 640 = 0.98.
  out.panel = FitWindow(out.windowArea, {S::kPanelWidth, S::kPanelHeight}, s);
  return out;
}

Rect FitWindow(const Rect& area, glm::vec2 size, float scale) {
  size = glm::max(size, glm::vec2(1.0f));
  const float margin = S::kMargin * scale;
  // The floor keeps the scale positive when the area is smaller than its two margins.
  const float fitted = std::max(0.01f, std::min({scale, (area.size.x - 2.0f * margin) / size.x,
                                                 (area.size.y - 2.0f * margin) / size.y}));
  const glm::vec2 drawn = size * fitted;
  return Rect{area.min + 0.5f * (area.size - drawn), drawn};
}

void HudLayout::Awake() {
  Apply(glm::vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())));
}

void HudLayout::Update() {
  const glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  // AdoptButtonRow zeroes laidOutFor_, which makes this differ and places the new row.
  if (screen != laidOutFor_) Apply(screen);
  // The camera and the arrow are told every frame: either may have been replaced.
  if (CameraFollow* follow = camera.Get()) follow->frameArea = rects_.playArea;
  if (GoalPointer* pointer = goalPointer.Get()) {
    pointer->playArea = rects_.playArea;
    bool covered = false;
    for (const Ref<GameObject>& window : windows) {
      const GameObject* object = window.Get();
      covered = covered || (object != nullptr && object->activeInHierarchy());
    }
    pointer->SetCovered(covered);
  }
}

void HudLayout::Apply(glm::vec2 screen) {
  laidOutFor_ = screen;
  rects_ = LayOutHud(screen);
  const float s = rects_.scale;
  Place(buttonRow.Get(), rects_.buttonRow, s);
  Place(moneyLabel.Get(), rects_.money, s);
  Place(upgradeButton.Get(), rects_.upgradeButton, s);
  Place(hint.Get(), rects_.hint, s);
  for (const Ref<GameObject>& window : windows) {
    GameObject* object = window.Get();
    const ScreenRect* rect = object != nullptr ? object->GetComponent<ScreenRect>() : nullptr;
    if (rect == nullptr) continue;
    const glm::vec2 size(rect->width, rect->height);
    const Rect fitted = FitWindow(rects_.windowArea, size, s);
    // Dividing by this scale in Place gives back the size just read, so repeated layouts do not
    // shrink a window step by step.
    Place(object, fitted, fitted.size.x / std::max(size.x, 1.0f));
  }
  if (CameraFollow* follow = camera.Get()) follow->frameArea = rects_.playArea;
  if (GoalPointer* pointer = goalPointer.Get()) pointer->playArea = rects_.playArea;
}

}  // namespace sweetshop
