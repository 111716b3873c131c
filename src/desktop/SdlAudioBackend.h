#pragma once
// The audio device backend: plays the synthesised clips (ClipSynth.h) on SDL's audio device
// through a VoiceMixer. Play() runs on the main thread and the mix on SDL's audio thread; the
// two meet only under the device lock.

#include "desktop/VoiceMixer.h"
#include "engine/audio/Audio.h"

#include <cstdint>
#include <memory>

namespace sweetshop::desktop {

class SdlAudioBackend final : public AudioBackend {
 public:
  // nullptr, with a warning, when no audio device opens; the caller keeps the null backend.
  static std::unique_ptr<SdlAudioBackend> Open();
  ~SdlAudioBackend() override;
  SdlAudioBackend(const SdlAudioBackend&) = delete;
  SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

  // Unknown clip names stay silent.
  void Play(std::string_view clip, float volume) override;
  void SetMusic(std::string_view clip, float volume) override;
  int activeVoices() const;

 private:
  SdlAudioBackend() = default;
  static void Mix(void* user, std::uint8_t* stream, int length);

  std::uint32_t device_ = 0;
  int channels_ = 2;
  std::unique_ptr<VoiceMixer> mixer_;  // guarded by the device lock once the device runs
};

}  // namespace sweetshop::desktop
