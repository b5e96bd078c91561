#pragma once
// A sprite from the icon atlas drawn over its object's Widget: tinted by a colour, optionally
// cut by a fill amount (0..1), and, as a raycast target, the thing the pointer hits. The
// component's enabled flag is whether the image is shown (a disabled image is not hit either).

#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/Component.h"

namespace lootvale::platform {

class Widget;

class Image : public Component {
public:
    // Natural sprite sizes in reference units; the renderer or content installs the table.
    // No answer (or no provider) means kDefaultSpriteSize.
    using SpriteSizeProvider = std::function<std::optional<glm::vec2>(const std::string& sprite)>;
    static constexpr glm::vec2 kDefaultSpriteSize{100.0f, 100.0f};
    static void SetSpriteSizeProvider(SpriteSizeProvider provider);  // empty restores the default
    static glm::vec2 SpriteSize(const std::string& sprite);

    const std::string& Sprite() const { return _sprite; }
    void SetSprite(std::string sprite) { _sprite = std::move(sprite); }
    glm::vec4 Color() const { return _color; }
    void SetColor(glm::vec4 color) { _color = color; }
    // Always within 0..1 (a NaN reads as 0).
    float FillAmount() const;
    void SetFillAmount(float amount);
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool target) { _raycastTarget = target; }
    bool PreserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool preserve) { _preserveAspect = preserve; }
    // Sizes the widget to the sprite's natural size.
    void SetNativeSize();

    Widget& GetWidget();
    void OnCreate() override;

private:
    friend void RegisterUiTypes();
    std::string _sprite;
    glm::vec4 _color{1.0f, 1.0f, 1.0f, 1.0f};
    float _fillAmount = 1.0f;
    bool _raycastTarget = true;
    bool _preserveAspect = false;
};

}  // namespace lootvale::platform
