/*
 * Keeps a depth picture of the scene as the sun sees it, for the mesh shader to compare against.
 * After a successful Create, each frame takes a matrix from Fit, calls Begin and draws the casters
 * with that matrix; the later lookup must use the same one. Begin leaves its framebuffer and
 * viewport set, so the caller has to set its own afterwards.
 */
#include "platform/render/ShadowMap.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace lootvale::platform::render {

ShadowMap::~ShadowMap() { Release(); }

void ShadowMap::Release() {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_texture) glDeleteTextures(1, &_texture);
    _fbo = _texture = 0;
    _size = 0;
}

bool ShadowMap::Create(int size, std::string& error) {
    Release();
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup gives 1 where the tested depth is no farther than the stored one, meaning lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _texture, 0);
    GLenum none = GL_NONE;
    // No colour buffer is attached, so colour drawing and reading are switched off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        error = "the GL driver refused a " + std::to_string(size) + " shadow map (status " +
                std::to_string(status) + ")";
        return false;
    }
    _size = size;
    return true;
}

glm::mat4 ShadowMap::Fit(glm::vec3 focus, float extent, glm::vec3 lightDirection) const {
    glm::vec3 dir = glm::normalize(lightDirection);
    // lookAt needs an up vector that is not parallel to the view; under a vertical light the Y
    // axis would give a degenerate matrix.
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const float depth = 120.0f;
    glm::mat4 view = glm::lookAt(focus - dir * depth * 0.5f, focus, up);
    float half = extent * 0.5f;
    // Snap the focus to the texel grid in light space.
    if (_size > 0) {
        float texel = extent / static_cast<float>(_size);
        glm::vec4 origin = view * glm::vec4(focus, 1);
        glm::vec2 snapped = glm::floor(glm::vec2(origin) / texel) * texel;
        glm::vec2 offset = snapped - glm::vec2(origin);
        view = glm::translate(glm::mat4(1), glm::vec3(offset, 0)) * view;
    }
    // The eye stands 60 back, half of 120, so casters up to 60 before or behind the focus are
    // kept. An extent of 44 spans -22 to 22.
    glm::mat4 proj = glm::ortho(-half, half, -half, half, 0.0f, depth);
    return proj * view;
}

void ShadowMap::Begin() const {
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glViewport(0, 0, _size, _size);
    glClear(GL_DEPTH_BUFFER_BIT);
}

}  // namespace lootvale::platform::render
