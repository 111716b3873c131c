#pragma once
// The audio device backend: plays the synthesised clips (ClipSynth.h) on SDL's audio device,
// mixing up to kMaxVoices at once. Play() runs on the main thread; the mix runs on SDL's
// audio thread, and the two meet only under the device lock. The clip bank is built before
// the device starts and never changes afterwards.

#include "desktop/ClipSynth.h"
#include "platform/Audio.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sweetshop::desktop {

class SdlAudioBackend final : public AudioBackend {
 public:
  static constexpr int kMaxVoices = 24;  // a newer play takes the oldest voice beyond this

  // nullptr, with a warning, when no audio device opens; the caller keeps the null backend.
  static std::unique_ptr<SdlAudioBackend> Open();
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  void Play(std::string_view clip, float volume) override;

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

  SdlAudioBackend() = default;
  static void Mix(void* user, std::uint8_t* stream, int length);
  void MixInto(float* out, int frames);

  std::uint32_t device_ = 0;
  int channels_ = 2;
  std::vector<Bank> bank_;
  std::array<Voice, kMaxVoices> voices_{};  // guarded by the device lock
  std::uint64_t nextSerial_ = 1;
};

}  // namespace sweetshop::desktop
