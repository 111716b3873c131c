#pragma once
// Audio: named sound clips played through one process-wide backend.
//
// The backend is silent (NullAudioBackend) until the desktop front end installs a device
// backend with Audio::SetBackend; headless runs and tests keep the null one, which counts
// plays so a test can assert that a sound was played. Clips are names ("money", "pop"); the
// backend maps names to sounds (an unknown name is the backend's to ignore). Main thread only.
//
// Two switches: sound (Play, the short effects) and music (one looping clip, PlayMusic). A
// switched-off music keeps its clip, so switching it on again resumes the same loop; a
// backend installed later hears the music that is asked for now.

#include "engine/core/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sweetshop {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts one play of `clip` at `volume` (0..1, already multiplied by the master volume).
  virtual void Play(std::string_view clip, float volume) = 0;
  // Loops `clip` at `volume` from now on, in place of any earlier loop; an empty clip is
  // silence. The backend fades between loops, so a switch cannot click.
  virtual void SetMusic(std::string_view /*clip*/, float /*volume*/) {}
};

// Plays nothing; remembers what it was asked to play.
class NullAudioBackend final : public AudioBackend {
 public:
  struct PlayRecord {
    std::string clip;
    float volume = 0.0f;
  };
  void Play(std::string_view clip, float volume) override;
  void SetMusic(std::string_view clip, float volume) override;

  // The loop sounding now ("" for silence) and how often a loop was started.
  const std::string& music() const { return music_; }
  int musicStarts() const { return musicStarts_; }
  int playCount() const { return static_cast<int>(plays_.size()); }
  int PlayCountOf(std::string_view clip) const;
  const std::vector<PlayRecord>& plays() const { return plays_; }
  void Clear() { plays_.clear(); }

 private:
  std::vector<PlayRecord> plays_;
  std::string music_;
  int musicStarts_ = 0;
};

namespace Audio {

// Replaces the backend; nullptr installs a fresh NullAudioBackend.
void SetBackend(std::unique_ptr<AudioBackend> backend);
AudioBackend& Backend();
// Installs a fresh null backend and returns it (tests). Valid until the next SetBackend.
NullAudioBackend& UseNullBackend();

// Master volume 0..1 (values outside are clamped); muted plays do not reach the backend.
void SetMasterVolume(float volume);
float masterVolume();
void SetMuted(bool muted);
bool muted();

// Plays `clip` at `volume` x master volume. An empty clip name is ignored.
void Play(std::string_view clip, float volume = 1.0f);

// The music loop: `clip` at `volume` x master volume while music is on; an empty clip stops
// it. Asking for the loop that already sounds changes nothing.
void PlayMusic(std::string_view clip, float volume = 1.0f);
void SetMusicOn(bool on);
bool musicOn();

}  // namespace Audio

// A sound on an object. `clip` and `volume` come from the scene.
class AudioSource : public Component {
 public:
  std::string clip;
  float volume = 1.0f;  // 0..1; clamped when played
  bool playOnAwake = false;

  template <typename V>
  void Describe(V& v) {
    v("clip", clip);
    v("volume", volume);
    v("playOnAwake", playOnAwake);
  }

  // Plays `clip` at `volume`; does nothing while the component is not enabled on an active
  // object (as with the usual engines' sources).
  void Play();
  // Plays another clip (or `clip` when empty) at volume x volumeScale, overlapping any play.
  void PlayOneShot(std::string_view otherClip = {}, float volumeScale = 1.0f);

  void Awake() override;
};

}  // namespace sweetshop
