/*
 * Builds the pause menu, the reset question and the three on-screen buttons in code, and keeps the
 * player's settings in step with the preferences, the audio and the labels. Awake creates the
 * widgets; Start loads the settings, applies them and fills the labels. After that each settings
 * button changes settings_ and ends in Store, which applies, saves and redraws. Opening the menu
 * stops game time and closing it restores the earlier speed. Reset and quit only raise flags here.
 */
#include "game/SettingsPanel.h"

#include "engine/audio/Audio.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "framework/GameSounds.h"
#include "game/HudLayout.h"

#include <fmt/format.h>
#include <algorithm>
#include <variant>

namespace sweetshop {

namespace {

// ---- Reading the store --------------------------------------------------------------------

bool ReadFlag(const Prefs& prefs, std::string_view key, bool fallback) {
  // A missing key is normal and falls back silently; a value of another type or number is also
  // replaced, but with a warning.
  const std::optional<Prefs::Value> value = prefs.Get(key);
  if (!value) return fallback;
  // get_if yields null when the stored value is not an int32, so a text or a fraction takes the
  // warning path below.
  const auto* number = std::get_if<std::int32_t>(&*value);
  if (number == nullptr || (*number != 0 && *number != 1)) {
    Log::Warning("settings: \"{}\" in the preferences is not 0 or 1; using {}", key,
                 fallback ? 1 : 0);
    return fallback;
  }
  return *number == 1;
}

std::int32_t ReadScale(const Prefs& prefs) {
  const std::optional<Prefs::Value> value = prefs.Get(PlayerSettings::kRenderScaleKey);
  if (!value) return 100;
  const auto* number = std::get_if<std::int32_t>(&*value);
  const auto& scales = PlayerSettings::kRenderScales;
  // Only the listed scales pass: a stored 80 is an int32 but reads as 100 after the warning.
  if (number == nullptr || std::find(scales.begin(), scales.end(), *number) == scales.end()) {
    Log::Warning("settings: \"{}\" in the preferences is not 100, 75 or 50; using 100",
                 PlayerSettings::kRenderScaleKey);
    return 100;
  }
  return *number;
}

// ---- Widgets ------------------------------------------------------------------------------

// Linear colours, the level's own: the upgrade button's orange, the collect button's green.
const glm::vec4 kDim{0.0f, 0.0f, 0.0f, 0.45f};
const glm::vec4 kWindowColour{0.891f, 0.797f, 0.646f, 0.98f};
const glm::vec4 kRowColour{0.957f, 0.349f, 0.036f, 1.0f};
const glm::vec4 kResumeColour{0.072f, 0.488f, 0.119f, 1.0f};
const glm::vec4 kDangerColour{0.62f, 0.06f, 0.05f, 1.0f};
const glm::vec4 kQuietColour{0.20f, 0.12f, 0.09f, 0.95f};
const glm::vec4 kOnColour{0.072f, 0.488f, 0.119f, 0.95f};
const glm::vec4 kOffColour{0.16f, 0.16f, 0.18f, 0.95f};
const glm::vec4 kInk{0.038f, 0.019f, 0.009f, 1.0f};
const glm::vec4 kWhite{1.0f};

// Square, in pixels of the 1280 x 720 reference screen. The column stays inside the margin the
// upgrade panel leaves at the screen's left edge, so it never covers the panel's tabs.
constexpr float kHudButton = 52.0f;  // three and two gaps fill the HUD's button row
constexpr float kHudGap = 8.0f;
constexpr float kWindowWidth = 420.0f;
constexpr float kRowHeight = 48.0f;
constexpr float kRowGap = 8.0f;

// The text goes on a child object of its own, so a button's object keeps just its Image and
// Button.
Text* Label(Scene& scene, GameObject& object, std::string text, glm::vec4 colour, float size) {
  auto* label = scene.CreateObject("Text", &object.transform())->AddComponent<Text>();
  label->text = std::move(text);
  label->color = colour;
  label->fontSize = size;
  return label;
}

// A button whose handler reaches the panel only while it lives.
Button* MakeButton(SettingsPanel& panel, GameObject& object, glm::vec4 colour,
                   void (SettingsPanel::*action)()) {
  auto* ground = object.AddComponent<Image>();
  ground->sprite = "Button";
  ground->color = colour;
  auto* button = object.AddComponent<Button>();
  // The listener holds a Ref, not the plain pointer, so a press after the panel is gone finds null
  // and does nothing.
  button->AddListener([self = Ref<SettingsPanel>(&panel), action] {
    if (SettingsPanel* live = self.Get()) (live->*action)();
  });
  return button;
}

const char* OnOff(bool on) {
  return on ? "on" : "off";
}

}  // namespace

// ---- PlayerSettings -----------------------------------------------------------------------

PlayerSettings PlayerSettings::Load(const Prefs& prefs) {
  // The member defaults double as the fallbacks, so a new player's empty store yields exactly a
  // default PlayerSettings.
  PlayerSettings s;
  s.soundOn = ReadFlag(prefs, kSoundKey, s.soundOn);
  s.musicOn = ReadFlag(prefs, kMusicKey, s.musicOn);
  s.shadowsOn = ReadFlag(prefs, kShadowsKey, s.shadowsOn);
  s.powerSaver = ReadFlag(prefs, kPowerSaverKey, s.powerSaver);
  s.renderScale = ReadScale(prefs);
  return s;
}

bool PlayerSettings::Save(Prefs& prefs) const {
  // Flags are written as the int32 values 0 and 1, the only form ReadFlag accepts.
  const auto flag = [](bool on) { return Prefs::Value(std::int32_t{on ? 1 : 0}); };
  // All five values go into one Commit, so they are handed to the store together rather than key
  // by key.
  return prefs.Commit({{std::string(kSoundKey), flag(soundOn)},
                       {std::string(kMusicKey), flag(musicOn)},
                       {std::string(kShadowsKey), flag(shadowsOn)},
                       {std::string(kPowerSaverKey), flag(powerSaver)},
                       {std::string(kRenderScaleKey), Prefs::Value(renderScale)}},
                      Flush::Content, Prefs::OnFailure::Keep);
}

// ---- SettingsPanel ------------------------------------------------------------------------

void SettingsPanel::Awake() {
  // The widgets must exist before Start, whose Refresh writes the first text into the labels made
  // empty here.
  Build();
}

void SettingsPanel::Start() {
  settings_ = PlayerSettings::Load(Prefs::Instance());
  // Mute and music state are set before the clip starts, so a player who turned the music off does
  // not hear it begin.
  Apply();
  // Started even when the music is off: ToggleMusic only flips a flag and never starts a clip.
  Audio::PlayMusic(GameSounds::kMusic.clip, GameSounds::kMusic.volume);
  Refresh();
}

void SettingsPanel::OnDestroy() {
  // A level left while paused must not leave the next one frozen.
  if (paused_) Time::SetTimeScale(timeScaleBeforePause_);
  paused_ = false;
}

void SettingsPanel::Update() {
  if (Input::GetKeyDown(Key::Escape)) {
    // Escape closes one layer at a time: the reset question first, then the menu; with neither
    // open it opens the menu.
    if (confirmOpen()) {
      CancelReset();
    } else if (menuOpen()) {
      CloseMenu();
    } else {
      OpenMenu();
    }
  }
  if (Input::GetKeyDown(Key::M)) ToggleMute();
}

bool SettingsPanel::menuOpen() const {
  const GameObject* menu = menu_.Get();
  return menu != nullptr && menu->activeSelf();
}

bool SettingsPanel::confirmOpen() const {
  const GameObject* confirm = confirm_.Get();
  return confirm != nullptr && confirm->activeSelf();
}

void SettingsPanel::OpenMenu() {
  if (GameObject* menu = menu_.Get()) menu->SetActive(true);
  // A second call while paused must stop here. It would save the current time scale of 0 as the
  // one to restore, and closing the menu would leave the game frozen.
  if (paused_) return;
  paused_ = true;
  // Read before it is overwritten: at normal speed 1 is kept here, and CloseMenu puts it back.
  timeScaleBeforePause_ = Time::timeScale();
  Time::SetTimeScale(0.0f);
  scene().SendApplicationPause(true);
}

void SettingsPanel::CloseMenu() {
  // The question is hidden too, so that it does not reappear by itself when the menu is opened
  // next.
  if (GameObject* confirm = confirm_.Get()) confirm->SetActive(false);
  if (GameObject* menu = menu_.Get()) menu->SetActive(false);
  // Without a pause in force there is no saved time scale to restore and no resume to announce.
  if (!paused_) return;
  paused_ = false;
  Time::SetTimeScale(timeScaleBeforePause_);
  scene().SendApplicationPause(false);
}

void SettingsPanel::ToggleSound() {
  settings_.soundOn = !settings_.soundOn;
  Store();
}

void SettingsPanel::ToggleMusic() {
  settings_.musicOn = !settings_.musicOn;
  Store();
}

void SettingsPanel::ToggleMute() {
  // Turns both on only when both are off. With sound on and music off, the first press silences
  // both and the second turns both on; the earlier mix is not remembered.
  const bool on = !settings_.soundOn && !settings_.musicOn;
  settings_.soundOn = on;
  settings_.musicOn = on;
  Store();
}

void SettingsPanel::ToggleShadows() {
  settings_.shadowsOn = !settings_.shadowsOn;
  Store();
}

void SettingsPanel::NextRenderScale() {
  const auto& scales = PlayerSettings::kRenderScales;
  const auto* at = std::find(scales.begin(), scales.end(), settings_.renderScale);
  // Steps to the next listed scale and wraps from the last to the first. The test for `end` comes
  // first, so `at + 1` is never formed past the end; an unlisted value also restarts at the first.
  settings_.renderScale = (at == scales.end() || at + 1 == scales.end()) ? scales[0] : *(at + 1);
  Store();
}

void SettingsPanel::TogglePowerSaver() {
  settings_.powerSaver = !settings_.powerSaver;
  Store();
}

void SettingsPanel::AskReset() {
  if (GameObject* confirm = confirm_.Get()) confirm->SetActive(true);
}

void SettingsPanel::CancelReset() {
  if (GameObject* confirm = confirm_.Get()) confirm->SetActive(false);
}

void SettingsPanel::ConfirmReset() {
  // Only the question closes; the menu stays open and the game paused while the request waits.
  CancelReset();
  // The reset cannot run from a button press inside the scene: ResetProgress needs the game
  // stopped, or its next write would bring the old progress back.
  resetRequested_ = true;
  Log::Info("settings: progress reset asked for");
}

void SettingsPanel::Quit() {
  quitRequested_ = true;
}

void SettingsPanel::Apply() {
  // SetMuted takes the opposite sense of soundOn. Only the audio settings are applied here;
  // shadows, render scale and power saver stay as values in settings_.
  Audio::SetMuted(!settings_.soundOn);
  Audio::SetMusicOn(settings_.musicOn);
}

// The common end of every settings change. A new toggle must call it too, or its value is neither
// saved nor shown.
void SettingsPanel::Store() {
  Apply();
  settings_.Save(Prefs::Instance());
  Refresh();
  Log::Info("settings: sound {}, music {}, shadows {}, render scale {}%, power saver {}",
            OnOff(settings_.soundOn), OnOff(settings_.musicOn), OnOff(settings_.shadowsOn),
            settings_.renderScale, OnOff(settings_.powerSaver));
}

void SettingsPanel::Refresh() {
  // A label whose object is gone is skipped, so Refresh also works on a partly destroyed panel.
  const auto set = [](const Ref<Text>& label, std::string text) {
    if (Text* t = label.Get()) t->SetText(std::move(text));
  };
  set(soundHud_, fmt::format("Sound\n{}", OnOff(settings_.soundOn)));
  set(musicHud_, fmt::format("Music\n{}", OnOff(settings_.musicOn)));
  if (Image* ground = soundHudGround_.Get())
    ground->color = settings_.soundOn ? kOnColour : kOffColour;
  if (Image* ground = musicHudGround_.Get())
    ground->color = settings_.musicOn ? kOnColour : kOffColour;
  set(soundRow_, fmt::format("Sound: {}", OnOff(settings_.soundOn)));
  set(musicRow_, fmt::format("Music: {}", OnOff(settings_.musicOn)));
  set(shadowsRow_, fmt::format("Shadows: {}", OnOff(settings_.shadowsOn)));
  set(scaleRow_, fmt::format("Render scale: {}%", settings_.renderScale));
  set(saverRow_, fmt::format("Power saver: {}", OnOff(settings_.powerSaver)));
}

// Called once, from Awake: a second call would add another set of widgets beside the first.
// Positions are in reference pixels, with y growing downwards.
void SettingsPanel::Build() {
  Scene& s = scene();
  Transform* top = &transform();

  // The on-screen buttons, a row at the top left, in one group the HUD's layout places.
  GameObject* hud = CreateWidgetObject(s, top, "Hud", {0.0f, 0.0f}, {0.0f, 0.0f}, {12.0f, 12.0f},
                                       {3.0f * kHudButton + 2.0f * kHudGap, kHudButton});
  // Buttons stand 60 pixels apart, at 0, 60 and 120. The last ends at 172, the row width that
  // HudSizes reserves.
  const auto hudButton = [&](std::string name, int index, void (SettingsPanel::*action)()) {
    GameObject* object = CreateWidgetObject(
        s, &hud->transform(), std::move(name), {0.0f, 0.0f}, {0.0f, 0.0f},
        {static_cast<float>(index) * (kHudButton + kHudGap), 0.0f}, {kHudButton, kHudButton});
    MakeButton(*this, *object, kQuietColour, action);
    return object;
  };
  Label(s, *hudButton("PauseButton", 0, &SettingsPanel::OpenMenu), "II", kWhite, 30.0f);
  GameObject* sound = hudButton("SoundButton", 1, &SettingsPanel::ToggleSound);
  // The Image is the one MakeButton added; Refresh recolours it to show on or off.
  soundHudGround_ = sound->GetComponent<Image>();
  soundHud_ = Label(s, *sound, "", kWhite, 14.0f);
  GameObject* music = hudButton("MusicButton", 2, &SettingsPanel::ToggleMusic);
  musicHudGround_ = music->GetComponent<Image>();
  musicHud_ = Label(s, *music, "", kWhite, 14.0f);
  // Without a HudLayout in the scene the row simply keeps the 12-pixel offset given above.
  if (HudLayout* layout = s.FindObjectOfType<HudLayout>(true)) layout->AdoptButtonRow(hud);

  // The menu: a dimmed screen that catches every press, and the window on it.
  GameObject* menu = s.CreateObject("Menu", top);
  auto* dim = menu->AddComponent<Panel>();
  dim->color = kDim;
  dim->raycastTarget = true;
  // One menu line. `label` names the member that receives the Text when Refresh has to rewrite it;
  // null marks a fixed caption.
  struct Row {
    const char* name;
    glm::vec4 colour;
    void (SettingsPanel::*action)();
    Ref<Text>* label;
    const char* text;
  };
  // The array's order is the order on screen. Entries with empty text get their caption from
  // Refresh in Start.
  const std::array<Row, 8> rows{{
      {"ResumeButton", kResumeColour, &SettingsPanel::CloseMenu, nullptr, "Resume"},
      {"SoundButton", kRowColour, &SettingsPanel::ToggleSound, &soundRow_, ""},
      {"MusicButton", kRowColour, &SettingsPanel::ToggleMusic, &musicRow_, ""},
      {"ShadowsButton", kRowColour, &SettingsPanel::ToggleShadows, &shadowsRow_, ""},
      {"RenderScaleButton", kRowColour, &SettingsPanel::NextRenderScale, &scaleRow_, ""},
      {"PowerSaverButton", kRowColour, &SettingsPanel::TogglePowerSaver, &saverRow_, ""},
      {"ResetButton", kDangerColour, &SettingsPanel::AskReset, nullptr, "Reset progress..."},
      {"QuitButton", kQuietColour, &SettingsPanel::Quit, nullptr, "Quit"},
  }};
  const float titleHeight = 64.0f;
  // The height follows the number of rows: 64 + 8 * 56 + 12 = 524 pixels, so a new row needs no
  // change here.
  const float windowHeight =
      titleHeight + static_cast<float>(rows.size()) * (kRowHeight + kRowGap) + 12.0f;
  GameObject* window = CreateWidgetObject(s, &menu->transform(), "Window", {0.5f, 0.5f},
                                          {0.5f, 0.5f}, {0.0f, 0.0f}, {kWindowWidth, windowHeight});
  auto* ground = window->AddComponent<Panel>();
  ground->color = kWindowColour;
  // The window takes presses as well, so one that lands between two rows stops at the window.
  ground->raycastTarget = true;
  GameObject* title =
      CreateWidgetObject(s, &window->transform(), "Title", {0.5f, 0.0f}, {0.5f, 0.0f},
                         {0.0f, 10.0f}, {kWindowWidth - 40.0f, 48.0f});
  Label(s, *title, "Paused", kInk, 32.0f);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // Row i starts at 64 + 56 * i: the last one, i = 7, spans 456 to 504 in the 524-pixel window.
    GameObject* object =
        CreateWidgetObject(s, &window->transform(), row.name, {0.5f, 0.0f}, {0.5f, 0.0f},
                           {0.0f, titleHeight + static_cast<float>(i) * (kRowHeight + kRowGap)},
                           {kWindowWidth - 60.0f, kRowHeight});
    MakeButton(*this, *object, row.colour, row.action);
    Text* label = Label(s, *object, row.text, kWhite, 22.0f);
    // Stored through the pointer into the panel's own member, which outlives this local table.
    if (row.label != nullptr) *row.label = label;
  }
  // Starts hidden, in agreement with paused_ being false; only OpenMenu shows it and stops the
  // time together.
  menu->SetActive(false);
  menu_ = menu;

