#pragma once
// The game's sounds, synthesised in code at start-up: short mono clips of float samples in
// -1..1. No sound file ships with the game.
//
// Names the backend knows: "money" (the bright two-note cash blip of a collected pile),
// "pop" (a good landing on a pile), "buy" (a station bought), "click" (a button). Any other
// name has no clip.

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

}  // namespace sweetshop::desktop
