#include "desktop/VoiceMixer.h"

#include <algorithm>

namespace sweetshop::desktop {

VoiceMixer::VoiceMixer(int sampleRate) {
  for (std::string_view name : SynthClipNames())
    bank_.push_back({std::string(name), SynthesiseClip(name, sampleRate)});
}

bool VoiceMixer::Start(std::string_view clip, float volume) {
  const SynthClip* found = nullptr;
  for (const Bank& entry : bank_)
    if (entry.name == clip) found = &entry.clip;
  if (found == nullptr || found->samples.empty()) return false;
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

void VoiceMixer::Mix(float* out, int frames, int channels) {
  if (frames <= 0 || channels <= 0) return;
  for (Voice& voice : voices_) {
    if (voice.clip == nullptr) continue;
    const std::vector<float>& samples = voice.clip->samples;
    for (int f = 0; f < frames && voice.position < samples.size(); ++f, ++voice.position) {
      const float s = samples[voice.position] * voice.volume;
      for (int c = 0; c < channels; ++c) out[f * channels + c] += s;
    }
    if (voice.position >= samples.size()) voice = Voice{};
  }
  for (int i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int VoiceMixer::activeVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [](const Voice& v) { return v.clip != nullptr; }));
}

}  // namespace sweetshop::desktop
