#pragma once
// Mixes plays of synthesised clips into an interleaved float buffer: the heart of the audio
// device backend, without the device. Up to kMaxVoices plays sound at once; a new play beyond
// that takes the voice of the oldest. Beside them one music loop plays round and round; its
// gain moves linearly to its target over kMusicFadeSeconds, so starting, stopping or changing
// the loop never clicks (a change fades the old loop out, then the new one in). Not
// thread-safe: the device backend calls it under the device lock.

#include "desktop/ClipSynth.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop::desktop {

class VoiceMixer {
 public:
  static constexpr int kMaxVoices = 24;
  static constexpr float kMusicFadeSeconds = 0.25f;

  // Builds every known clip at `sampleRate`.
  explicit VoiceMixer(int sampleRate);

  // False (and silence) for a name without a clip. `volume` is clamped to 0..1.
  bool Start(std::string_view clip, float volume);
  // Loops the music `clip` at `volume` (clamped to 0..1); an empty name fades the music out.
  // False (and a fade out) for a name without a loop.
  bool SetMusic(std::string_view clip, float volume);
  // Adds the playing voices into `out` (`frames` x `channels`, interleaved; not cleared
  // here), then clamps every sample to -1..1. Finished voices free their slot.
  void Mix(float* out, int frames, int channels);
  int activeVoices() const;
  // True while a loop sounds or fades.
  bool musicPlaying() const { return music_.clip != nullptr; }

 private:
  struct Bank {
    std::string name;
    SynthClip clip;
  };
  struct Voice {
    const SynthClip* clip = nullptr;  // null: free
    std::size_t position = 0;
    float volume = 0.0f;
    std::uint64_t serial = 0;
  };
  struct MusicVoice {
    const SynthClip* clip = nullptr;  // null: silent
    std::size_t position = 0;
    float gain = 0.0f;
    float target = 0.0f;
  };
  void MixMusic(float* out, int frames, int channels);
  const SynthClip* Find(const std::vector<Bank>& bank, std::string_view name) const;

  std::vector<Bank> bank_;  // never changes after construction: voices point into it
  std::vector<Bank> musicBank_;
  MusicVoice music_;
  const SynthClip* nextMusic_ = nullptr;  // waits for the current loop to fade out
  float nextMusicVolume_ = 0.0f;
  float fadeStep_ = 0.0f;  // gain change per frame
  std::array<Voice, kMaxVoices> voices_{};
  std::uint64_t nextSerial_ = 1;
};

}  // namespace sweetshop::desktop
