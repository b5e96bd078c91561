#pragma once
// A curve of keyframes evaluated by cubic Hermite segments, as content uses for flight profiles,
// fades and animation tracks. Outside its keys a curve clamps, loops or ping-pongs at each end.
//
// Content: {"keys": [[t, v], [t, v, tangent], [t, v, in, out], ...], "pre": "Clamp", "post": "Loop"}
// or just the array of keys. A key without tangents gets straight-line tangents to its
// neighbours, so a curve of such keys is piecewise linear; give tangents for smooth shapes.

#include <cstdint>
#include <vector>

#include "platform/Reflection.h"

namespace lootvale::platform {

enum class CurveWrap { Clamp, Loop, PingPong };

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving it
};

struct Curve {
    std::vector<CurveKey> keys;  // ascending time
    CurveWrap preWrap = CurveWrap::Clamp;
    CurveWrap postWrap = CurveWrap::Clamp;

    // Empty curve: 0. One key: its value everywhere.
    float Evaluate(float t) const;
    // The same value; `cursor` keeps the segment found last between calls, so a caller playing
    // the curve forward finds its segment without a search. Start it at 0; any value is safe.
    float Evaluate(float t, uint32_t& cursor) const;
    bool Empty() const { return keys.empty(); }
    float StartTime() const { return keys.empty() ? 0 : keys.front().time; }
    float EndTime() const { return keys.empty() ? 0 : keys.back().time; }

    // Straight line from (t0, v0) to (t1, v1), clamped outside.
    static Curve Linear(float t0, float v0, float t1, float v1);
    static Curve Constant(float value);
    // Gives every key straight-line tangents to its neighbours (the content default).
    void SetLinearTangents();
};

template <>
struct FieldCodec<Curve> {
    static void Read(const Json& v, Curve& out, LoadContext& ctx);
    static Json Write(const Curve& c);
};

void RegisterCurveTypes();

}  // namespace lootvale::platform
