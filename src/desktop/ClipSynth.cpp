#include "desktop/ClipSynth.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace sweetshop::desktop {

namespace {

enum class Timbre : std::uint8_t {
  Bright,  // sine with a little triangle: a clear blip
  Soft,    // pure sine: pads and bass under the game
  Bell,    // sine with an inharmonic partial that dies first: chimes and plucks
};

struct Note {
  float start;      // seconds from the clip's start
  float length;     // seconds until the tail has died away
  float frequency;  // Hz
  float gain;
  float decay;  // exponential decay rate, 1/s
  float sweep;  // frequency multiplier reached at the note's end (1 = steady)
  Timbre timbre = Timbre::Bright;
  float attack = 0.004f;  // seconds: a few ms is a click-free but crisp onset
};

// One period of a sine, looked up with linear interpolation: synthesis of the ten-second music
// loop at start-up stays within a few milliseconds.
class SineTable {
 public:
  static constexpr int kSize = 4096;
  SineTable() {
    for (int i = 0; i <= kSize; ++i)
      table_[static_cast<std::size_t>(i)] =
          std::sin(glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(kSize));
  }
  // `turn` is the phase in turns, 0 <= turn < 1.
  float operator()(float turn) const {
    const float position = turn * static_cast<float>(kSize);
    const int index = std::min(static_cast<int>(position), kSize - 1);
    const float frac = position - static_cast<float>(index);
    const float a = table_[static_cast<std::size_t>(index)];
    const float b = table_[static_cast<std::size_t>(index) + 1];
    return a + (b - a) * frac;
  }

