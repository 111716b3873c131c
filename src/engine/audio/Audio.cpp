/*
 * Keeps the process-wide sound settings and the wanted music loop apart from the backend, so that
 * the backend can be swapped at any time. One-shot plays are scaled and passed straight on. Music
 * calls first update the shared state, and SendMusic then derives from it what the backend should
 * loop. AudioSource adds the check that its component is active and enabled.
 */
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
  bool musicOn = true;
  std::string music;
  float musicVolume = 1.0f;
};

// Tells the backend what loop should sound under the current switches.
void SendMusic(AudioState& state) {
  // The wanted loop stays in state.music while music is off, so switching it on again needs no new
  // PlayMusic call.
  const bool audible = state.musicOn && !state.music.empty();
  state.backend->SetMusic(audible ? std::string_view(state.music) : std::string_view(),
                          state.musicVolume * state.masterVolume);
}

AudioState& State() {
  static AudioState state;
  return state;
}

// NaN and out-of-range volumes from scene data play at a safe level instead of passing on.
float ClampVolume(float volume) {
  // Written as a negated test so that NaN, which fails every comparison, also gives 0.
  if (!(volume >= 0.0f)) return 0.0f;
  return std::min(volume, 1.0f);
}

}  // namespace

void NullAudioBackend::Play(std::string_view clip, float volume) {
  plays_.push_back({std::string(clip), volume});
}

void NullAudioBackend::SetMusic(std::string_view clip, float /*volume*/) {
  // A volume change for the same loop ends here and does not count as another start.
  if (clip == music_) return;
  music_ = std::string(clip);
  if (!music_.empty()) ++musicStarts_;
}

int NullAudioBackend::PlayCountOf(std::string_view clip) const {
  return static_cast<int>(std::count_if(plays_.begin(), plays_.end(),
                                        [&](const PlayRecord& r) { return r.clip == clip; }));
}

namespace Audio {

void SetBackend(std::unique_ptr<AudioBackend> backend) {
  AudioState& state = State();
  // Null falls back to the silent backend, which keeps the pointer non-null for Backend and Play.
  state.backend = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
  // The new backend has not yet been told of the current loop.
  SendMusic(state);
}

AudioBackend& Backend() {
  return *State().backend;
}

NullAudioBackend& UseNullBackend() {
  auto backend = std::make_unique<NullAudioBackend>();
  // Taken before the move; it stays valid until the backend is next replaced.
  NullAudioBackend& ref = *backend;
  AudioState& state = State();
  state.backend = std::move(backend);
  SendMusic(state);
  return ref;
}

void SetMasterVolume(float volume) {
  AudioState& state = State();
  state.masterVolume = ClampVolume(volume);
  SendMusic(state);
}
float masterVolume() {
  return State().masterVolume;
}
void SetMuted(bool muted) {
  // Read by Play at each call; the backend is not told, so the music loop carries on.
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

void PlayMusic(std::string_view clip, float volume) {
  AudioState& state = State();
  const float clamped = ClampVolume(volume);
  // Compares the clamped volume: repeating a call with volume 3 matches the stored 1 and sends
  // nothing.
  if (clip == state.music && clamped == state.musicVolume) return;
  state.music = std::string(clip);
  state.musicVolume = clamped;
  SendMusic(state);
}

void SetMusicOn(bool on) {
  AudioState& state = State();
  if (on == state.musicOn) return;
  state.musicOn = on;
  SendMusic(state);
}

bool musicOn() {
  return State().musicOn;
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
  // Both factors are clamped before multiplying, so a scale of 3 on a volume of 0.5 gives 0.5: the
  // scale can lower the source's volume but not raise it.
  Audio::Play(otherClip.empty() ? std::string_view(clip) : otherClip,
              ClampVolume(volume) * ClampVolume(volumeScale));
}

}  // namespace sweetshop
