#pragma once
// HudLayout: places the screen interface for the window's size, so that it holds from narrow
// portrait phones to wide desktop windows, and tells the camera and the goal arrow which part
// of the screen is left for the shop.
//
// The arrangement, in pixels of a 1280 x 720 reference screen times a scale (below):
//   top band   the button row (top left; sound, music, settings), the money label (centred
//              on the screen, or in the gap between its neighbours when the centre is taken),
//              the upgrade button (top right)
//   hint line  under the band, centred
//   play area  everything below the hint line: the camera frames the shop inside it and the
//              goal arrow keeps to its edge, so no HUD widget covers a station or a bubble
// Windows (the upgrade panel, the away-earnings offer) are centred under the top band and
// shrunk to fit there when they are larger; their ScreenRect keeps their reference size. The
// band stays clear, so the money is in sight and the buttons can be pressed while a window is
// open; the hint line and the goal arrow, which are about the shop, hide under an open window.
//
// Scale: the shorter screen side over 720, within 0.6..2, and never more than lets the top
// band's three parts sit side by side with their gaps. Widgets keep their reference size in
// their ScreenRect and are scaled through their transform, so their text scales with them.
//
// Runs in the update phase, before the UI system reads the pointer; it only writes when the
// screen size changes. Scene-set fields; main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"
#include "guide/GoalPointer.h"
#include "player/CameraFollow.h"

#include <glm/glm.hpp>

#include <vector>

namespace sweetshop {

struct HudRects {
  float scale = 1.0f;
  Rect buttonRow;
  Rect money;
  Rect upgradeButton;
  Rect hint;
  Rect playArea;
  Rect windowArea;  // where windows go: the screen under the top band
  Rect panel;       // the upgrade panel, when open
};

// A window of `size` reference pixels, centred in `area` at the HUD's `scale` or smaller, so
// that it keeps a margin inside the area.
Rect FitWindow(const Rect& area, glm::vec2 size, float scale);

// Reference sizes, pixels at scale 1.
struct HudSizes {
  static constexpr float kMargin = 12.0f;
  static constexpr float kGap = 12.0f;
  static constexpr float kBandHeight = 56.0f;
  static constexpr float kButtonRowWidth = 172.0f;  // three 52-pixel buttons and two gaps
  static constexpr float kMoneyWidth = 240.0f;
  static constexpr float kUpgradeWidth = 170.0f;
  static constexpr float kHintWidth = 720.0f;
  static constexpr float kHintHeight = 40.0f;
  static constexpr float kPanelWidth = 1120.0f;
  static constexpr float kPanelHeight = 640.0f;
};

HudRects LayOutHud(glm::vec2 screen);

class HudLayout : public Component {
 public:
  Ref<GameObject> buttonRow;  // scene-set, optional: laid out when present
  Ref<GameObject> moneyLabel;
  Ref<GameObject> upgradeButton;
  Ref<GameObject> hint;
  std::vector<Ref<GameObject>> windows;  // centred and fitted to the screen
  Ref<CameraFollow> camera;
  Ref<GoalPointer> goalPointer;

  template <typename V>
  void Describe(V& v) {
    v("buttonRow", buttonRow);
    v("moneyLabel", moneyLabel);
    v("upgradeButton", upgradeButton);
    v("hint", hint);
    v("windows", windows);
    v("camera", camera);
    v("goalPointer", goalPointer);
  }

  void Awake() override;
  void Update() override;

  const HudRects& rects() const { return rects_; }
  // A button row made in code after the scene loaded (the settings panel's): laid out from the
  // next frame on.
  void AdoptButtonRow(GameObject* row) {
    buttonRow = Ref<GameObject>(row);
    laidOutFor_ = glm::vec2(0.0f);
  }

 private:
  void Apply(glm::vec2 screen);

  glm::vec2 laidOutFor_{0.0f};
  HudRects rects_;
};

}  // namespace sweetshop
