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
