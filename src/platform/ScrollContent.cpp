#include "platform/ScrollContent.h"

#include <algorithm>
#include <cmath>

namespace lootvale::platform {

// Not from LayoutRect(): the layout asks for the offset, which asks for the height.
float ScrollContent::Height() const { return (AnchorMax().y - AnchorMin().y) * ParentRect().size.y + Size().y; }

void ScrollContent::SetHeight(float height) {
    if (!std::isfinite(height)) return;
    height = std::max(0.0f, height);
    float span = (AnchorMax().y - AnchorMin().y) * ParentRect().size.y;
    SetSize({Size().x, height - span});
}

float ScrollContent::MaxScrollOffset() const { return std::max(0.0f, Height() - ParentRect().size.y); }

// Clamped when read: the content or the viewport may have shrunk since the offset was set.
float ScrollContent::ScrollOffset() const {
    float offset = std::isfinite(_scrollOffset) ? _scrollOffset : 0.0f;
    return std::clamp(offset, 0.0f, MaxScrollOffset());
}

void ScrollContent::SetScrollOffset(float offset) {
    if (!std::isfinite(offset)) return;
    _scrollOffset = std::clamp(offset, 0.0f, MaxScrollOffset());
}

UiRect ScrollContent::ViewportScreenRect() const {
    UiRect r = ParentRect();
    float s = CanvasScale();
    return {r.min * s, r.size * s};
}

}  // namespace lootvale::platform