 private:
  std::array<float, kSize + 1> table_{};
};

const SineTable& Sine() {
  static const SineTable table;
  return table;
}

// The bell's partial at 2.76x (a struck bar's second mode) dies at this rate, 1/s.
constexpr float kBellPartialDecay = 18.0f;
constexpr double kBellPartialRatio = 2.76;

// `turn` and `partialTurn` are phases in [0, 1); `partial` is the bell partial's envelope.
float Wave(const SineTable& sine, Timbre timbre, float turn, float partialTurn, float partial) {
  switch (timbre) {
    case Timbre::Soft:
      return sine(turn);
    case Timbre::Bell:
      return 0.8f * sine(turn) + 0.2f * partial * sine(partialTurn);
    case Timbre::Bright:
    default:
      return 0.75f * sine(turn) + 0.25f * (4.0f * std::abs(turn - 0.5f) - 1.0f);
  }
}

double Advance(double turn, double by) {
  turn += by;
  return turn - std::floor(turn);
}

// Adds `note` into `out`. With `wrap`, samples past the end continue at the start, so a loop's
// tails run on into its first bar and the seam cannot be heard.
void Render(std::vector<float>& out, int rate, const Note& note, bool wrap) {
  const auto first = static_cast<std::size_t>(note.start * static_cast<float>(rate));
  const auto count = static_cast<std::size_t>(note.length * static_cast<float>(rate));
  if (!wrap && out.size() < first + count) out.resize(first + count, 0.0f);
  if (out.empty()) return;
  const SineTable& sine = Sine();
  const double step = 1.0 / static_cast<double>(rate);
  const auto decayPerSample = static_cast<float>(std::exp(-note.decay * step));
  const auto partialPerSample = static_cast<float>(std::exp(-kBellPartialDecay * step));
  const float end = note.length;
  double turn = 0.0;
  double partialTurn = 0.0;
  float decay = 1.0f;
  float partial = 1.0f;
  std::size_t at = first % out.size();
  for (std::size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(static_cast<double>(i) * step);
    const float frequency =
        note.sweep == 1.0f ? note.frequency : note.frequency * std::pow(note.sweep, t / end);
    turn = Advance(turn, frequency * step);
    if (note.timbre == Timbre::Bell)
      partialTurn = Advance(partialTurn, frequency * step * kBellPartialRatio);
    float envelope = std::min(1.0f, t / note.attack) * decay;
    decay *= decayPerSample;
    // A short fade at the very end so a cut tail cannot click.
    envelope *= std::min(1.0f, (end - t) / 0.005f);
    out[at] +=
        note.gain * envelope *
        Wave(sine, note.timbre, static_cast<float>(turn), static_cast<float>(partialTurn), partial);
    partial *= partialPerSample;
    if (++at == out.size()) {
      if (!wrap) break;
      at = 0;
    }
  }
}

// Equal temperament: MIDI note 69 is A4 = 440 Hz.
float Pitch(int midi) {
  return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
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
  if (name == "pickup") {
    // A soft bubble rising a fifth: something lifted into the hands.
    return {{0.0f, 0.110f, 660.0f, 0.45f, 30.0f, 1.5f, Timbre::Soft}};
  }
  if (name == "place") {
    // A low wooden knock falling a little: a good set down.
    return {{0.0f, 0.090f, 420.0f, 0.55f, 40.0f, 0.8f, Timbre::Bell},
            {0.010f, 0.060f, 840.0f, 0.15f, 60.0f, 0.8f, Timbre::Soft}};
  }
  if (name == "buy") {
    // A rising major arpeggio (C6 E6 G6 C7).
    return {{0.00f, 0.20f, 1046.50f, 0.35f, 14.0f, 1.0f},
            {0.07f, 0.20f, 1318.51f, 0.35f, 14.0f, 1.0f},
            {0.14f, 0.20f, 1567.98f, 0.35f, 14.0f, 1.0f},
            {0.21f, 0.35f, 2093.00f, 0.40f, 9.0f, 1.0f}};
  }
  if (name == "sale") {
    // The counter's bell: a bright strike on A6 with a fifth over it, ringing out.
    return {{0.000f, 0.035f, 3520.0f, 0.15f, 80.0f, 1.0f, Timbre::Soft},
            {0.010f, 0.420f, 1760.0f, 0.45f, 9.0f, 1.0f, Timbre::Bell},
            {0.010f, 0.300f, 2637.0f, 0.20f, 12.0f, 1.0f, Timbre::Bell}};
  }
  if (name == "upgrade") {
    // A quick pentatonic run up (C6 D6 E6 G6 A6) ending on a held C7: one step higher.
    return {{0.00f, 0.10f, 1046.50f, 0.28f, 22.0f, 1.0f, Timbre::Soft},
            {0.04f, 0.10f, 1174.66f, 0.28f, 22.0f, 1.0f, Timbre::Soft},
            {0.08f, 0.10f, 1318.51f, 0.28f, 22.0f, 1.0f, Timbre::Soft},
            {0.12f, 0.10f, 1567.98f, 0.28f, 22.0f, 1.0f, Timbre::Soft},
            {0.16f, 0.10f, 1760.00f, 0.28f, 22.0f, 1.0f, Timbre::Soft},
            {0.20f, 0.40f, 2093.00f, 0.40f, 8.0f, 1.04f, Timbre::Bright}};
  }
  if (name == "full") {
    // A two-tone "ding-dong" falling a third (E6, C6): the machine is done and waits.
    return {{0.00f, 0.30f, 1318.51f, 0.42f, 10.0f, 1.0f, Timbre::Bell},
            {0.18f, 0.45f, 1046.50f, 0.42f, 8.0f, 1.0f, Timbre::Bell}};
  }
  if (name == "click") {
    return {{0.0f, 0.030f, 1800.0f, 0.60f, 90.0f, 0.7f}};
  }
  return {};
}

// "music": four bars of C, Am, F, G at 96 beats a minute (10 s), a soft pad, a bass on the
// first and third beat and a plucked pentatonic line in eighths. Quiet by design: it sits
// under the effects.
constexpr float kBeat = 60.0f / 96.0f;
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 4;
constexpr float kMusicSeconds = kBeat * static_cast<float>(kBeatsPerBar * kBars);

std::vector<Note> MusicNotes() {
  // Chords as MIDI notes (root position around middle C) with their bass root.
  struct Chord {
    std::array<int, 3> tones;
    int bass;
  };
  const std::array<Chord, kBars> chords{{{{60, 64, 67}, 48},    // C
                                         {{57, 60, 64}, 45},    // Am
                                         {{53, 57, 60}, 41},    // F
                                         {{55, 59, 62}, 43}}};  // G
  // The line, as steps of the C major pentatonic scale over each bar (8 eighths); -1 rests.
  const std::array<std::array<int, 8>, kBars> line{{{4, -1, 5, 4, 2, -1, 3, 2},
                                                    {1, -1, 2, 4, 3, -1, 2, 1},
                                                    {0, -1, 1, 2, 3, 2, 1, -1},
                                                    {1, 2, 3, -1, 4, 3, 2, -1}}};
  const std::array<int, 7> pentatonic{72, 74, 76, 79, 81, 84, 86};  // C5 D5 E5 G5 A5 C6 D6

  std::vector<Note> notes;
  const float bar = kBeat * static_cast<float>(kBeatsPerBar);
  for (int b = 0; b < kBars; ++b) {
    const float barStart = bar * static_cast<float>(b);
    const Chord& chord = chords[static_cast<std::size_t>(b)];
    // Pad: slow swell, held a little past the bar so consecutive chords overlap smoothly.
    for (int tone : chord.tones)
      notes.push_back({barStart, bar + 0.6f, Pitch(tone), 0.060f, 0.6f, 1.0f, Timbre::Soft, 0.35f});
    // Bass on beats one and three.
    for (int beat : {0, 2})
      notes.push_back({barStart + kBeat * static_cast<float>(beat), kBeat * 1.8f, Pitch(chord.bass),
                       0.16f, 2.5f, 1.0f, Timbre::Soft, 0.012f});
    // The plucked line.
    for (int e = 0; e < 8; ++e) {
      const int step = line[static_cast<std::size_t>(b)][static_cast<std::size_t>(e)];
      if (step < 0) continue;
      notes.push_back({barStart + kBeat * 0.5f * static_cast<float>(e), 0.7f,
                       Pitch(pentatonic[static_cast<std::size_t>(step)]), 0.10f, 5.5f, 1.0f,
                       Timbre::Bell, 0.006f});
    }
  }
  return notes;
}

void Normalise(std::vector<float>& samples, float ceiling) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  if (peak > ceiling)
    for (float& s : samples) s *= ceiling / peak;
}

}  // namespace

