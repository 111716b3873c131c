#pragma once
// A seeded random source that gives the same numbers for the same seed on every platform and
// compiler: xoshiro256** seeded through splitmix64, with our own unbiased bounded draws (the
// standard distributions are implementation-defined, so they are not used).
//
// Main thread only; the global source serves the game, tests own their own sources.

#include <cstdint>

namespace sweetshop {

class Random {
 public:
  explicit Random(std::uint64_t seed);

  // Restarts the sequence: a source seeded with s gives the same numbers as Random(s).
  void Seed(std::uint64_t seed);

  // 64 uniform random bits.
  std::uint64_t NextBits();
  // Uniform in [min, maxExclusive). Returns min when maxExclusive <= min. Any pair of ints is
  // valid, including the full span from INT32_MIN to INT32_MAX.
  std::int32_t Range(std::int32_t min, std::int32_t maxExclusive);
  // Uniform in [min, max] (max is reached only through rounding). Returns min when max <= min
  // or either end is NaN; infinite ends are clamped to the largest finite floats.
  float Range(float min, float max);
  // Uniform in [0, 1), in steps of 2^-24.
  float Value();

  // The game's source. Seeded from the system's entropy at first use unless SeedGlobal came
  // first (the --seed flag), so a seeded run repeats exactly.
  static Random& Global();
  static void SeedGlobal(std::uint64_t seed);

 private:
  std::uint64_t state_[4];
};

}  // namespace sweetshop
