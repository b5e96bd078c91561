#pragma once
// A line of text drawn in its object's Widget. Labels are not raycast targets unless asked, so
// a label on a button never stands between the pointer and the button's image.

#include <string>

#include <glm/vec4.hpp>

#include "platform/Component.h"

namespace lootvale::platform {

class Widget;

enum class TextAlignment { Left, Center, Right };

class Text : public Component {
public:
    const std::string& GetText() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size; }
    glm::vec4 Color() const { return _color; }
    void SetColor(glm::vec4 color) { _color = color; }
    TextAlignment Alignment() const { return _alignment; }
    void SetAlignment(TextAlignment alignment) { _alignment = alignment; }
    bool RaycastTarget() const { return _raycastTarget; }

    Widget& GetWidget();
    void OnCreate() override;

private:
    friend void RegisterUiTypes();
    std::string _text;
    float _fontSize = 40.0f;
    glm::vec4 _color{1.0f, 1.0f, 1.0f, 1.0f};
    TextAlignment _alignment = TextAlignment::Center;
    bool _raycastTarget = false;
};

}  // namespace lootvale::platform
