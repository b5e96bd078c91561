#pragma once
// Particles of every live ParticleEffect as camera-facing soft dots, depth-tested against the
// world but not writing depth, fading out over the last part of their life.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/render/SpriteBatch.h"

namespace lootvale::platform {
class World;
}

namespace lootvale::platform::render {

class UiRenderer;

class ParticleRenderer {
public:
    // Returns the draw calls made (0 when nothing is alive).
    static int Draw(World& world, UiRenderer& ui, const glm::mat4& viewProjection, glm::vec3 cameraRight,
                    glm::vec3 cameraUp);
};

}  // namespace lootvale::platform::render
