/*
 * Composes a square icon by rasterizing two named icon specs, a background at full size and an
 * emblem at about four fifths of it, then blending the emblem over the centre. The inputs are
 * checked before drawing, and each failure sets the error text and returns an empty bitmap.
 */
#include "platform/render/AppIcon.h"

#include <algorithm>
#include <cmath>

namespace lootvale::platform::render {

namespace {

const IconSpec* FindIcon(const std::vector<IconSpec>& icons, const std::string& name) {
    // Later descriptions of a name replace earlier ones, as in the atlas.
    const IconSpec* found = nullptr;
    for (const IconSpec& icon : icons)
        if (icon.name == name) found = &icon;
    return found;
}

}  // namespace

Bitmap ComposeAppIcon(const std::vector<IconSpec>& icons, int pixels, std::string& error) {
    if (pixels < 16 || pixels > 1024) {
        error = "icon size " + std::to_string(pixels) + " is outside 16..1024";
        return {};
    }
    const IconSpec* background = FindIcon(icons, kAppIconBackground);
    const IconSpec* emblem = FindIcon(icons, kAppIconEmblem);
    for (auto [spec, name] : {std::pair{background, kAppIconBackground}, std::pair{emblem, kAppIconEmblem}}) {
        if (!spec) {
            error = std::string("the icon set has no \"") + name + "\" icon for the application icon";
            return {};
        }
    }
    // The specs are copied so that the new pixel size does not change the caller's icon list.
    IconSpec face = *background;
    face.pixels = pixels;
    IconSpec mark = *emblem;
    // For 16 pixels this gives 12.8, rounded to 13, and a 13-pixel emblem then starts at (16 - 13)
    // / 2 = 1.
    mark.pixels = std::max(1, static_cast<int>(std::lround(pixels * 0.8)));
    Bitmap out = IconAtlas::Rasterize(face);
    Bitmap top = IconAtlas::Rasterize(mark);
    if (out.width != pixels || top.Empty()) {
        error = "the application icon could not be drawn";
        return {};
    }
    // Premultiplied "over", then back to straight alpha for the PNG.
    int ox = (pixels - top.width) / 2, oy = (pixels - top.height) / 2;
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            glm::u8vec4 d = out.Pixel(x, y);
            // Outside the emblem this reads transparent black, so keep is 1 and the background
            // shows through unchanged.
            glm::u8vec4 s = top.Pixel(x - ox, y - oy);
            float keep = 1.0f - static_cast<float>(s.a) / 255.0f;
            float c[4];
            for (int i = 0; i < 4; ++i) c[i] = static_cast<float>(s[i]) + static_cast<float>(d[i]) * keep;
            glm::u8vec4 r{0, 0, 0, 0};
            // Near-zero alpha leaves the pixel fully clear and avoids dividing by zero. Otherwise
            // a premultiplied 64 at alpha 128 becomes 64 * 255 / 128 = 127.5, stored as 128.
            if (c[3] > 0.5f) {
                for (int i = 0; i < 3; ++i)
                    r[i] = static_cast<uint8_t>(std::clamp(std::lround(c[i] * 255.0f / c[3]), 0l, 255l));
                r.a = static_cast<uint8_t>(std::clamp(std::lround(c[3]), 0l, 255l));
            }
            out.SetPixel(x, y, r);
        }
    }
    return out;
}

}  // namespace lootvale::platform::render
