/*
 * Turns icon descriptions into one texture image and a table saying where each icon sits in it.
 * LoadSpecs gathers the descriptions from content, and Build checks them, draws each through
 * Rasterize, packs the results and records their coordinates for Find. Rasterize asks a signed
 * distance function how far each pixel centre is from a shape and turns that into coverage,
 * layering the shapes in list order. InstallIconSizes works from the same descriptions but does
 * not need the atlas.
 */
#include "platform/render/IconAtlas.h"

#include <stb_rect_pack.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "platform/Content.h"
#include "platform/Image.h"

namespace lootvale::platform::render {

namespace {

constexpr float kPi = glm::pi<float>();
// Empty pixels on each side of an icon, so neighbours lie at least four apart and filtering at an
// edge does not pick up the next icon.
constexpr int kPadding = 2;
// Build rejects larger icons with an error, while Rasterize clamps to this when called directly.
constexpr int kMaxIconPixels = 1024;
constexpr int kMaxAtlas = 4096;

// Turns counter-clockwise: (1, 0) by 90 degrees gives (0, 1). Distance passes the negated angle,
// which moves the sample point into the shape's unturned frame instead of turning the shape.
glm::vec2 Rotate(glm::vec2 p, float degrees) {
    float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// `d` is the squared distance to the nearest edge, with the root taken once at the end. `s` flips
// for each edge that a ray from `p` towards +x crosses, so an odd number of crossings means
// inside, and a path that overlaps itself gets holes. Fewer than three points count as far outside
// and draw nothing.
float PolygonDistance(glm::vec2 p, const std::vector<glm::vec2>& v) {
    if (v.size() < 3) return 1e9f;
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        glm::vec2 e = v[j] - v[i], w = p - v[i];
        float ee = glm::dot(e, e);
        // Two equal neighbouring points make an edge of length zero; it is treated as a point to
        // avoid dividing 0 by 0.
        glm::vec2 b = w - e * (ee > 0 ? std::clamp(glm::dot(w, e) / ee, 0.0f, 1.0f) : 0.0f);
        d = std::min(d, glm::dot(b, b));
        // `c1` and `c2` agree when the edge spans the point's row, and `c3` tells which side of it
        // the point is on. Using >= at one end and < at the other counts a corner shared by two
        // edges once, not twice.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A segment whose ends coincide acts as a single point, which Line then draws as a round dot.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    glm::vec2 pa = p - a, ba = b - a;
    float bb = glm::dot(ba, ba);
    float h = bb > 0 ? std::clamp(glm::dot(pa, ba) / bb, 0.0f, 1.0f) : 0.0f;
    return glm::length(pa - ba * h);
}

float HeartDistance(glm::vec2 p) {
    // A heart with its tip at (0, 0), about 1.2 wide and 1.1 tall.
    p.x = std::abs(p.x);
    auto dot2 = [](glm::vec2 v) { return glm::dot(v, v); };
    // Above the line x + y = 1 the nearest outline is the round lobe, a circle about (0.25, 0.75)
    // with radius sqrt(2)/4, or about 0.354.
    if (p.y + p.x > 1.0f) return std::sqrt(dot2(p - glm::vec2(0.25f, 0.75f))) - std::sqrt(2.0f) / 4.0f;
    // Below it the candidates are the notch at (0, 1) and the straight side along y = x, where (m,
    // m) is the point's projection, held at the tip. Points to the right of that side are outside
    // and get a positive sign.
    float m = std::max(p.x + p.y, 0.0f) * 0.5f;
    float d = std::min(dot2(p - glm::vec2(0.0f, 1.0f)), dot2(p - glm::vec2(m, m)));
    return std::sqrt(d) * (p.x - p.y > 0 ? 1.0f : -1.0f);
}

// The first corner points straight up at angle 0 and the rest follow counter-clockwise. A star has
// twice as many corners, the odd ones pulled in: 5 sides, size.x 1 and inner 0.5 give 10 corners
// 36 degrees apart, at radii 0.5 and 0.25 in turn.
std::vector<glm::vec2> RegularPoints(const IconShape& s, bool star) {
    int sides = std::clamp(s.sides, 3, 64);
    int n = star ? sides * 2 : sides;
    float outer = s.size.x * 0.5f;
    std::vector<glm::vec2> v;
    for (int i = 0; i < n; ++i) {
        float r = (star && (i % 2 == 1)) ? outer * s.inner : outer;
        float a = glm::radians(s.angle) + kPi / 2 + 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        v.push_back(s.center + glm::vec2(std::cos(a), std::sin(a)) * r);
    }
    return v;
}

// Signed distance in icon units (negative inside).
float Distance(const IconShape& s, glm::vec2 p, const std::vector<glm::vec2>& points) {
    // `points` must already hold the corners for Polygon and Star; Rasterize computes them once
    // per shape, not once per pixel.
    switch (s.shape) {
        case IconShapeKind::Circle: {
            glm::vec2 radii(s.size.x * 0.5f, (s.size.y > 0 ? s.size.y : s.size.x) * 0.5f);
            radii = glm::max(radii, glm::vec2(1e-4f));
            glm::vec2 q = Rotate(p - s.center, -s.angle) / radii;
            // Exact for a circle. For an ellipse it is zero on the outline and approximate
            // elsewhere, as the scaled distance is converted back with the smaller radius.
            return (glm::length(q) - 1.0f) * std::min(radii.x, radii.y);
        }
        case IconShapeKind::Ring: {
            float r = s.size.x * 0.5f;
            glm::vec2 q = p - s.center;
            float half = s.thickness * 0.5f;
            if (s.arc >= 360) return std::abs(glm::length(q) - r) - half;
            float a = std::atan2(q.y, q.x) - glm::radians(s.angle);
            // Measures the angle from the start of the arc. fmod keeps the sign, so a negative
            // result is moved up a turn: a point at 10 degrees on an arc starting at 300 gives
            // -290, then 70.
            a = std::fmod(a, 2 * kPi);
            if (a < 0) a += 2 * kPi;
            if (a <= glm::radians(s.arc)) return std::abs(glm::length(q) - r) - half;
            // Outside the sweep the nearest part is one of the two arc ends. Measuring to those
            // points and taking off half the thickness gives round caps.
            glm::vec2 e0 = glm::vec2(std::cos(glm::radians(s.angle)), std::sin(glm::radians(s.angle))) * r;
            float end = glm::radians(s.angle + s.arc);
            glm::vec2 e1 = glm::vec2(std::cos(end), std::sin(end)) * r;
            return std::min(glm::length(q - e0), glm::length(q - e1)) - half;
        }
        case IconShapeKind::Rect: {
            glm::vec2 q = glm::abs(Rotate(p - s.center, -s.angle));
            glm::vec2 half = s.size * 0.5f;
            // The radius cannot exceed half the shorter side. The box is shrunk by it and the
            // distance then reduced by it, which rounds the corners without changing the overall
            // size.
            float c = std::clamp(s.corner, 0.0f, std::min(half.x, half.y));
            glm::vec2 d = q - half + c;
            return glm::length(glm::max(d, glm::vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - c;
        }
        case IconShapeKind::Heart: {
            glm::vec2 q = Rotate(p - s.center, -s.angle);
            glm::vec2 size = glm::max(s.size, glm::vec2(1e-4f));
            // Maps the box onto HeartDistance's own units, 1.2071 = 2 * (0.25 + 0.3536) wide and
            // 1.1036 = 0.75 + 0.3536 tall. The bottom edge of the box goes to y = 0, where the tip
            // is.
            glm::vec2 h(q.x / size.x * 1.2071f, (q.y / size.y + 0.5f) * 1.1036f);
            // Converts back with the smaller of the two scales, so in a box of other proportions
            // the distance is approximate away from the outline.
            float unit = std::min(size.x / 1.2071f, size.y / 1.1036f);
            return HeartDistance(h) * unit;
        }
        case IconShapeKind::Line: {
            if (points.size() < 2) return 1e9f;
            float d = 1e9f;
            // Takes any number of points from two up and joins them in order, without closing back
            // to the first.
            for (size_t i = 0; i + 1 < points.size(); ++i)
                d = std::min(d, SegmentDistance(p, points[i], points[i + 1]));
            return d - s.thickness * 0.5f;
        }
        case IconShapeKind::Polygon:
        case IconShapeKind::Star:
        case IconShapeKind::Path:
            return PolygonDistance(p, points);
    }
    return 1e9f;
}

// Vertical extent for gradients.
std::pair<float, float> VerticalSpan(const IconShape& s, const std::vector<glm::vec2>& points) {
    // Path and Line are placed by their points, so their centre and size say nothing about the
    // extent. For the others the turn by `angle` is not counted; Rasterize holds the end colours
    // beyond the span.
    if (!points.empty() && (s.shape == IconShapeKind::Path || s.shape == IconShapeKind::Line)) {
        float lo = points[0].y, hi = points[0].y;
        for (auto& p : points) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        return {lo, hi};
    }
    float h = (s.shape == IconShapeKind::Rect || s.shape == IconShapeKind::Heart || s.size.y > 0) ? s.size.y
                                                                                                  : s.size.x;
    if (s.shape == IconShapeKind::Polygon || s.shape == IconShapeKind::Star || s.shape == IconShapeKind::Ring)
        h = s.size.x;
    return {s.center.y - h * 0.5f, s.center.y + h * 0.5f};
}

// `color` has straight alpha and `dst` is premultiplied. Red at alpha 0.5 over an empty pixel
// stores (0.5, 0, 0, 0.5); the same again gives 0.75 for red and alpha.
void Over(float* dst, glm::vec4 color, float coverage) {
    float a = color.a * coverage;
    if (a <= 0) return;
    for (int k = 0; k < 3; ++k) dst[k] = color[k] * a + dst[k] * (1 - a);
    dst[3] = a + dst[3] * (1 - a);
}

}  // namespace

Bitmap IconAtlas::Rasterize(const IconSpec& icon) {
    const int n = std::clamp(icon.pixels, 1, kMaxIconPixels);
    std::vector<float> acc(static_cast<size_t>(n) * static_cast<size_t>(n) * 4, 0.0f);
    const float pixelsPerUnit = static_cast<float>(n);
    for (const IconShape& s : icon.shapes) {
        std::vector<glm::vec2> points = s.points;
        if (s.shape == IconShapeKind::Polygon) points = RegularPoints(s, false);
        if (s.shape == IconShapeKind::Star) points = RegularPoints(s, true);
        auto [lo, hi] = VerticalSpan(s, points);
        bool gradient = s.colorBottom.a > 0;
        for (int y = 0; y < n; ++y) {
            // Row 0 is the top while icon y runs upwards, hence the flip. The half samples pixel
            // centres: with 64 pixels the first row is at y = 0.992.
            glm::vec2 p(0, 1.0f - (static_cast<float>(y) + 0.5f) / pixelsPerUnit);
            glm::vec4 color = s.color;
            if (gradient) {
                // A shape without height would divide by zero, so it takes the top colour
                // throughout.
                float t = hi > lo ? std::clamp((p.y - lo) / (hi - lo), 0.0f, 1.0f) : 1.0f;
                color = glm::mix(s.colorBottom, s.color, t);
            }
            for (int x = 0; x < n; ++x) {
                p.x = (static_cast<float>(x) + 0.5f) / pixelsPerUnit;
                // Distance in pixels makes the soft edge one pixel wide at any raster size:
                // coverage is 1 at -0.5, one half on the outline and 0 at 0.5.
                float d = Distance(s, p, points) * pixelsPerUnit;
                float* dst =
                    &acc[(static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)) * 4];
                // Goes before the fill, which then covers all but the rim outside the shape.
                if (s.outline.a > 0 && s.outlineWidth > 0)
                    Over(dst, s.outline, std::clamp(0.5f - (d - s.outlineWidth * pixelsPerUnit), 0.0f, 1.0f));
                Over(dst, color, std::clamp(0.5f - d, 0.0f, 1.0f));
            }
        }
    }
    Bitmap out(n, n);
    for (size_t i = 0; i < acc.size(); ++i)
        out.rgba[i] = static_cast<uint8_t>(std::lround(std::clamp(acc[i], 0.0f, 1.0f) * 255.0f));
    return out;
}

// Named entries are dropped at once, so after a false return Find knows none of them, and pointers
// it gave out earlier are no longer valid.
bool IconAtlas::Build(const std::vector<IconSpec>& icons, std::string& error) {
    _entries.clear();
    // Later descriptions of a name replace earlier ones; packing keeps the survivors only.
    std::map<std::string, const IconSpec*, std::less<>> byName;
    for (const IconSpec& icon : icons) {
        if (icon.name.empty()) {
            error = "an icon has no name";
            return false;
        }
        if (icon.pixels < 1 || icon.pixels > kMaxIconPixels) {
            error = "icon \"" + icon.name + "\": pixels " + std::to_string(icon.pixels) + " is outside 1.." +
                    std::to_string(kMaxIconPixels);
            return false;
        }
        // At least one pixel must remain between the borders: 64 pixels allow a border of up to
        // 31.
        if (icon.border < 0 || icon.border * 2 >= icon.pixels) {
            error = "icon \"" + icon.name + "\": border " + std::to_string(icon.border) +
                    " must be at least 0 and less than half of pixels";
            return false;
        }
        for (size_t i = 0; i < icon.shapes.size(); ++i) {
            const IconShape& s = icon.shapes[i];
            // Polygon and Star compute their own corners, so they need no points here.
            size_t need = s.shape == IconShapeKind::Path ? 3 : s.shape == IconShapeKind::Line ? 2 : 0;
            if (s.points.size() < need) {
                error = "icon \"" + icon.name + "\": shapes[" + std::to_string(i) + "] needs at least " +
                        std::to_string(need) + " points";
                return false;
            }
        }
        // Points into the caller's vector, which stays unchanged for the whole call.
        byName[icon.name] = &icon;
    }
    std::vector<std::pair<std::string, Bitmap>> rasters;
    IconShape square;
    square.shape = IconShapeKind::Rect;
    // Twice the icon's size, so the edges lie far outside and all 16 pixels get full coverage.
    square.size = {2, 2};
    IconSpec white;
    white.name = "white";
    white.pixels = 4;
    white.size = {4, 4};
    white.shapes = {square};
    rasters.emplace_back("white", Rasterize(white));
    for (auto& [name, spec] : byName)
        if (name != "white") rasters.emplace_back(name, Rasterize(*spec));

    std::vector<stbrp_rect> rects(rasters.size());
    for (size_t i = 0; i < rasters.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        rects[i].w = rasters[i].second.width + kPadding * 2;
        rects[i].h = rasters[i].second.height + kPadding * 2;
    }
    int size = 256;
    // Tries 256, 512 and so on up to the limit, starting over each time. With as many nodes as the
    // atlas is wide, stb_rect_pack need not round widths up. If nothing fits, `size` ends above
    // the limit, which the test below relies on.
    for (; size <= kMaxAtlas; size *= 2) {
        stbrp_context ctx;
        std::vector<stbrp_node> nodes(static_cast<size_t>(size));
        stbrp_init_target(&ctx, size, size, nodes.data(), static_cast<int>(nodes.size()));
        if (stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()))) break;
    }
    if (size > kMaxAtlas) {
        error =
            "the icons do not fit a " + std::to_string(kMaxAtlas) + " atlas; make some of them fewer pixels";
        return false;
    }
    _pixels = Bitmap(size, size);
    float inv = 1.0f / static_cast<float>(size);
    for (size_t i = 0; i < rasters.size(); ++i) {
        const Bitmap& b = rasters[i].second;
        // The packer writes positions in place and keeps the array order, so rects[i] still
        // belongs to rasters[i]. The offset skips the padding that was added to the width and
        // height.
        int ox = rects[i].x + kPadding, oy = rects[i].y + kPadding;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) _pixels.SetPixel(ox + x, oy + y, b.Pixel(x, y));
        IconEntry e;
        e.uvMin = glm::vec2(static_cast<float>(ox), static_cast<float>(oy)) * inv;
        e.uvMax = glm::vec2(static_cast<float>(ox + b.width), static_cast<float>(oy + b.height)) * inv;
        e.pixels = {b.width, b.height};
        if (rasters[i].first == "white") {
            // Sample the middle only, so filtering never reaches the transparent padding.
            glm::vec2 mid = (e.uvMin + e.uvMax) * 0.5f;
            e.uvMin = e.uvMax = mid;
            e.naturalSize = {100, 100};
            _white = e;
            // White stays out of `_entries`, so Count and Names leave it out and Find handles it
            // separately.
            continue;
        }
        const IconSpec& spec = *byName.at(rasters[i].first);
        e.naturalSize = spec.size;
        e.border = spec.border;
        // Without a size of its own the border keeps its share of the width: 16 of 64 pixels on an
        // icon 100 units wide covers 25.
        e.borderUnits = spec.borderSize > 0
                            ? spec.borderSize
                            : static_cast<float>(spec.border) * spec.size.x / static_cast<float>(spec.pixels);
        _entries[rasters[i].first] = e;
    }
    return true;
}

