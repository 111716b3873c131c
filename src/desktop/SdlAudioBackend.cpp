#include "desktop/SdlAudioBackend.h"

#include "desktop/GlContext.h"
#include "engine/core/Log.h"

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
  out->device_ = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (out->device_ == 0) {
    Log::Warning("desktop: no audio device: {}", SDL_GetError());
    return nullptr;  // the destructor quits the audio subsystem
  }
  out->channels_ = std::max<int>(1, have.channels);
  // Made before the device starts, so the audio thread never sees it half built.
  out->mixer_ = std::make_unique<VoiceMixer>(have.freq);
  SDL_PauseAudioDevice(out->device_, 0);
  Log::Info("desktop: audio {} Hz, {} channels", have.freq, out->channels_);
  return out;
}

SdlAudioBackend::~SdlAudioBackend() {
  // Closing waits for the callback to return; only then may the mixer go.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  ReleaseSdlIfUnused();
}

void SdlAudioBackend::Play(std::string_view clip, float volume) {
  SDL_LockAudioDevice(device_);
  mixer_->Start(clip, volume);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudioBackend::SetMusic(std::string_view clip, float volume) {
  SDL_LockAudioDevice(device_);
  mixer_->SetMusic(clip, volume);
  SDL_UnlockAudioDevice(device_);
}

int SdlAudioBackend::activeVoices() const {
  SDL_LockAudioDevice(device_);
  const int n = mixer_->activeVoices();
  SDL_UnlockAudioDevice(device_);
  return n;
}

// Runs on the audio thread with the device lock held.
void SdlAudioBackend::Mix(void* user, std::uint8_t* stream, int length) {
  auto* self = static_cast<SdlAudioBackend*>(user);
  std::memset(stream, 0, static_cast<std::size_t>(length));
  if (!self->mixer_) return;
  const int frames = length / static_cast<int>(sizeof(float)) / self->channels_;
  // The device was opened for 32-bit floats; its buffer is aligned for them.
  self->mixer_->Mix(reinterpret_cast<float*>(stream), frames, self->channels_);
}

}  // namespace sweetshop::desktop
