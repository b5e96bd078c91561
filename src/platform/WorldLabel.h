#pragma once
// A line of text floating over its object (a name, a damage number), always facing the camera
// and drawn at a constant size on screen, under the UI. Sizes are UI reference units.

#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "platform/Component.h"

namespace lootvale::platform {

namespace render {
class RenderScene;
}

class WorldLabel : public Component {
public:
    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    glm::vec4 Color() const { return _color; }
    void SetColor(glm::vec4 color) { _color = color; }
    glm::vec3 Offset() const { return _offset; }
    float FontSize() const { return _fontSize; }
    // Where it is drawn: the object's position plus the offset (world axes).
    glm::vec3 Anchor() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Register();

private:
    friend class render::RenderScene;
    std::string _text;
    glm::vec3 _offset{0, 2, 0};
    float _fontSize = 36;
    glm::vec4 _color{1, 1, 1, 1};
    int32_t _slot = -1;
};

}  // namespace lootvale::platform
