#pragma once
// The game's sound effects and music by name, with the level each plays at. The names are the
// desktop backend's synthesised clips (desktop/ClipSynth.h); the null backend counts them.
//
// Effects sound for what the player does or should notice; a worker's or a customer's own
// trades stay quiet, so a busy late shop does not drown the player's actions.

#include "engine/audio/Audio.h"

#include <string_view>

namespace sweetshop::GameSounds {

struct Sound {
  std::string_view clip;
  float volume;
};

inline constexpr Sound kPickUp{"pickup", 0.45f};  // a good lifted into the player's hands
inline constexpr Sound kPlace{"place", 0.5f};     // the player sets a good on a shelf or input
inline constexpr Sound kPurchase{"buy", 0.85f};   // a pad's price is paid: the station is bought
inline constexpr Sound kSale{"sale", 0.6f};       // a customer served at the counter
inline constexpr Sound kMoney{"money", 0.8f};     // a money pile collected (the pile's own source)
inline constexpr Sound kUpgrade{"upgrade", 0.85f};  // a speed, capacity or away-pay step
inline constexpr Sound kFull{"full", 0.4f};         // a machine's output has become full
inline constexpr Sound kMusic{"music", 0.5f};       // the shop's loop

inline void Play(const Sound& sound) {
  Audio::Play(sound.clip, sound.volume);
}

}  // namespace sweetshop::GameSounds
