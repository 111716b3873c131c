// The pause menu and the player's settings: Esc and the on-screen button pause game time,
// the sound and music buttons (and M) switch the audio and show it, every setting survives a
// restart, broken stored values fall back to defaults, and a reset asks first.

#include "game/SettingsPanel.h"

#include "engine/audio/Audio.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Input.h"
#include "engine/ui/Widgets.h"
#include "support/TempDataDir.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {
namespace {

// Keeps each pause notification in the order it came, so a test can compare the whole sequence and
// catch a missing, doubled or swapped call.
class PauseJournal : public Component {
 public:
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
  std::vector<bool> pauses;
};

// Runs the panel in a real scene over the null audio backend, so a test reads the effect from
// Audio, Time and Prefs as well as from the panel. Audio and Input are shared by the whole
// process; they are put back before and after each test, or one test's muted state would reach the
// next.
class SettingsPanelTest : public test::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    Input::Reset();
    Audio::SetMuted(false);
    Audio::SetMusicOn(true);
    audio_ = &Audio::UseNullBackend();
  }
  void TearDown() override {
    // The scene goes first, so its components are destroyed while input, audio and the data
    // directory are still in place.
    scene_.reset();
    Input::Reset();
    Audio::SetMuted(false);
    Audio::SetMusicOn(true);
    Audio::PlayMusic("");
    Audio::SetBackend(nullptr);
    DataDirTest::TearDown();
  }

  // A fresh scene with the panel, started: what a start of the game does.
  SettingsPanel& Start() {
    // When called twice in a test, the new scene is built before the assignment destroys the old
    // one. References to the earlier panel dangle from then on; only panel_ is brought up to date.
    scene_ = std::make_unique<Scene>();
    scene_->MakeCurrent();
    Input::SetScreenSize(1280, 720);
    panel_ = scene_->CreateObject("Settings")->AddComponent<SettingsPanel>();
    // One frame runs the panel's start-up; the lookups by path need its buttons to exist.
    test::TickFrames(*scene_, 1);
    return *panel_;
  }
  GameObject* Find(std::string_view path) const { return scene_->Find(path); }
  // Ticks no frame, so a check right after it sees what the click itself changed. The assertion
  // leaves only this helper: a missing button fails the test, but the lines after the call still
  // run.
  void Click(std::string_view path) const {
    GameObject* object = Find(path);
    ASSERT_NE(object, nullptr) << path << " is not on screen";
    object->GetComponent<Button>()->Click();
  }
  // A missing object gives a text that no check expects, so the comparison fails with a readable
  // message. An object that is found must carry a Text.
  std::string TextOf(std::string_view path) const {
    GameObject* object = Find(path);
    return object == nullptr ? "<missing>" : object->GetComponent<Text>()->text;
  }
  // One frame with the key down and one with it up, so that the next call with the same key counts
  // as a new press.
  void PressKey(Key key) {
    Input::Feed::KeyDown(key);
    test::TickFrames(*scene_, 1);
    Input::Feed::KeyUp(key);
    test::TickFrames(*scene_, 1);
  }

  std::unique_ptr<Scene> scene_;
  // Owned by scene_ and replaced by each Start().
  SettingsPanel* panel_ = nullptr;
  NullAudioBackend* audio_ = nullptr;
};

TEST_F(SettingsPanelTest, EverySettingIsKeptAcrossARestart) {
  Start();
  Click("Settings/Hud/SoundButton");
  Click("Settings/Hud/MusicButton");
  Click("Settings/Hud/PauseButton");
  Click("Settings/Menu/Window/ShadowsButton");
  Click("Settings/Menu/Window/RenderScaleButton");
  Click("Settings/Menu/Window/PowerSaverButton");
  // A copy, because the second Start() destroys the panel it came from.
  const PlayerSettings chosen = panel_->settings();
  EXPECT_FALSE(chosen.soundOn);
  EXPECT_FALSE(chosen.musicOn);
  EXPECT_FALSE(chosen.shadowsOn);
  EXPECT_EQ(chosen.renderScale, 75);
  EXPECT_TRUE(chosen.powerSaver);

  // The next start reads the file, not memory.
  Prefs::Instance().Reload();
  // Audio is set to the opposite of the choices made above, so the muted and music-off states
  // checked below can only come from the stored settings.
  Audio::SetMuted(false);
  Audio::SetMusicOn(true);
  SettingsPanel& again = Start();
  EXPECT_EQ(again.settings(), chosen);
  EXPECT_TRUE(Audio::muted());
  EXPECT_FALSE(Audio::musicOn());
  EXPECT_EQ(audio_->music(), "") << "music switched off must stay silent after a restart";
  EXPECT_EQ(TextOf("Settings/Hud/SoundButton/Text"), "Sound\noff");
  EXPECT_EQ(TextOf("Settings/Hud/MusicButton/Text"), "Music\noff");
}

TEST_F(SettingsPanelTest, AFirstStartPlaysTheMusicWithEverythingOn) {
  SettingsPanel& panel = Start();
  EXPECT_EQ(panel.settings(), PlayerSettings{});
  EXPECT_EQ(audio_->music(), "music");
  EXPECT_FALSE(Audio::muted());
  EXPECT_EQ(TextOf("Settings/Hud/SoundButton/Text"), "Sound\non");
  // Loading defaults must not turn them into stored choices.
  EXPECT_FALSE(Prefs::Instance().HasKey(PlayerSettings::kSoundKey)) << "nothing written at start";
}

