#pragma once
// One shadow map for the sun: a depth texture with hardware comparison, rendered from an
// orthographic box that follows the part of the world the camera looks at.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "platform/render/Gl.h"

namespace lootvale::platform::render {

class ShadowMap {
public:
    ShadowMap() = default;
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    bool Create(int size, std::string& error);
    void Release();
    bool Valid() const { return _fbo != 0; }
    int Size() const { return _size; }
    GLuint Texture() const { return _texture; }

    // Light view-projection covering a square of `extent` metres around `focus`, seen along
    // `lightDirection` (the way the light travels). Snapped to whole texels so edges do not
    // shimmer as the camera moves.
    glm::mat4 Fit(glm::vec3 focus, float extent, glm::vec3 lightDirection) const;

    // Binds the map as the draw target and clears it.
    void Begin() const;

private:
    int _size = 0;
    GLuint _fbo = 0;
    GLuint _texture = 0;
};

}  // namespace lootvale::platform::render
