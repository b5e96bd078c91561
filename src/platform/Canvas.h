#pragma once
// The root of a widget tree. Widgets are laid out in reference units (1080×1920, portrait) and
// drawn scaled to the screen. The scale blends the width and height ratios in log space:
//   scale = 2^lerp(log2(screenW / refW), log2(screenH / refH), match)
// so match 0 fits the width, 1 fits the height, and the default 0.5 splits the difference
// (a 720×1280 screen gives 2/3, a 1440×2560 one 4/3, a wider 1200×1920 one sqrt(1200/1080)).
// Canvases draw in ascending sort order; equal orders draw in hierarchy order. A canvas under
// another canvas belongs to the outer one: the outermost canvas gives the scale and the order.

#include <glm/vec2.hpp>

#include "platform/Component.h"

namespace lootvale::platform {

class Canvas : public Component {
public:
    static constexpr glm::vec2 kReferenceResolution{1080.0f, 1920.0f};
    static constexpr float kDefaultMatch = 0.5f;

    int SortOrder() const { return _sortOrder; }
    void SetSortOrder(int order) { _sortOrder = order; }
    glm::vec2 ReferenceResolution() const;
    float MatchWidthOrHeight() const;

    // Screen pixels per reference unit for the current screen size.
    float Scale() const;
    // The whole screen in reference units.
    glm::vec2 SizeInUnits() const;
    // The outermost canvas at or above this one (itself when it is the outermost).
    const Canvas& RootCanvas() const;
    bool IsRoot() const { return &RootCanvas() == this; }

    // The scale for a screen; bad sizes (zero, negative, NaN) fall back to sane ones.
    static float ScaleFor(glm::vec2 screen, glm::vec2 reference, float match);

private:
    friend void RegisterUiTypes();
    int _sortOrder = 0;
    glm::vec2 _referenceResolution = kReferenceResolution;
    float _matchWidthOrHeight = kDefaultMatch;
    // The outermost canvas's last scale and what it was worked out from: a moving stick asks for
    // it several times a frame, and the screen seldom changes.
    struct ScaleMemo {
        glm::vec2 screen{-1.0f, -1.0f};
        glm::vec2 reference{0.0f, 0.0f};
        float match = 0.0f;
        float scale = 1.0f;
    };
    mutable ScaleMemo _scaleMemo;
};

}  // namespace lootvale::platform
