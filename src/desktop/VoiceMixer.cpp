/*
 * Mixes short one-shot sounds and one looping music track into an interleaved float buffer. All
 * clips are synthesised in the constructor, and playing voices point into those banks, so the
 * banks must not change afterwards. Start and SetMusic only record what should play; Mix advances
 * the positions and fades, adds the samples and limits the sum.
 */
#include "desktop/VoiceMixer.h"

#include <algorithm>

namespace sweetshop::desktop {

VoiceMixer::VoiceMixer(int sampleRate) {
  for (std::string_view name : SynthClipNames())
    bank_.push_back({std::string(name), SynthesiseClip(name, sampleRate)});
  for (std::string_view name : SynthMusicNames())
    musicBank_.push_back({std::string(name), SynthesiseMusic(name, sampleRate)});
  // Taken from a synthesised clip when there is one, so the fade follows the rate the samples
  // really have. The clamped fallback keeps the division below from meeting zero.
  const int rate = bank_.empty() ? std::clamp(sampleRate, 8000, 192000) : bank_[0].clip.sampleRate;
  fadeStep_ = 1.0f / (kMusicFadeSeconds * static_cast<float>(rate));
}

// Clips without samples count as not found, so the mixing code can index samples and take a
// remainder by their count.
const SynthClip* VoiceMixer::Find(const std::vector<Bank>& bank, std::string_view name) const {
  for (const Bank& entry : bank)
    if (entry.name == name && !entry.clip.samples.empty()) return &entry.clip;
  return nullptr;
}

// Asking for the current track only changes its volume and cancels a waiting one, even halfway
// through a fade-out. Another name fades the current track out first and queues the new one. An
// empty or unknown name fades to silence, but only the unknown one returns false.
bool VoiceMixer::SetMusic(std::string_view clip, float volume) {
  const SynthClip* found = clip.empty() ? nullptr : Find(musicBank_, clip);
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (found != nullptr && found == music_.clip) {
    music_.target = volume;
    nextMusic_ = nullptr;
  } else {
    music_.target = 0.0f;
    nextMusic_ = found;
    nextMusicVolume_ = volume;
  }
  return found != nullptr || clip.empty();
}

bool VoiceMixer::Start(std::string_view clip, float volume) {
  const SynthClip* found = Find(bank_, clip);
  if (found == nullptr) return false;
  // Takes the first free voice. If all are busy, the lowest serial, the sound started longest ago,
  // is replaced: among serials 7, 5 and 9 it is 5.
  Voice* slot = &voices_[0];
  for (Voice& voice : voices_) {
    if (voice.clip == nullptr) {
      slot = &voice;
      break;
    }
    if (voice.serial < slot->serial) slot = &voice;
  }
  *slot = Voice{found, 0, std::clamp(volume, 0.0f, 1.0f), nextSerial_++};
  return true;
}

void VoiceMixer::MixMusic(float* out, int frames, int channels) {
  for (int f = 0; f < frames; ++f) {
    // Comparing with exactly zero works because the fade below is limited to its target and so
    // lands on it.
    if (music_.clip == nullptr || (music_.gain == 0.0f && music_.target == 0.0f)) {
      // Silent: the next loop, if one waits, starts from its beginning and fades in.
      music_ = MusicVoice{};
      if (nextMusic_ == nullptr) return;
      music_ = MusicVoice{nextMusic_, 0, 0.0f, nextMusicVolume_};
      nextMusic_ = nullptr;
    }
    const std::vector<float>& samples = music_.clip->samples;
    const float s = samples[music_.position] * music_.gain;
    for (int c = 0; c < channels; ++c) out[f * channels + c] += s;
    // Wraps to the first sample, which makes the music loop.
    music_.position = (music_.position + 1) % samples.size();
    if (music_.gain < music_.target) {
      // The gain moves one step per frame, not per channel, so the fade time does not depend on
      // the channel count.
      music_.gain = std::min(music_.target, music_.gain + fadeStep_);
    } else if (music_.gain > music_.target) {
      music_.gain = std::max(music_.target, music_.gain - fadeStep_);
    }
  }
}

// Adds to what out already holds, so the caller must supply a buffer with defined contents,
// silence or another signal, of frames * channels floats.
void VoiceMixer::Mix(float* out, int frames, int channels) {
  if (frames <= 0 || channels <= 0) return;
  MixMusic(out, frames, channels);
  for (Voice& voice : voices_) {
    if (voice.clip == nullptr) continue;
    const std::vector<float>& samples = voice.clip->samples;
    for (int f = 0; f < frames && voice.position < samples.size(); ++f, ++voice.position) {
      const float s = samples[voice.position] * voice.volume;
      for (int c = 0; c < channels; ++c) out[f * channels + c] += s;
    }
    // A finished voice is reset, which frees its slot for Start.
    if (voice.position >= samples.size()) voice = Voice{};
  }
  // Limits after everything is added: two sounds at 0.7 sum to 1.4 and come out as 1.
  for (int i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int VoiceMixer::activeVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [](const Voice& v) { return v.clip != nullptr; }));
}

}  // namespace sweetshop::desktop
