#pragma once
// The low-poly look needs no textures: a material is a flat colour and an emission. Objects that
// differ only in material still share one instanced draw (the material travels per instance);
// only transparency splits a batch, because it changes blending and draw order.

#include <glm/vec4.hpp>

namespace lootvale::platform::render {

struct Material {
    glm::vec4 color{1, 1, 1, 1};     // sRGB colour; alpha below 1 draws blended after the opaque world
    glm::vec4 emission{0, 0, 0, 0};  // sRGB colour added on top of lighting, scaled by alpha
    bool Transparent() const { return color.a < 0.999f; }
};

}  // namespace lootvale::platform::render
