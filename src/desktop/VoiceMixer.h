#pragma once
// Mixes plays of synthesised clips into an interleaved float buffer: the heart of the audio
// device backend, without the device. Up to kMaxVoices plays sound at once; a new play beyond
// that takes the voice of the oldest. Not thread-safe: the device backend calls it under the
// device lock.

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

  // Builds every known clip at `sampleRate`.
  explicit VoiceMixer(int sampleRate);

  // False (and silence) for a name without a clip. `volume` is clamped to 0..1.
  bool Start(std::string_view clip, float volume);
  // Adds the playing voices into `out` (`frames` x `channels`, interleaved; not cleared
  // here), then clamps every sample to -1..1. Finished voices free their slot.
  void Mix(float* out, int frames, int channels);
  int activeVoices() const;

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
  std::vector<Bank> bank_;  // never changes after construction: voices point into it
  std::array<Voice, kMaxVoices> voices_{};
  std::uint64_t nextSerial_ = 1;
};

}  // namespace sweetshop::desktop