std::vector<std::string_view> SynthClipNames() {
  return {"money", "pop", "pickup", "place", "buy", "sale", "upgrade", "full", "click"};
}

SynthClip SynthesiseClip(std::string_view name, int sampleRate) {
  SynthClip clip;
  clip.sampleRate = std::clamp(sampleRate, 8000, 192000);
  for (const Note& note : NotesOf(name)) Render(clip.samples, clip.sampleRate, note, false);
  // Overlapping notes may add past full scale; keep headroom for several voices at once.
  Normalise(clip.samples, 0.8f);
  return clip;
}

std::vector<std::string_view> SynthMusicNames() {
  return {"music"};
}

SynthClip SynthesiseMusic(std::string_view name, int sampleRate) {
  SynthClip clip;
  clip.sampleRate = std::clamp(sampleRate, 8000, 192000);
  if (name != "music") return clip;
  // Made at half the rate and doubled: nothing in the loop sounds above 3.3 kHz, and this
  // halves the work the game does before its first frame.
  const int half = clip.sampleRate / 2;
  std::vector<float> made(
      static_cast<std::size_t>(std::lround(kMusicSeconds * static_cast<float>(half))), 0.0f);
  for (const Note& note : MusicNotes()) Render(made, half, note, true);
  clip.samples.resize(made.size() * 2);
  for (std::size_t i = 0; i < made.size(); ++i) {
    const float next = made[(i + 1) % made.size()];  // round the seam, too
    clip.samples[2 * i] = made[i];
    clip.samples[2 * i + 1] = 0.5f * (made[i] + next);
  }
  // Quiet under the effects, with room for a burst of them on top.
  Normalise(clip.samples, 0.35f);
  return clip;
}

}  // namespace sweetshop::desktop
