#pragma once
// Sound in the browser: the synthesised clips mixed by the desktop's VoiceMixer and streamed
// through emscripten's OpenAL (Web Audio). There is no audio thread: Pump() runs once per
// animation frame and keeps about a fifth of a second queued, so a slow frame does not break
// up the sound. The browser starts Web Audio only after the player's first touch or click.

#include "desktop/VoiceMixer.h"
#include "engine/audio/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <memory>
#include <vector>

namespace sweetshop::web {

class OpenAlAudioBackend final : public AudioBackend {
 public:
  // nullptr, with a warning, when the browser offers no audio; the caller keeps the null
  // backend.
  static std::unique_ptr<OpenAlAudioBackend> Open();
  ~OpenAlAudioBackend() override;
  OpenAlAudioBackend(const OpenAlAudioBackend&) = delete;
  OpenAlAudioBackend& operator=(const OpenAlAudioBackend&) = delete;

  void Play(std::string_view clip, float volume) override;
  // Refills the buffers the browser has played.
  void Pump();

 private:
  static constexpr int kRate = 48000;
  static constexpr int kFrames = 2048;  // per buffer: 43 ms
  static constexpr int kBuffers = 5;

  OpenAlAudioBackend() = default;
  void Fill(ALuint buffer);

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint source_ = 0;
  std::array<ALuint, kBuffers> buffers_{};
  std::unique_ptr<desktop::VoiceMixer> mixer_;
  std::vector<float> mix_;
  std::vector<short> samples_;
};

}  // namespace sweetshop::web
