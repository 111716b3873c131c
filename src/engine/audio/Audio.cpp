#include "engine/audio/Audio.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace sweetshop {
namespace {

struct AudioState {
  std::unique_ptr<AudioBackend> backend = std::make_unique<NullAudioBackend>();
  float masterVolume = 1.0f;
  bool muted = false;
};

AudioState& State() {
  static AudioState state;
  return state;
}

// NaN and out-of-range volumes from scene data play at a safe level instead of passing on.
float ClampVolume(float volume) {
  if (!(volume >= 0.0f)) return 0.0f;
  return std::min(volume, 1.0f);
}

}  // namespace

void NullAudioBackend::Play(std::string_view clip, float volume) {
  plays_.push_back({std::string(clip), volume});
}

int NullAudioBackend::PlayCountOf(std::string_view clip) const {
  return static_cast<int>(std::count_if(plays_.begin(), plays_.end(),
                                        [&](const PlayRecord& r) { return r.clip == clip; }));
}

namespace Audio {

void SetBackend(std::unique_ptr<AudioBackend> backend) {
  State().backend = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

AudioBackend& Backend() {
  return *State().backend;
}

NullAudioBackend& UseNullBackend() {
  auto backend = std::make_unique<NullAudioBackend>();
  NullAudioBackend& ref = *backend;
  State().backend = std::move(backend);
  return ref;
}

void SetMasterVolume(float volume) {
  State().masterVolume = ClampVolume(volume);
}
float masterVolume() {
  return State().masterVolume;
}
void SetMuted(bool muted) {
  State().muted = muted;
}
bool muted() {
  return State().muted;
}

void Play(std::string_view clip, float volume) {
  AudioState& state = State();
  if (clip.empty() || state.muted) return;
  state.backend->Play(clip, ClampVolume(volume) * state.masterVolume);
}

}  // namespace Audio

void AudioSource::Awake() {
  if (playOnAwake && isActiveAndEnabled()) Play();
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  Audio::Play(clip, volume);
}

void AudioSource::PlayOneShot(std::string_view otherClip, float volumeScale) {
  if (!isActiveAndEnabled()) return;
  Audio::Play(otherClip.empty() ? std::string_view(clip) : otherClip,
              ClampVolume(volume) * ClampVolume(volumeScale));
}

}  // namespace sweetshop
