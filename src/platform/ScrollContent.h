#pragma once
// The moving content of a scroll view: a Widget inside a viewport (its parent widget), with a
// height set by code as the list grows, and a vertical scroll offset that a drag moves. Offset 0
// shows the top; a positive offset moves the content up to show what lies lower. The offset is
// kept within 0..max(0, height - viewport height). Raycasts below the content are clipped to
// the viewport, so a row scrolled out of sight cannot be tapped.

#include "platform/Widget.h"

namespace lootvale::platform {

class ScrollContent : public Widget {
public:
    // Height of the content rectangle in reference units.
    float Height() const;
    // Sets the size so the content is `height` tall (given the anchors and the current viewport).
    void SetHeight(float height);

    float ScrollOffset() const;
    void SetScrollOffset(float offset);
    void ScrollBy(float units) { SetScrollOffset(ScrollOffset() + units); }
    float MaxScrollOffset() const;
    // The viewport in screen pixels.
    UiRect ViewportScreenRect() const;

protected:
    glm::vec2 LayoutOffset() const override { return {0.0f, ScrollOffset()}; }

private:
    friend void RegisterUiTypes();
    float _scrollOffset = 0.0f;
};

}  // namespace lootvale::platform
