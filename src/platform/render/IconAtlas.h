#pragma once
// Sprites without binary art: every icon is described in content (content/Resources/Icons/*.json,
// data assets of type IconSet) as layered shapes with colours, rasterised at start-up with
// anti-aliased distance functions and packed into one atlas. Image widgets name icons by their
// `name`. The entry "white" (a plain square) always exists for flat rectangles.
//
// Icon coordinates: (0, 0) is the bottom-left of the icon, (1, 1) the top-right.

#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Reflection.h"
#include "platform/render/Bitmap.h"

namespace lootvale::platform {
class Content;
}

namespace lootvale::platform::render {

enum class IconShapeKind {
    Circle,   // centre, size.x = diameter (size.y: ellipse height, 0 = circle)
    Ring,     // circle outline of width `thickness`; with `arc` < 360 an open arc from `angle`
    Rect,     // centre, size; `corner` rounds the corners (icon units)
    Polygon,  // regular polygon of `sides` inside the circle of diameter size.x, turned by `angle`
    Star,     // `sides` points, inner radius `inner` of the outer
    Heart,    // fits the box centre/size
    Path,     // closed polygon through `points` (icon coordinates)
    Line,     // from `points[0]` to `points[1]`, `thickness` wide, round ends
};

struct IconShape {
    IconShapeKind shape = IconShapeKind::Circle;
    glm::vec4 color{1, 1, 1, 1};
    glm::vec4 colorBottom{0, 0, 0, 0};  // alpha above 0: vertical gradient from `color` at the top
    glm::vec2 center{0.5f, 0.5f};
    glm::vec2 size{1, 1};
    float angle = 0;  // degrees, counter-clockwise
    float arc = 360;  // Ring only
    float corner = 0;
    int sides = 5;
    float inner = 0.5f;
    float thickness = 0.1f;
    std::vector<glm::vec2> points;
    glm::vec4 outline{0, 0, 0, 0};  // drawn under the shape, `outlineWidth` wider
    float outlineWidth = 0;
};

struct IconSpec {
    std::string name;
    int pixels = 64;           // raster size (square)
    glm::vec2 size{100, 100};  // natural size in UI reference units
    int border = 0;            // 9-slice border in raster pixels; 0 stretches the whole icon
    std::vector<IconShape> shapes;
    float borderSize = 0;  // the border on screen, in reference units; 0: border * size.x / pixels
};

class IconSet : public DataAsset {
public:
    std::vector<IconSpec> _icons;
};

struct IconEntry {
    glm::vec2 uvMin{0};  // v down (row 0 at the top)
    glm::vec2 uvMax{0};
    glm::ivec2 pixels{0};
    glm::vec2 naturalSize{100, 100};
    int border = 0;
    float borderUnits = 0;  // reference units the border covers on screen
};

class IconAtlas {
public:
    // Rasterises and packs the icons (later ones replace earlier ones of the same name). False
    // with a reason naming the icon when one cannot be made.
    bool Build(const std::vector<IconSpec>& icons, std::string& error);
    // Every IconSet under Resources/Icons/. Throws ContentError on bad content.
    static std::vector<IconSpec> LoadSpecs(Content& content);

    const IconEntry* Find(std::string_view name) const;
    const IconEntry& White() const { return _white; }
    const Bitmap& Pixels() const { return _pixels; }  // premultiplied RGBA
    size_t Count() const { return _entries.size(); }
    std::vector<std::string> Names() const;

    // One icon on its own, premultiplied RGBA, row 0 at the top.
    static Bitmap Rasterize(const IconSpec& icon);

private:
    std::map<std::string, IconEntry, std::less<>> _entries;
    IconEntry _white;
    Bitmap _pixels;
};

void RegisterIconTypes();

// Makes the icons' natural sizes what Image::SetNativeSize uses. Needs no GL, so a headless run
// lays images out exactly as a windowed one does.
void InstallIconSizes(const std::vector<IconSpec>& icons);

}  // namespace lootvale::platform::render
