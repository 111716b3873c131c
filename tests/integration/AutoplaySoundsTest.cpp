// Ten minutes of level 1 played by the autopilot sound every one of the game's effects at least
// once, with the music looping from the start; the null backend counts what would have played.

#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/ui/Input.h"
#include "framework/GameSounds.h"
#include "game/GameComponents.h"
#include "game/Level.h"
#include "pilot/Autopilot.h"
#include "player/Joystick.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <array>

namespace sweetshop {
namespace {

class AutoplaySounds : public test::DataDirTest {};

TEST_F(AutoplaySounds, TenMinutesOfPlaySoundEveryEffectAndTheMusic) {
  RegisterGameComponents();
  Input::Reset();
  Joystick::direction = {0.0f, 0.0f};
  Audio::SetMuted(false);
  Audio::SetMusicOn(true);
  NullAudioBackend& audio = Audio::UseNullBackend();
  {
    Scene scene;
    ASSERT_TRUE(LoadLevel(scene, 1).ok);
    ASSERT_NE(AttachAutopilot(scene, 1), nullptr);
    for (int frame = 0; frame < 10 * 60 * 60; ++frame) scene.Tick(1.0f / 60.0f);
    scene.SendApplicationQuit();
  }
  EXPECT_EQ(audio.music(), GameSounds::kMusic.clip);
  const std::array<GameSounds::Sound, 7> effects{
      GameSounds::kPickUp, GameSounds::kPlace,   GameSounds::kPurchase, GameSounds::kSale,
      GameSounds::kMoney,  GameSounds::kUpgrade, GameSounds::kFull};
  for (const GameSounds::Sound& sound : effects)
    EXPECT_GE(audio.PlayCountOf(sound.clip), 1) << "\"" << sound.clip << "\" never played";
  Audio::PlayMusic("");
  Audio::SetBackend(nullptr);
}

}  // namespace
}  // namespace sweetshop
