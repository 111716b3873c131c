#pragma once
// SettingsPanel: the pause menu and the player's settings, with the sound and music buttons
// that stay on screen. It builds its own widgets under its object when it is created:
//
//   <object>/Hud                       the on-screen buttons, one group a layout can move
//   <object>/Hud/PauseButton           opens the menu (as Esc does)
//   <object>/Hud/SoundButton           sound effects on/off (as M does, with the music)
//   <object>/Hud/MusicButton           music on/off
//   <object>/Menu                      hidden at first; a dimmed screen with the window
//   <object>/Menu/Window/<Row>Button   Resume, Sound, Music, Shadows, RenderScale,
//                                      PowerSaver, Reset, Quit
//   <object>/Confirm                   hidden at first; the question before a reset
//   <object>/Confirm/Window/YesButton, NoButton
//
// Keys: Esc opens the menu and, while it is open, closes the question or the menu; M switches
// sound and music off together, or both on again when both are off.
//
// While the menu is open the game is paused: the time scale is 0 (game time, physics,
// routines and timers stand still; the widgets still answer) and the scene hears
// SendApplicationPause(true); closing it restores the time scale it found and sends
// SendApplicationPause(false).
//
// Settings live in the preferences store (Prefs::Instance()) under "soundOn", "musicOn",
// "shadowsOn", "powerSaver" (ints 0/1) and "renderScale" (percent: 100, 75 or 50). They are
// read at start and written at each change, in one write. A stored value of the wrong type or
// out of range is logged at warning level and read as the default. The game applies sound and
// music itself (Audio); graphics and power saving are the front end's to read from
// settings().
//
// Reset and quit are requests: the front end carries them out between frames
// (resetRequested(), quitRequested()), so no write of the running game can follow a reset.
//
// Scene-set: nothing. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sweetshop {

class Button;
class Image;
class Prefs;
class Text;

struct PlayerSettings {
  bool soundOn = true;
  bool musicOn = true;
  bool shadowsOn = true;
  bool powerSaver = false;
  std::int32_t renderScale = 100;  // percent of the window's pixels the 3D scene is drawn at

  static constexpr std::array<std::int32_t, 3> kRenderScales{100, 75, 50};
  static constexpr std::string_view kSoundKey = "soundOn";
  static constexpr std::string_view kMusicKey = "musicOn";
  static constexpr std::string_view kShadowsKey = "shadowsOn";
  static constexpr std::string_view kPowerSaverKey = "powerSaver";
  static constexpr std::string_view kRenderScaleKey = "renderScale";

  // The stored settings; anything missing is its default, anything broken too (logged).
  static PlayerSettings Load(const Prefs& prefs);
  // Writes all five keys in one write; false when the write failed (logged by the store).
  bool Save(Prefs& prefs) const;
  bool operator==(const PlayerSettings&) const = default;
};

class SettingsPanel : public Component {
 public:
  template <typename V>
  void Describe(V& /*v*/) {}

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  const PlayerSettings& settings() const { return settings_; }
  bool menuOpen() const;
  bool confirmOpen() const;
  bool resetRequested() const { return resetRequested_; }
  bool quitRequested() const { return quitRequested_; }

  // What the buttons and keys do; public for tests and tools.
  void OpenMenu();
  void CloseMenu();
  void ToggleSound();
  void ToggleMusic();
  void ToggleShadows();
  void NextRenderScale();
  void TogglePowerSaver();
  void AskReset();
  void ConfirmReset();
  void CancelReset();
  void Quit();
  // The M key: both off, or both on when both are off.
  void ToggleMute();

 private:
  void Build();
  void Apply();
  void Store();
  void Refresh();

  PlayerSettings settings_;
  bool paused_ = false;
  float timeScaleBeforePause_ = 1.0f;
  bool resetRequested_ = false;
  bool quitRequested_ = false;

  Ref<GameObject> menu_;
  Ref<GameObject> confirm_;
  Ref<Text> soundHud_;
  Ref<Text> musicHud_;
  Ref<Text> soundRow_;
  Ref<Text> musicRow_;
  Ref<Text> shadowsRow_;
  Ref<Text> scaleRow_;
  Ref<Text> saverRow_;
  Ref<Image> soundHudGround_;
  Ref<Image> musicHudGround_;
};

}  // namespace sweetshop
