/*
 * Streams mixed game sound through one OpenAL source and a fixed set of buffers. Open makes the
 * device, context, source and buffers, fills and queues them all and starts playback; from then on
 * Pump has to be called regularly to refill the buffers the source has finished. Play only starts
 * a voice in the mixer, so a clip reaches the source with a later Fill.
 */
#include "web/browser/OpenAlAudioBackend.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace sweetshop::web {

std::unique_ptr<OpenAlAudioBackend> OpenAlAudioBackend::Open() {
  // Owned from the start, so each early return below runs the destructor, which frees what was
  // made so far.
  std::unique_ptr<OpenAlAudioBackend> out(new OpenAlAudioBackend());
  out->device_ = alcOpenDevice(nullptr);
  if (out->device_ == nullptr) {
    Log::Warning("web: no audio in this browser");
    return nullptr;
  }
  // The 0 ends the attribute list.
  const ALCint attributes[] = {ALC_FREQUENCY, kRate, 0};
  out->context_ = alcCreateContext(out->device_, attributes);
  if (out->context_ == nullptr || alcMakeContextCurrent(out->context_) == ALC_FALSE) {
    Log::Warning("web: no audio context in this browser");
    return nullptr;
  }
  alGenSources(1, &out->source_);
  alGenBuffers(kBuffers, out->buffers_.data());
  if (alGetError() != AL_NO_ERROR) {
    Log::Warning("web: cannot make the audio buffers");
    return nullptr;
  }
  out->mixer_ = std::make_unique<desktop::VoiceMixer>(kRate);
  // Two floats per frame, left and right interleaved.
  out->mix_.resize(static_cast<std::size_t>(kFrames) * 2);
  out->samples_.resize(out->mix_.size());
  for (const ALuint buffer : out->buffers_) out->Fill(buffer);
  alSourceQueueBuffers(out->source_, kBuffers, out->buffers_.data());
  alSourcePlay(out->source_);
  Log::Info("web: audio {} Hz, 2 channels", kRate);
  return out;
}

OpenAlAudioBackend::~OpenAlAudioBackend() {
  if (source_ != 0) {
    // A buffer still attached to a source cannot be deleted, so the source goes first; likewise
    // the context goes before its device.
    alSourceStop(source_);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_.data());
  }
  alcMakeContextCurrent(nullptr);
  if (context_ != nullptr) alcDestroyContext(context_);
  if (device_ != nullptr) alcCloseDevice(device_);
}

void OpenAlAudioBackend::Play(std::string_view clip, float volume) {
  mixer_->Start(clip, volume);
}

void OpenAlAudioBackend::Fill(ALuint buffer) {
  std::fill(mix_.begin(), mix_.end(), 0.0f);
  mixer_->Mix(mix_.data(), kFrames, 2);
  // The mixer clamps to -1..1, so every sample fits 16 bits.
  std::transform(mix_.begin(), mix_.end(), samples_.begin(),
                 [](float s) { return static_cast<short>(std::lround(s * 32767.0f)); });
  // OpenAL copies the data, so samples_ can be reused for the next buffer at once.
  alBufferData(buffer, AL_FORMAT_STEREO16, samples_.data(),
               static_cast<ALsizei>(samples_.size() * sizeof(short)), kRate);
}

void OpenAlAudioBackend::Pump() {
  ALint played = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &played);
  for (; played > 0; --played) {
    ALuint buffer = 0;
    // A buffer can be refilled only once it is off the queue; it then rejoins at the end, which
    // keeps the sound in order.
    alSourceUnqueueBuffers(source_, 1, &buffer);
    Fill(buffer);
    alSourceQueueBuffers(source_, 1, &buffer);
  }
  // After a long pause (a hidden page) the source has run dry and stopped: start it again.
  ALint state = 0;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // Comes after the refills, so a restarted source has new sound queued.
  if (state != AL_PLAYING) alSourcePlay(source_);
}

}  // namespace sweetshop::web