  // The question before a reset, over the menu.
  GameObject* confirm = s.CreateObject("Confirm", top);
  auto* confirmDim = confirm->AddComponent<Panel>();
  confirmDim->color = kDim;
  confirmDim->raycastTarget = true;
  GameObject* box = CreateWidgetObject(s, &confirm->transform(), "Window", {0.5f, 0.5f},
                                       {0.5f, 0.5f}, {0.0f, 0.0f}, {520.0f, 230.0f});
  auto* boxGround = box->AddComponent<Panel>();
  boxGround->color = kWindowColour;
  boxGround->raycastTarget = true;
  GameObject* question = CreateWidgetObject(s, &box->transform(), "Question", {0.5f, 0.0f},
                                            {0.5f, 0.0f}, {0.0f, 20.0f}, {480.0f, 110.0f});
  Label(s, *question,
        "Start the shop again from nothing?\nYour old save and preferences are\nkept beside "
        "the new ones.",
        kInk, 22.0f);
  // Both answers hang from the bottom centre. This one's right edge sits 10 pixels left of it and
  // spans 50 to 250 of the 520-pixel box; the other spans 270 to 470.
  GameObject* yes = CreateWidgetObject(s, &box->transform(), "YesButton", {0.5f, 1.0f},
                                       {1.0f, 1.0f}, {-10.0f, -20.0f}, {200.0f, 52.0f});
  MakeButton(*this, *yes, kDangerColour, &SettingsPanel::ConfirmReset);
  Label(s, *yes, "Reset", kWhite, 22.0f);
  GameObject* no = CreateWidgetObject(s, &box->transform(), "NoButton", {0.5f, 1.0f}, {0.0f, 1.0f},
                                      {10.0f, -20.0f}, {200.0f, 52.0f});
  // Declining hides the question alone, so the player is back in the paused menu.
  MakeButton(*this, *no, kResumeColour, &SettingsPanel::CancelReset);
  Label(s, *no, "Keep playing", kWhite, 22.0f);
  confirm->SetActive(false);
  confirm_ = confirm;
}

}  // namespace sweetshop
