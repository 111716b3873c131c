#include "desktop/SdlAudioBackend.h"

#include "platform/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace sweetshop::desktop {

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning("desktop: no audio: {}", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SdlAudioBackend> out(new SdlAudioBackend());
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;  // ~10 ms: a blip follows the step that caused it
  want.callback = &SdlAudioBackend::Mix;
  want.userdata = out.get();
  SDL_AudioSpec have{};
  out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (out->device_ == 0) {
    Log::Warning("desktop: no audio device: {}", SDL_GetError());
    return nullptr;  // the destructor quits the audio subsystem
  }
  out->channels_ = std::max<int>(1, have.channels);
  for (std::string_view name : SynthClipNames())
    out->bank_.push_back({std::string(name), SynthesiseClip(name, have.freq)});
  SDL_PauseAudioDevice(out->device_, 0);
  Log::Info("desktop: audio {} Hz, {} channels", have.freq, out->channels_);
  return out;
}

SdlAudioBackend::~SdlAudioBackend() {
  // Closing waits for the callback to return; only then may the bank go.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::Play(std::string_view clip, float volume) {
  const SynthClip* found = nullptr;
  for (const Bank& entry : bank_)
    if (entry.name == clip) found = &entry.clip;
  if (found == nullptr || found->samples.empty()) return;  // unknown names stay silent
  volume = std::clamp(volume, 0.0f, 1.0f);

  SDL_LockAudioDevice(device_);
  Voice* slot = &voices_[0];
  for (Voice& voice : voices_) {
    if (voice.clip == nullptr) {
      slot = &voice;
      break;
    }
    if (voice.serial < slot->serial) slot = &voice;
  }
  *slot = Voice{found, 0, volume, nextSerial_++};
  SDL_UnlockAudioDevice(device_);
}

void SdlAudioBackend::Mix(void* user, std::uint8_t* stream, int length) {
  auto* self = static_cast<SdlAudioBackend*>(user);
  std::memset(stream, 0, static_cast<std::size_t>(length));
  const int frames = length / static_cast<int>(sizeof(float)) / self->channels_;
  // The device was opened for 32-bit floats; its buffer is aligned for them.
  self->MixInto(reinterpret_cast<float*>(stream), frames);
}

// Runs on the audio thread with the device lock held.
void SdlAudioBackend::MixInto(float* out, int frames) {
  for (Voice& voice : voices_) {
    if (voice.clip == nullptr) continue;
    const std::vector<float>& samples = voice.clip->samples;
    for (int f = 0; f < frames && voice.position < samples.size(); ++f, ++voice.position) {
      float s = samples[voice.position] * voice.volume;
      for (int c = 0; c < channels_; ++c) out[f * channels_ + c] += s;
    }
    if (voice.position >= samples.size()) voice = Voice{};
  }
  for (int i = 0; i < frames * channels_; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace sweetshop::desktop
