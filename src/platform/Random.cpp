/*
 * Draws every number from one shared engine with a fixed initial seed, so each call shifts what
 * later callers get.
 */
#include "platform/Random.h"

#include <cmath>

namespace lootvale::platform {

std::mt19937_64& Random::Engine() {
    static std::mt19937_64 engine(20261222u);
    return engine;
}

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the minus one: Range(0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(Engine());
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 steps reaches both 0 and 1 exactly.
    constexpr uint32_t steps = (1u << 24) - 1;
    uint32_t bits = static_cast<uint32_t>(Engine()() >> 40);
    return static_cast<float>(bits) / static_cast<float>(steps);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

glm::vec2 Random::InsideUnitCircle() {
    float angle = Value() * 6.28318530718f;
    // The square root keeps the density even: half the disc's area lies within radius 0.707, the
    // root of 0.5.
    float radius = std::sqrt(Value());
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

}  // namespace lootvale::platform