// Order matters, because for a repeated name the last description wins both in Build and in
// InstallIconSizes.
std::vector<IconSpec> IconAtlas::LoadSpecs(Content& content) {
    std::vector<IconSpec> out;
    for (auto& set : content.LoadAll<IconSet>("Icons/"))
        out.insert(out.end(), set->_icons.begin(), set->_icons.end());
    return out;
}

// Returns null for an unknown name. The pointer refers to the atlas's own storage, so it must not
// outlive the atlas or the next Build.
const IconEntry* IconAtlas::Find(std::string_view name) const {
    if (name == "white") return &_white;
    auto it = _entries.find(name);
    return it == _entries.end() ? nullptr : &it->second;
}

std::vector<std::string> IconAtlas::Names() const {
    std::vector<std::string> out;
    for (auto& [name, e] : _entries) out.push_back(name);
    return out;
}

// The callback shares ownership of its own copy of the sizes, so `icons` can go away afterwards.
// An unknown sprite gives nullopt, not a default size.
void InstallIconSizes(const std::vector<IconSpec>& icons) {
    auto sizes = std::make_shared<std::map<std::string, glm::vec2, std::less<>>>();
    for (const IconSpec& icon : icons) (*sizes)[icon.name] = icon.size;
    Image::SetSpriteSizeProvider([sizes](const std::string& sprite) -> std::optional<glm::vec2> {
        auto it = sizes->find(sprite);
        if (it == sizes->end()) return std::nullopt;
        return it->second;
    });
}

