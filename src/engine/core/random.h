#pragma once
// A seedable random source, one per App, so runs with the same seed repeat exactly.

#include <cstdint>
#include <random>

namespace engine {

class Random {
  public:
    explicit Random(std::uint64_t seed = 0x5eed) : gen_(seed) {}
    void Seed(std::uint64_t seed) { gen_.seed(seed); }
    // Uniform in [min, max], both ends included.
    float Range(float min, float max) {
        if (!(max > min)) return min;
        return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.f))(gen_);
    }
    // Uniform in [min, max): max is excluded, as integer ranges usually are.
    int Range(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        return std::uniform_int_distribution<int>(min, maxExclusive - 1)(gen_);
    }
    // Uniform in [0, 1].
    float Value() { return Range(0.f, 1.f); }
    std::uint32_t NextU32() { return static_cast<std::uint32_t>(gen_()); }

  private:
    std::mt19937_64 gen_;
};

}  // namespace engine
