/*
 * Works out how many pixels a reference unit covers: the outermost canvas supplies the sanitised
 * settings, ScaleFor blends the ratios, and Scale remembers the result on that canvas for
 * SizeInUnits and other callers.
 */
#include "platform/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/World.h"

namespace lootvale::platform {

namespace {
// The finite test is needed for infinity, which would pass v > 0.
float Positive(float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }
}  // namespace

glm::vec2 Canvas::ReferenceResolution() const {
    return {Positive(_referenceResolution.x, kReferenceResolution.x), Positive(_referenceResolution.y, kReferenceResolution.y)};
}

float Canvas::MatchWidthOrHeight() const {
    return std::isfinite(_matchWidthOrHeight) ? std::clamp(_matchWidthOrHeight, 0.0f, 1.0f) : kDefaultMatch;
}

float Canvas::ScaleFor(glm::vec2 screen, glm::vec2 reference, float match) {
    // A minimised window reports 0×0; a scale of zero would divide by zero further on.
    float w = Positive(screen.x, 1.0f), h = Positive(screen.y, 1.0f);
    float rw = Positive(reference.x, kReferenceResolution.x), rh = Positive(reference.y, kReferenceResolution.y);
    float m = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : kDefaultMatch;
    float logW = std::log2(w / rw), logH = std::log2(h / rh);
    // At match 0.5, 2160×1920 against 1080×1920 has logs 1 and 0, giving 2^0.5, about 1.41, not
    // the 1.5 of averaged ratios.
    return std::exp2(logW + (logH - logW) * m);
}

float Canvas::Scale() const {
    const Canvas& root = RootCanvas();
    const Input& in = GetWorld().GetInput();
    const glm::vec2 screen{float(in.ScreenWidth()), float(in.ScreenHeight())};
    const glm::vec2 reference = root.ReferenceResolution();
    const float match = root.MatchWidthOrHeight();
    ScaleMemo& memo = root._scaleMemo;
    // Exact comparison works because both getters replace NaN, which would never compare equal and
    // so would force a recalculation each call.
    if (memo.screen != screen || memo.reference != reference || memo.match != match)
        memo = {screen, reference, match, ScaleFor(screen, reference, match)};
    return memo.scale;
}

glm::vec2 Canvas::SizeInUnits() const {
    const Input& in = GetWorld().GetInput();
    // Clamped to 1 like ScaleFor's fallback, so a 0×0 window still yields a positive size.
    glm::vec2 screen{std::max(1, in.ScreenWidth()), std::max(1, in.ScreenHeight())};
    return screen / Scale();
}

const Canvas& Canvas::RootCanvas() const {
    const Canvas* root = this;
    // Climbs past every canvas found, so the last match is the outermost.
    for (const SceneObject* p = Object().Parent(); p; p = p->Parent())
        if (auto c = p->GetComponent<Canvas>()) root = c.Get();
    return *root;
}

}  // namespace lootvale::platform
