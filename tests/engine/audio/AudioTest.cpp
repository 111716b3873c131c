// Audio: sources play through the process backend; the null backend lets tests count plays.

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <limits>

namespace sweetshop {
namespace {

// The volume, the mute, the music and the backend belong to the whole process, not to a scene, so
// they are reset around every test. GoogleTest builds a new fixture for each test and its members
// before SetUp, so the null backend is in place before the source exists.
class Audio_NullBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    Audio::SetMuted(false);
    Audio::SetMasterVolume(1.0f);
  }
  void TearDown() override {
    Audio::SetMuted(false);
    Audio::SetMasterVolume(1.0f);
    // The music that was asked for and its switch outlive a change of backend, so removing the
    // backend alone would let them leak into the next test.
    Audio::PlayMusic("");
    Audio::SetMusicOn(true);
    Audio::SetBackend(nullptr);
  }
  NullAudioBackend& backend = Audio::UseNullBackend();
  Scene scene;
  GameObject* pile = scene.CreateObject("MoneyArea");
  AudioSource* source = pile->AddComponent<AudioSource>();
};

// Three plays are recorded in call order. Play and the plain PlayOneShot use the source's own clip
// at 0.5, while the last call names another clip and scales the source's volume: 0.5 * 0.5 = 0.25.
TEST_F(Audio_NullBackend, ASourcePlaysItsClipThroughTheBackend) {
  source->clip = "money";
  source->volume = 0.5f;
  source->Play();
  source->PlayOneShot();
  source->PlayOneShot("pop", 0.5f);
  EXPECT_EQ(backend.playCount(), 3);
  EXPECT_EQ(backend.PlayCountOf("money"), 2);
  EXPECT_EQ(backend.PlayCountOf("pop"), 1);
  EXPECT_FLOAT_EQ(backend.plays()[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(backend.plays()[2].volume, 0.25f);
}

// Four reasons for silence are tried in turn, each undone before the next: a disabled source, an
// inactive object, no clip, and the mute. The last Play brings the count to exactly 1, so the
// earlier calls were dropped and not kept for later.
TEST_F(Audio_NullBackend, NothingReachesTheBackendFromAnIdleSourceOrWhileMuted) {
  source->clip = "money";
  source->SetEnabled(false);
  source->Play();
  source->SetEnabled(true);
  pile->SetActive(false);
  source->PlayOneShot();
  pile->SetActive(true);
  source->clip.clear();
  source->Play();
  source->clip = "money";
  Audio::SetMuted(true);
  source->Play();
  EXPECT_EQ(backend.playCount(), 0);
  Audio::SetMuted(false);
  source->Play();
  EXPECT_EQ(backend.playCount(), 1);
}

TEST_F(Audio_NullBackend, VolumesAreClampedAndScaledByTheMasterVolume) {
  source->clip = "money";
  Audio::SetMasterVolume(0.5f);
  // The source's volume is clamped to 0..1 before the master volume of 0.5 is applied: 2 becomes 1
  // and then 0.5, where scaling first would give 1. NaN counts as 0.
  for (float volume : {2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f}) {
    source->volume = volume;
    source->Play();
  }
  ASSERT_EQ(backend.playCount(), 4);
  EXPECT_FLOAT_EQ(backend.plays()[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(backend.plays()[1].volume, 0.0f);
  EXPECT_FLOAT_EQ(backend.plays()[2].volume, 0.0f);
  EXPECT_FLOAT_EQ(backend.plays()[3].volume, 0.25f);
}

TEST_F(Audio_NullBackend, PlayOnAwakePlaysOnceWhenTheObjectFirstBecomesActive) {
  // Created inactive, so that the clip and playOnAwake are set before the object first becomes
  // active.
  GameObject* chime = scene.CreateObject("Chime", nullptr, false);
  auto* awakeSource = chime->AddComponent<AudioSource>();
  awakeSource->clip = "chime";
  awakeSource->playOnAwake = true;
  EXPECT_EQ(backend.playCount(), 0);
  chime->SetActive(true);
  // Switching off and on again must not replay the clip, so the count stays at 1.
  chime->SetActive(false);
  chime->SetActive(true);
  EXPECT_EQ(backend.PlayCountOf("chime"), 1);
}

// The music switch is separate from the effects' mute, and a backend installed later (the
// audio device opens after the level has started) hears the loop that was asked for.
TEST_F(Audio_NullBackend, MusicFollowsItsSwitchAndReachesABackendInstalledLater) {
  Audio::PlayMusic("music", 0.5f);
  EXPECT_EQ(backend.music(), "music");
  Audio::SetMuted(true);
  EXPECT_EQ(backend.music(), "music") << "muting the effects leaves the music alone";
  Audio::SetMusicOn(false);
  EXPECT_EQ(backend.music(), "");
  // Installed while the music is switched off, so it hears nothing yet. The fixture's backend has
  // been replaced by now, and the checks read the new one.
  NullAudioBackend& later = Audio::UseNullBackend();
  EXPECT_EQ(later.music(), "");
  Audio::SetMusicOn(true);
  EXPECT_EQ(later.music(), "music");
  // This one is installed while the switch is on, so it gets the loop at once. That is the single
  // start counted at the end.
  NullAudioBackend& again = Audio::UseNullBackend();
  EXPECT_EQ(again.music(), "music");
  Audio::PlayMusic("music", 0.5f);  // asking again does not restart the loop
  EXPECT_EQ(again.musicStarts(), 1);
}

}  // namespace
}  // namespace sweetshop
