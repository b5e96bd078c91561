/*
 * Each case runs JSON text through the curve codec under a fixed load context, then checks either
 * the evaluated value or the text of the ContentError. The evaluation and error tables carry the
 * expected results, so a new shape or mistake needs only a row. Two further tests hold the rest to
 * those results: evaluation with a search cursor must equal evaluation without it, and a written
 * curve must read back to the same values. Curves built in code are checked at single points.
 */
#include <gtest/gtest.h>

#include "platform/Curve.h"

namespace lootvale::platform {
namespace {

// The file, object and field set here make up the prefix of each expected message in the error
// table, "content/Resources/Items/Coin.json: Coin/_dropCurve", so changing one breaks those rows.
// A ContentError from the codec passes through to the caller.
Curve Parse(const std::string& text) {
    LoadContext ctx;
    ctx.file = "content/Resources/Items/Coin.json";
    ctx.objectPath = "Coin";
    ctx.field = "_dropCurve";
    Curve c;
    FieldCodec<Curve>::Read(Json::parse(text), c, ctx);
    return c;
}

struct EvalCase {
    const char* name;
    const char* curve;
    float t;
    float expected;
};

class CurveEvaluate : public ::testing::TestWithParam<EvalCase> {};

TEST_P(CurveEvaluate, GivesTheValue) {
    const auto& p = GetParam();
    EXPECT_NEAR(Parse(p.curve).Evaluate(p.t), p.expected, 1e-5f) << p.curve << " at " << p.t;
}

// Keys without tangents are joined by straight lines, so this gives 10 * t between its keys.
constexpr const char* kRamp = R"([[0, 0], [1, 10]])";
constexpr const char* kRampLoop = R"({"keys": [[0, 0], [1, 10]], "pre": "Loop", "post": "Loop"})";
constexpr const char* kRampPingPong = R"({"keys": [[0, 0], [1, 10]], "pre": "PingPong", "post": "PingPong"})";
// The keys start at 2, so wrapping has to work on the distance from the first key. Time 5 is 3
// past it, 1 after taking off the length 2, which is time 3 and value 5. Wrapping t itself would
// miss the keys.
constexpr const char* kShiftedLoop = R"({"keys": [[2, 0], [4, 10]], "pre": "Loop", "post": "Loop"})";
// Four entries are time, value, in tangent and out tangent. Zero slopes at both ends give 3t^2 -
// 2t^3, which is 0.1875 - 0.03125 = 0.15625 at t = 0.25.
constexpr const char* kFlat = R"([[0, 0, 0, 0], [1, 1, 0, 0]])";

INSTANTIATE_TEST_SUITE_P(
    Table, CurveEvaluate,
    ::testing::Values(
        EvalCase{"EmptyIsZero", "[]", 0.5f, 0},
        EvalCase{"EmptyIsZeroAnywhere", R"({"keys": [], "post": "Loop"})", -3, 0},
        EvalCase{"OneKeyEverywhere", "[[0.3, 7]]", -100, 7}, EvalCase{"OneKeyAfter", "[[0.3, 7]]", 100, 7},
        EvalCase{"LinearByDefault", kRamp, 0.25f, 2.5f}, EvalCase{"StartKey", kRamp, 0, 0},
        EvalCase{"EndKey", kRamp, 1, 10}, EvalCase{"InteriorKeysLinear", "[[0, 0], [1, 10], [3, 0]]", 2, 5},
        EvalCase{"ClampBefore", kRamp, -5, 0}, EvalCase{"ClampAfter", kRamp, 1.5f, 10},
        EvalCase{"LoopAfter", kRampLoop, 1.25f, 2.5f}, EvalCase{"LoopManyTimesAfter", kRampLoop, 7.75f, 7.5f},
        EvalCase{"LoopBefore", kRampLoop, -0.25f, 7.5f}, EvalCase{"LoopEndItselfIsEnd", kRampLoop, 1, 10},
        EvalCase{"LoopAwayFromZero", kShiftedLoop, 5, 5},
        EvalCase{"LoopAwayFromZeroBefore", kShiftedLoop, 1, 5},
        EvalCase{"PingPongAfter", kRampPingPong, 1.25f, 7.5f},
        EvalCase{"PingPongSecondRound", kRampPingPong, 2.5f, 5},
        EvalCase{"PingPongBefore", kRampPingPong, -0.25f, 2.5f},
        EvalCase{"PingPongBeforeTurn", kRampPingPong, -1.5f, 5},
        EvalCase{"OnlyPostWraps", R"({"keys": [[0, 0], [1, 10]], "post": "Loop"})", -0.25f, 0},
        EvalCase{"FlatTangentsEase", kFlat, 0.25f, 0.15625f}, EvalCase{"FlatTangentsHalf", kFlat, 0.5f, 0.5f},
        EvalCase{"OutTangentBulges", "[[0, 0, 0, 2], [1, 0, 0, 0]]", 0.5f, 0.25f},
        EvalCase{"InTangentBulges", "[[0, 0, 0, 0], [1, 0, -2, 0]]", 0.5f, 0.25f},
        EvalCase{"OneTangentForBoth", "[[0, 0, 0], [1, 1, 0]]", 0.25f, 0.15625f},
        EvalCase{"TangentsScaleWithSegmentLength", "[[0, 0, 0, 1], [2, 0, 0, 0]]", 1, 0.25f},
        EvalCase{"SameTimeIsAStep", "[[0, 0], [1, 0], [1, 5], [2, 5]]", 1, 5},
        EvalCase{"BeforeTheStep", "[[0, 0], [1, 0], [1, 5], [2, 5]]", 0.99f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The cursor only saves the search: in any order of times and from any first guess, each value is
// exactly the one found without it.
TEST(Curve, CursorGivesTheSameValuesInAnyOrder) {
    const char* curves[] = {kRamp, kRampLoop, kRampPingPong, kShiftedLoop, "[[0, 0], [1, 0], [1, 5], [2, 5]]",
                            R"({"keys": [[0, 0], [0.2, 3, 0, 0], [0.5, -1], [0.9, 2], [1.3, 0]], "post": "Loop"})"};
    // Forward a frame at a time, then back to the start (a state played again), across the loop's
    // end, onto key times (and both sides of the step) and far outside the keys.
    std::vector<float> times;
    // At 200 / 60 = 3.33 the run has gone round the 1.3 long loop more than twice.
    for (int i = 0; i <= 200; ++i) times.push_back(static_cast<float>(i) / 60);
    for (float t : {0.0f, 1.0f, 0.2f, 0.5f, 0.9f, 1.3f, 0.49f, 2.61f, -0.7f, 40.25f, 1.0f, 0.999f, 1.0f, 0.0f})
        times.push_back(t);
    for (const char* text : curves) {
        const Curve c = Parse(text);
        // A guess of 1000 is past the last key of each curve and 3 is past the end of the two-key
        // ones, so a stale or foreign cursor must not index outside the keys.
        for (uint32_t first : {0u, 1u, 3u, 1000u}) {
            // One cursor serves the whole list of times, so each evaluation starts from whatever
            // the one before left behind.
            uint32_t cursor = first;
            for (float t : times)
                ASSERT_EQ(c.Evaluate(t, cursor), c.Evaluate(t)) << text << " at " << t << ", first guess " << first;
        }
    }
}

TEST(Curve, WritesWhatItReads) {
    // One key has tangents and the other has none, and the two wraps differ, so a writer that
    // drops tangents or swaps the wraps is caught.
    Curve c = Parse(R"({"keys": [[0, 1, 0.5, -0.5], [2, 3]], "pre": "PingPong", "post": "Loop"})");
    Curve back = Parse(FieldCodec<Curve>::Write(c).dump());
    ASSERT_EQ(back.keys.size(), 2u);
    EXPECT_EQ(back.preWrap, CurveWrap::PingPong);
    EXPECT_EQ(back.postWrap, CurveWrap::Loop);
    // Times -1 and 5.2 lie outside the keys at 0 and 2 and go through the ping-pong and the loop;
    // the other two lie between the keys.
    for (float t : {-1.0f, 0.3f, 1.7f, 5.2f}) EXPECT_FLOAT_EQ(back.Evaluate(t), c.Evaluate(t));
}

TEST(Curve, MadeInCode) {
    // The line runs from value 1 at time 0 to value 3 at time 2, so its middle is 2.
    EXPECT_FLOAT_EQ(Curve::Linear(0, 1, 2, 3).Evaluate(1), 2);
    EXPECT_FLOAT_EQ(Curve::Constant(4).Evaluate(9), 4);
}

struct BadCase {
    const char* name;
    const char* curve;
    const char* message;
};

class CurveContentErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(CurveContentErrors, NameTheFileAndField) {
    try {
        Parse(GetParam().curve);
        // Without this a curve that is wrongly accepted would pass the test, since no exception
        // means no comparison.
        FAIL() << "no error for " << GetParam().curve;
    } catch (const ContentError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// Messages are compared whole, with the index of the offending key or the name of the offending
// field. Equal key times are allowed and make a step; only a decrease such as 0.5 after 1 is an
// error. An empty key array is a valid curve of value 0, but an object without "keys" is not.
INSTANTIATE_TEST_SUITE_P(
    Table, CurveContentErrors,
    ::testing::Values(
        BadCase{"NotACurve", "5",
                "content/Resources/Items/Coin.json: Coin/_dropCurve: expected a curve: an array of keys or "
                "{\"keys\": [...]}"},
        BadCase{"KeyTooShort", "[[0, 1], [2]]",
                "content/Resources/Items/Coin.json: Coin/_dropCurve.keys[1]: expected a key [time, value], "
                "[time, value, tangent] or [time, value, in, out]"},
        BadCase{"KeyNotNumbers", R"([[0, "a"]])",
                "content/Resources/Items/Coin.json: Coin/_dropCurve.keys[0]: key entries must be numbers"},
        BadCase{"TimesGoBack", "[[1, 0], [0.5, 1]]",
                "content/Resources/Items/Coin.json: Coin/_dropCurve.keys[1]: key times must not decrease "
                "(0.5 after 1)"},
        BadCase{"UnknownWrap", R"({"keys": [[0, 0]], "post": "Repeat"})",
                "content/Resources/Items/Coin.json: Coin/_dropCurve.post: expected \"Clamp\", \"Loop\" or "
                "\"PingPong\""},
        BadCase{"UnknownField", R"({"keys": [[0, 0]], "wrap": "Loop"})",
                "content/Resources/Items/Coin.json: Coin/_dropCurve.wrap: unknown curve field (expected "
                "\"keys\", "
                "\"pre\", \"post\")"},
        BadCase{"NoKeys", R"({"post": "Loop"})",
                "content/Resources/Items/Coin.json: Coin/_dropCurve: a curve needs \"keys\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lootvale::platform
