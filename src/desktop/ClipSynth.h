#pragma once
// The game's sounds, synthesised in code at start-up: short mono clips of float samples in
// -1..1. No sound file ships with the game.
//
// Effects the backend knows: "money" (the bright two-note cash blip of a collected pile),
// "pop" (a good landing on a pile), "pickup" (a good lifted into the player's hands), "place"
// (a good set on a shelf or a machine's input), "buy" (a station bought), "sale" (the
// counter's bell), "upgrade" (a speed or capacity step), "full" (a machine's output is full),
// "click" (a button). Each is under 0.8 s, peaks at 0.8 and starts and ends in silence.
//
// Music: "music", a ten-second loop whose last sample runs on into its first (notes that ring
// past the end are wrapped round to the start), peaking at 0.35.
//
// Any other name has no clip.

#include <string_view>
#include <vector>

namespace sweetshop::desktop {

struct SynthClip {
  std::vector<float> samples;  // mono, at the rate it was made for
  int sampleRate = 48000;
  float seconds() const {
    return static_cast<float>(samples.size()) / static_cast<float>(sampleRate);
  }
};

// The clip called `name` at `sampleRate` (8000..192000); an empty clip for an unknown name.
SynthClip SynthesiseClip(std::string_view name, int sampleRate);

// Every name SynthesiseClip knows, for the backend's bank.
std::vector<std::string_view> SynthClipNames();

// The loop called `name` (see above); an empty clip for an unknown name.
SynthClip SynthesiseMusic(std::string_view name, int sampleRate);
std::vector<std::string_view> SynthMusicNames();

}  // namespace sweetshop::desktop
