#pragma once
// Seedable randomness for the game's rules; one generator for the whole run.

#include <cstdint>
#include <random>
#include <string_view>

#include <glm/vec2.hpp>

namespace lootvale::platform {

class Random {
public:
    static void Seed(uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);        // returns min when the range is empty
    static float Range(float minInclusive, float maxInclusive);  // both ends included
    static float Value();                                        // [0, 1], both ends included
    static glm::vec2 InsideUnitCircle();                         // uniform over the disc of radius 1

private:
    static std::mt19937_64& Engine();
};

// A small generator (PCG32) for randomness that only looks random, kept one per owner: 16 bytes
// where a Mersenne Twister takes 2.5 KB and a few thousand instructions to seed.
class Pcg32 {
public:
    explicit Pcg32(uint64_t seed = 0, uint64_t stream = kDefaultStream) { Seed(seed, stream); }
    void Seed(uint64_t seed, uint64_t stream = kDefaultStream) {
        _increment = (stream << 1u) | 1u;
        _state = 0;
        Next();
        _state += seed;
        Next();
    }
    uint32_t Next() {
        const uint64_t old = _state;
        _state = old * 6364136223846793005ull + _increment;
        const auto mixed = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<uint32_t>(old >> 59u);
        return (mixed >> rot) | (mixed << ((0u - rot) & 31u));
    }
    // [0, 1)
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }

private:
    static constexpr uint64_t kDefaultStream = 1442695040888963407ull >> 1;
    uint64_t _state = 0;
    uint64_t _increment = 0;
};

// The 32-bit name hash that addresses animation parameters (FNV-1a).
constexpr uint32_t NameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

}  // namespace lootvale::platform