void RegisterIconTypes() {
    // The numbers repeat the declaration order of IconShapeKind; inserting a kind in the middle
    // means renumbering here as well.
    TypeRegistry::Enum<IconShapeKind>("IconShapeKind", {{"Circle", 0},
                                                        {"Ring", 1},
                                                        {"Rect", 2},
                                                        {"Polygon", 3},
                                                        {"Star", 4},
                                                        {"Heart", 5},
                                                        {"Path", 6},
                                                        {"Line", 7}});
    TypeRegistry::Record<IconShape>("IconShape")
        .Field("shape", &IconShape::shape)
        .Field("color", &IconShape::color)
        .Field("colorBottom", &IconShape::colorBottom)
        .Field("center", &IconShape::center)
        .Field("size", &IconShape::size)
        .Field("angle", &IconShape::angle)
        .Field("arc", &IconShape::arc)
        .Field("corner", &IconShape::corner)
        .Field("sides", &IconShape::sides)
        .Field("inner", &IconShape::inner)
        .Field("thickness", &IconShape::thickness)
        .Field("points", &IconShape::points)
        .Field("outline", &IconShape::outline)
        .Field("outlineWidth", &IconShape::outlineWidth);
    TypeRegistry::Record<IconSpec>("IconSpec")
        .Field("name", &IconSpec::name)
        .Field("pixels", &IconSpec::pixels)
        .Field("size", &IconSpec::size)
        .Field("border", &IconSpec::border)
        .Field("borderSize", &IconSpec::borderSize)
        .Field("shapes", &IconSpec::shapes);
    // The key is "icons" although the member is `_icons`.
    TypeRegistry::Asset<IconSet>("IconSet").Field("icons", &IconSet::_icons);
}

}  // namespace lootvale::platform::render
