/*
 * Registers a bar with the world's RenderScene only while the component is enabled, and works out
 * its fill and its position on demand. The RenderScene overloads that take a bar are defined in
 * WorldLabel.cpp.
 */
#include "platform/WorldBar.h"

#include <algorithm>
#include <cmath>

#include "platform/Reflection.h"
#include "platform/World.h"
#include "platform/render/RenderScene.h"

namespace lootvale::platform {

// SetFill stores its argument unchecked, so 1.7 is kept but reads as 1. NaN is tested first
// because std::clamp would let it through.
float WorldBar::Fill() const { return std::isnan(_fill) ? 0.0f : std::clamp(_fill, 0.0f, 1.0f); }
glm::vec3 WorldBar::Anchor() const { return GetTransform().Position() + _offset; }
void WorldBar::OnEnable() { GetWorld().Service<render::RenderScene>().Add(*this); }
void WorldBar::OnDisable() { GetWorld().Service<render::RenderScene>().Remove(*this); }

void WorldBar::Register() {
    TypeRegistry::Component<WorldBar>("WorldBar")
        .Field("_fill", &WorldBar::_fill)
        .Field("_size", &WorldBar::_size)
        .Field("_offset", &WorldBar::_offset)
        .Field("_color", &WorldBar::_color)
        .Field("_backColor", &WorldBar::_backColor)
        .Field("_hideWhenFull", &WorldBar::_hideWhenFull);
}

}  // namespace lootvale::platform
