#include "engine/core/Random.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <limits>
#include <random>

namespace sweetshop {
namespace {

std::uint64_t SplitMix64(std::uint64_t& counter) {
  std::uint64_t z = (counter += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t EntropySeed() {
  std::uint64_t seed =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= (static_cast<std::uint64_t>(device()) << 32) | device();
  } catch (const std::exception&) {
    // No entropy device: the clocks alone still differ from run to run.
  }
  return seed;
}

}  // namespace

Random::Random(std::uint64_t seed) : state_{} {
  Seed(seed);
}

void Random::Seed(std::uint64_t seed) {
  // splitmix64 is a bijection of its counter, so the four words are never all zero.
  for (std::uint64_t& word : state_) word = SplitMix64(seed);
}

std::uint64_t Random::NextBits() {
  // xoshiro256** (Blackman and Vigna, 2018).
  const std::uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = std::rotl(state_[3], 45);
  return result;
}

std::int32_t Random::Range(std::int32_t min, std::int32_t maxExclusive) {
  if (maxExclusive <= min) return min;
  // At most 2^32 - 1, so it fits an unsigned 32-bit span and the sums below stay in 64 bits.
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // Lemire's multiply-and-reject: m / 2^32 is uniform once the low words below
  // 2^32 mod span are rejected.
  auto draw = [this] { return static_cast<std::uint32_t>(NextBits() >> 32); };
  std::uint64_t m = static_cast<std::uint64_t>(draw()) * span;
  auto low = static_cast<std::uint32_t>(m);
  if (low < span) {
    const std::uint32_t threshold = (0U - span) % span;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(draw()) * span;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::int32_t>(static_cast<std::int64_t>(min) +
                                   static_cast<std::int64_t>(m >> 32));
}

float Random::Range(float min, float max) {
  if (!(max > min)) return min;
  // In double, so the span of the widest finite pair cannot overflow.
  constexpr double kLargest = std::numeric_limits<float>::max();
  const double low = std::clamp(static_cast<double>(min), -kLargest, kLargest);
  const double high = std::clamp(static_cast<double>(max), -kLargest, kLargest);
  const double value = low + (high - low) * static_cast<double>(Value());
  return static_cast<float>(std::clamp(value, low, high));
}

float Random::Value() {
  // The top 24 bits: every result is exact in a float and below 1.
  return static_cast<float>(NextBits() >> 40) * 0x1.0p-24F;
}

Random& Random::Global() {
  static Random global(EntropySeed());
  return global;
}

void Random::SeedGlobal(std::uint64_t seed) {
  Global().Seed(seed);
}

}  // namespace sweetshop