TEST_F(SettingsPanelTest, EscapeAndThePauseButtonStopGameTimeUntilResumed) {
  Start();
  auto* journal = scene_->CreateObject("journal")->AddComponent<PauseJournal>();
  // A scale other than 1 tells restoring the old speed apart from merely setting normal speed.
  Time::SetTimeScale(10.0f);  // the speed-up switch was on
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Esc" : "pause button");
    if (byKey) {
      PressKey(Key::Escape);
    } else {
      Click("Settings/Hud/PauseButton");
    }
    ASSERT_TRUE(panel_->menuOpen());
    const double pausedAt = scene_->clock().time;
    test::TickFrames(*scene_, 30);
    // The comparison is exact because the clock must not move at all during the 30 frames.
    EXPECT_EQ(scene_->clock().time, pausedAt) << "game time ran on under the menu";
    if (byKey) {
      PressKey(Key::Escape);
    } else {
      Click("Settings/Menu/Window/ResumeButton");
    }
    EXPECT_FALSE(panel_->menuOpen());
    EXPECT_FLOAT_EQ(Time::timeScale(), 10.0f) << "resuming keeps the speed the game had";
    test::TickFrames(*scene_, 1);
    EXPECT_GT(scene_->clock().time, pausedAt);
  }
  // Two rounds with one pause and one resume each, the first by key and the second by button. A
  // repeated notification would lengthen the list.
  EXPECT_EQ(journal->pauses, (std::vector<bool>{true, false, true, false}));
  // TearDown leaves the time scale alone, so the test puts it back itself.
  Time::SetTimeScale(1.0f);
}

TEST_F(SettingsPanelTest, MSwitchesSoundAndMusicOffTogetherAndTheButtonsShowIt) {
  Start();
  PressKey(Key::M);
  EXPECT_TRUE(Audio::muted());
  EXPECT_FALSE(Audio::musicOn());
  EXPECT_EQ(TextOf("Settings/Hud/SoundButton/Text"), "Sound\noff");
  EXPECT_EQ(TextOf("Settings/Hud/MusicButton/Text"), "Music\noff");
  Audio::Play("pickup");
  EXPECT_EQ(audio_->PlayCountOf("pickup"), 0);
  PressKey(Key::M);
  EXPECT_FALSE(Audio::muted());
  EXPECT_TRUE(Audio::musicOn());
  EXPECT_EQ(audio_->music(), "music");
  // With only the music off, M silences the effects too rather than bringing music back.
  Click("Settings/Hud/MusicButton");
  PressKey(Key::M);
  EXPECT_TRUE(Audio::muted());
  EXPECT_FALSE(Audio::musicOn());
}

TEST_F(SettingsPanelTest, BrokenStoredSettingsAreReadAsDefaultsWithAWarning) {
  struct Case {
    std::string_view key;
    Prefs::Value value;
  };
  // One value of the wrong type and three integers that the settings do not accept.
  const std::vector<Case> cases{{PlayerSettings::kSoundKey, Prefs::Value(std::string("yes"))},
                                {PlayerSettings::kMusicKey, Prefs::Value(std::int32_t{7})},
                                {PlayerSettings::kRenderScaleKey, Prefs::Value(std::int32_t{33})},
                                {PlayerSettings::kPowerSaverKey, Prefs::Value(std::int32_t{-1})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    // Cleared in each round, so only one broken key is stored and the other settings have nothing
    // to load.
    Prefs::Instance().DeleteAll();
    Prefs::Instance().Commit({{std::string(c.key), c.value}});
    // Created inside the loop, so a warning from an earlier case cannot satisfy the check for this
    // one.
    CaptureSink log;
    EXPECT_EQ(PlayerSettings::Load(Prefs::Instance()), PlayerSettings{});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, c.key)) << "the bad value must be reported";
  }
}

TEST_F(SettingsPanelTest, AResetIsOnlyAskedForAfterTheQuestionIsAnsweredYes) {
  Start();
  Click("Settings/Hud/PauseButton");
  Click("Settings/Menu/Window/ResetButton");
  EXPECT_TRUE(panel_->confirmOpen());
  EXPECT_FALSE(panel_->resetRequested());
  Click("Settings/Confirm/Window/NoButton");
  EXPECT_FALSE(panel_->confirmOpen());
  EXPECT_FALSE(panel_->resetRequested());
  Click("Settings/Menu/Window/ResetButton");
  PressKey(Key::Escape);  // Esc answers "no" too, and leaves the menu open
  EXPECT_FALSE(panel_->confirmOpen());
  EXPECT_TRUE(panel_->menuOpen());
  EXPECT_FALSE(panel_->resetRequested());
  Click("Settings/Menu/Window/ResetButton");
  Click("Settings/Confirm/Window/YesButton");
  EXPECT_TRUE(panel_->resetRequested());
  // Reset and quit are separate requests: answering yes must not raise the other one.
  EXPECT_FALSE(panel_->quitRequested());
  Click("Settings/Menu/Window/QuitButton");
  EXPECT_TRUE(panel_->quitRequested());
}

}  // namespace
}  // namespace sweetshop
