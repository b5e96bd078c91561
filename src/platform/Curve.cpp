/*
 * Evaluates keyframe curves and converts them to and from JSON. A lookup first brings the time
 * into the key range by the wrap mode of the end it passed, then finds the two keys around it and
 * blends them with a cubic that uses their tangents. Both Evaluate overloads share one template;
 * the cursor only saves a search. The lookup counts on key times that never decrease, which Read
 * checks and code that fills `keys` itself has to keep.
 */
#include "platform/Curve.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace lootvale::platform {

namespace {

// fmod keeps the sign of x, so negative results are shifted up: for x = -0.5 and m = 2 it gives
// -0.5, and this returns 1.5.
float PositiveMod(float x, float m) {
    float r = std::fmod(x, m);
    return r < 0 ? r + m : r;
}

// Maps a time outside [start, end] into it according to the wrap mode of that end.
float Wrap(float t, float start, float end, CurveWrap mode) {
    // The length must be above zero, since the other modes divide by it; EvaluateAt returns early
    // when all keys share one time.
    float length = end - start;
    switch (mode) {
        case CurveWrap::Clamp:
            return std::clamp(t, start, end);
        case CurveWrap::Loop:
            return start + PositiveMod(t - start, length);
        case CurveWrap::PingPong: {
            // One period is a run forward and a run back. For the range 0 to 2, t = 3 gives u = 3,
            // past the length, so it is mirrored to 4 - 3 = 1.
            float u = PositiveMod(t - start, 2 * length);
            return start + (u > length ? 2 * length - u : u);
        }
    }
    return std::clamp(t, start, end);
}

const char* WrapName(CurveWrap w) {
    switch (w) {
        case CurveWrap::Loop:
            return "Loop";
        case CurveWrap::PingPong:
            return "PingPong";
        default:
            return "Clamp";
    }
}

// The value at t, found by upper bound (the first key later than t) or from the cursor's guess.
template <bool kCursor>
float EvaluateAt(const std::vector<CurveKey>& keys, CurveWrap preWrap, CurveWrap postWrap, float t,
                 uint32_t* cursor) {
    if (keys.empty()) return 0;
    if (keys.size() == 1) return keys.front().value;
    const float start = keys.front().time, end = keys.back().time;
    // All keys at one time leave no range to wrap into, so the curve is a step there. Written as a
    // negation, the test also catches a NaN key time.
    if (!(end > start)) return t < start ? keys.front().value : keys.back().value;
    if (std::isnan(t)) return keys.front().value;
    if (t < start)
        t = Wrap(t, start, end, preWrap);
    else if (t > end)
        t = Wrap(t, start, end, postWrap);

    // The segment [k0, k1] holding t; equal key times make a step, the later key wins.
    const size_t n = keys.size();
    size_t i;
    auto upper = [&] {
        return static_cast<size_t>(
            std::upper_bound(keys.begin(), keys.end(), t, [](float x, const CurveKey& k) { return x < k.time; }) -
            keys.begin());
    };
    if constexpr (kCursor) {
        // Keys never decrease in time, so a guess whose key is later than t and whose previous
        // key is not is exactly the upper bound.
        i = *cursor;
        // The cursor may hold any value: `i <= n` covers one left from a longer curve, and a wrong
        // guess falls back to the search. With keys at 0, 1 and 2 and t = 1.5, a cursor of 2 hits
        // because 2 is later than t and 1 is not.
        const bool hit = i <= n && (i == n || t < keys[i].time) && (i == 0 || keys[i - 1].time <= t);
        if (!hit) {
            i = upper();
            *cursor = static_cast<uint32_t>(i);
        }
    } else {
        i = upper();
    }
    // At t == end no key is later, so i is n and keys[i] would be past the array.
    if (i == n) return keys.back().value;
    if (i == 0) return keys.front().value;
    const CurveKey& k1 = keys[i];
    const CurveKey& k0 = keys[i - 1];
    const float dt = k1.time - k0.time;
    if (dt <= 0) return k1.value;
    const float s = (t - k0.time) / dt, s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights. Tangents are value per unit of time while s runs from 0 to 1, hence
    // the factor dt below. For keys (0, 0) and (2, 4) with tangents of 2, t = 1 gives 0.5 + 2 -
    // 0.5 = 2, on the straight line.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace

float Curve::Evaluate(float t) const { return EvaluateAt<false>(keys, preWrap, postWrap, t, nullptr); }

float Curve::Evaluate(float t, uint32_t& cursor) const {
    return EvaluateAt<true>(keys, preWrap, postWrap, t, &cursor);
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    Curve c;
    c.keys = {{t0, v0, 0, 0}, {t1, v1, 0, 0}};
    c.SetLinearTangents();
    return c;
}

Curve Curve::Constant(float value) {
    Curve c;
    // With a single key, evaluation returns its value for any t, so the wrap modes have no effect.
    c.keys = {{0, value, 0, 0}};
    return c;
}

// Each side of a key gets the slope of the segment it borders, which makes the cubic a straight
// line. The outer sides of the first and last key reuse their only neighbouring slope. Keys (0,
// 0), (1, 2), (3, 2) get in-tangents 2, 2, 0 and out-tangents 2, 0, 0.
void Curve::SetLinearTangents() {
    for (size_t i = 0; i < keys.size(); ++i) {
        auto slope = [&](size_t a, size_t b) {
            float dt = keys[b].time - keys[a].time;
            // Two keys at the same time form a step, where a slope would divide by zero.
            return dt > 0 ? (keys[b].value - keys[a].value) / dt : 0.0f;
        };
        keys[i].inTangent = i > 0 ? slope(i - 1, i) : (keys.size() > 1 ? slope(0, 1) : 0);
        keys[i].outTangent = i + 1 < keys.size() ? slope(i, i + 1) : keys[i].inTangent;
    }
}

void FieldCodec<Curve>::Read(const Json& v, Curve& out, LoadContext& ctx) {
    const Json* keys = &v;
    Curve c;
    // ctx.field is narrowed to the faulty part just before an error, so the name has to be kept
    // here and put back on success.
    const std::string field = ctx.field;
    auto readWrap = [&](const char* name, CurveWrap& wrap) {
        if (!v.contains(name)) return;
        ctx.field = field + "." + name;
        const Json& w = v[name];
        if (w.is_string()) {
            const std::string s = w.get<std::string>();
            for (CurveWrap mode : {CurveWrap::Clamp, CurveWrap::Loop, CurveWrap::PingPong}) {
                if (s == WrapName(mode)) {
                    wrap = mode;
                    ctx.field = field;
                    return;
                }
            }
        }
        ctx.Fail("expected \"Clamp\", \"Loop\" or \"PingPong\"");
    };
    if (v.is_object()) {
        for (auto& [name, value] : v.items())
            if (name != "keys" && name != "pre" && name != "post") {
                ctx.field = field + "." + name;
                ctx.Fail("unknown curve field (expected \"keys\", \"pre\", \"post\")");
            }
        if (!v.contains("keys")) ctx.Fail("a curve needs \"keys\"");
        keys = &v["keys"];
        readWrap("pre", c.preWrap);
        readWrap("post", c.postWrap);
    } else if (!v.is_array()) {
        ctx.Fail("expected a curve: an array of keys or {\"keys\": [...]}");
    }
    if (!keys->is_array()) {
        ctx.field = field + ".keys";
        ctx.Fail("expected an array of keys");
    }
    c.keys.reserve(keys->size());
    for (size_t i = 0; i < keys->size(); ++i) {
        const Json& k = (*keys)[i];
        // The key's name only for an error: items built during play read curves of a dozen keys.
        auto fail = [&](const std::string& what) {
            ctx.field = field + ".keys[" + std::to_string(i) + "]";
            ctx.Fail(what);
        };
        if (!k.is_array() || (k.size() != 2 && k.size() != 3 && k.size() != 4))
            fail("expected a key [time, value], [time, value, tangent] or [time, value, in, out]");
        for (auto& n : k)
            if (!n.is_number()) fail("key entries must be numbers");
        CurveKey key{k[0].get<float>(), k[1].get<float>(), 0, 0};
        if (!std::isfinite(key.time) || !std::isfinite(key.value)) fail("key entries must be finite");
        // Equal times pass, since they make a step.
        if (!c.keys.empty() && key.time < c.keys.back().time) {
            std::ostringstream msg;
            msg << "key times must not decrease (" << key.time << " after " << c.keys.back().time << ")";
            fail(msg.str());
        }
        c.keys.push_back(key);
    }
    // Straight-line tangents first, then the ones the content gives.
    c.SetLinearTangents();
    // This needs its own pass: SetLinearTangents sets every tangent and would overwrite given
    // ones. Index i fits both lists because each JSON entry added exactly one key. Two-number keys
    // keep the straight-line slopes.
    for (size_t i = 0; i < keys->size(); ++i) {
        const Json& k = (*keys)[i];
        if (k.size() == 3) c.keys[i].inTangent = c.keys[i].outTangent = k[2].get<float>();
        if (k.size() == 4) {
            c.keys[i].inTangent = k[2].get<float>();
            c.keys[i].outTangent = k[3].get<float>();
        }
    }
    ctx.field = field;
    // Assigned only at the end, so a failed read leaves the caller's curve as it was.
    out = std::move(c);
}

Json FieldCodec<Curve>::Write(const Curve& c) {
    Json keys = Json::array();
    // Both tangents are written even when they are straight-line slopes, so reading the result
    // back doesn't derive them again.
    for (auto& k : c.keys) keys.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    return Json{{"keys", keys}, {"pre", WrapName(c.preWrap)}, {"post", WrapName(c.postWrap)}};
}

void RegisterCurveTypes() {
    // These names must match WrapName and the mode list in Read; a new mode has to be added in all
    // three, or WrapName writes it as "Clamp".
    TypeRegistry::Enum<CurveWrap>("CurveWrap", {{"Clamp", 0}, {"Loop", 1}, {"PingPong", 2}});
}

}  // namespace lootvale::platform
