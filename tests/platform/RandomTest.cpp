#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Random.h"

namespace lootvale::platform {
namespace {

// The generator's own published sequence for seed 42 on stream 54: a slip in a shift or the
// rotation would still look random but no longer be this generator.
TEST(Pcg32, GivesTheReferenceSequence) {
    Pcg32 rng(42, 54);
    const uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (uint32_t want : expected) EXPECT_EQ(rng.Next(), want);
}

TEST(Pcg32, UnitStaysInsideZeroToOneAndSpreadsOverIt) {
    Pcg32 rng(7);
    float lo = 1, hi = 0, sum = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const float u = rng.Unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        sum += u;
    }
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
    EXPECT_NEAR(sum / kDraws, 0.5f, 0.01f);
    EXPECT_NE(Pcg32(1).Next(), Pcg32(2).Next()) << "seeds tell generators apart";
}

}  // namespace
}  // namespace lootvale::platform
