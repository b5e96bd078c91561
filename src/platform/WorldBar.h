#pragma once
// A bar floating over its object (health, progress), facing the camera at a constant size on
// screen, under the UI. Fill runs from the left; sizes are UI reference units.

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/Component.h"

namespace lootvale::platform {

namespace render {
class RenderScene;
}

class WorldBar : public Component {
public:
    // Always within 0..1 (a NaN reads as 0).
    float Fill() const;
    void SetFill(float fill) { _fill = fill; }
    glm::vec4 Color() const { return _color; }
    void SetColor(glm::vec4 color) { _color = color; }
    glm::vec4 BackColor() const { return _backColor; }
    glm::vec2 Size() const { return _size; }
    glm::vec3 Offset() const { return _offset; }
    // Hidden while full, when asked (enemies at full health show no bar).
    bool HideWhenFull() const { return _hideWhenFull; }
    glm::vec3 Anchor() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Register();

private:
    friend class render::RenderScene;
    float _fill = 1;
    glm::vec2 _size{140, 18};
    glm::vec3 _offset{0, 2.2f, 0};
    glm::vec4 _color{0.35f, 0.85f, 0.35f, 1};
    glm::vec4 _backColor{0.1f, 0.1f, 0.12f, 0.75f};
    bool _hideWhenFull = false;
    int32_t _slot = -1;
};

}  // namespace lootvale::platform
