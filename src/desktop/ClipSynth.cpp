#include "desktop/ClipSynth.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace sweetshop::desktop {

namespace {

struct Note {
  float start;      // seconds from the clip's start
  float length;     // seconds until the tail has died away
  float frequency;  // Hz
  float gain;
  float decay;  // exponential decay rate, 1/s
  float sweep;  // frequency multiplier reached at the note's end (1 = steady)
};

// A sine with a little triangle blended in: bright without the harshness of a square.
float Voice(float phase) {
  float sine = std::sin(phase);
  float wrapped = phase / glm::two_pi<float>();
  wrapped -= std::floor(wrapped);
  float triangle = 4.0f * std::abs(wrapped - 0.5f) - 1.0f;
  return 0.75f * sine + 0.25f * triangle;
}

void Render(std::vector<float>& out, int rate, const Note& note) {
  const auto first = static_cast<std::size_t>(note.start * static_cast<float>(rate));
  const auto count = static_cast<std::size_t>(note.length * static_cast<float>(rate));
  if (out.size() < first + count) out.resize(first + count, 0.0f);
  const float attack = 0.004f;  // a few ms: a click-free but crisp onset
  double phase = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    float progress = t / note.length;
    float frequency = note.frequency * std::pow(note.sweep, progress);
    phase += glm::two_pi<double>() * frequency / rate;
    float envelope = std::min(1.0f, t / attack) * std::exp(-note.decay * t);
    // A short fade at the very end so a cut tail cannot click.
    envelope *= std::min(1.0f, (note.length - t) / 0.005f);
    out[first + i] += note.gain * envelope * Voice(static_cast<float>(phase));
  }
}

std::vector<Note> NotesOf(std::string_view name) {
  if (name == "money") {
    // Two quick rising notes (G6 then C7): the "ka-ching" of a till.
    return {{0.000f, 0.090f, 1567.98f, 0.45f, 28.0f, 1.0f},
            {0.060f, 0.220f, 2093.00f, 0.50f, 16.0f, 1.0f}};
  }
  if (name == "pop") {
    // A short upward chirp.
    return {{0.0f, 0.070f, 600.0f, 0.45f, 45.0f, 1.8f}};
  }
  if (name == "buy") {
    // A rising major arpeggio (C6 E6 G6 C7).
    return {{0.00f, 0.20f, 1046.50f, 0.35f, 14.0f, 1.0f},
            {0.07f, 0.20f, 1318.51f, 0.35f, 14.0f, 1.0f},
            {0.14f, 0.20f, 1567.98f, 0.35f, 14.0f, 1.0f},
            {0.21f, 0.35f, 2093.00f, 0.40f, 9.0f, 1.0f}};
  }
  if (name == "click") {
    return {{0.0f, 0.030f, 1800.0f, 0.60f, 90.0f, 0.7f}};
  }
  return {};
}

}  // namespace

std::vector<std::string_view> SynthClipNames() {
  return {"money", "pop", "buy", "click"};
}

SynthClip SynthesiseClip(std::string_view name, int sampleRate) {
  SynthClip clip;
  clip.sampleRate = std::clamp(sampleRate, 8000, 192000);
  for (const Note& note : NotesOf(name)) Render(clip.samples, clip.sampleRate, note);
  // Overlapping notes may add past full scale; keep headroom for several voices at once.
  float peak = 0.0f;
  for (float s : clip.samples) peak = std::max(peak, std::abs(s));
  if (peak > 0.8f)
    for (float& s : clip.samples) s *= 0.8f / peak;
  return clip;
}

}  // namespace sweetshop::desktop
