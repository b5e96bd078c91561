/*
 * Finds the natural size of a sprite and keeps an image's fill within range. All images share one
 * size provider, and the default size stands in when it has no usable answer.
 */
#include "platform/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"
#include "platform/Widget.h"

namespace lootvale::platform {

namespace {
Image::SpriteSizeProvider& Provider() {
    static Image::SpriteSizeProvider provider;
    return provider;
}

float ClampFill(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }  // NaN fails >= and reads 0
}  // namespace

void Image::SetSpriteSizeProvider(SpriteSizeProvider provider) { Provider() = std::move(provider); }

glm::vec2 Image::SpriteSize(const std::string& sprite) {
    if (auto& p = Provider()) {
        // A size with a NaN or infinite part counts as no answer, so SetNativeSize never passes
        // one on to the widget.
        if (auto size = p(sprite); size && std::isfinite(size->x) && std::isfinite(size->y)) return *size;
    }
    return kDefaultSpriteSize;
}

float Image::FillAmount() const { return ClampFill(_fillAmount); }
void Image::SetFillAmount(float amount) { _fillAmount = ClampFill(amount); }

void Image::SetNativeSize() { GetWidget().SetSize(SpriteSize(_sprite)); }

Widget& Image::GetWidget() { return RequireWidget(*this); }

void Image::OnCreate() {
    RequireWidget(*this);
    _fillAmount = ClampFill(_fillAmount);
}

}  // namespace lootvale::platform
