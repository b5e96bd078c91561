/*
 * Turns a world's widgets, or single immediate calls, into textured quads collected in one
 * SpriteBatch and drawn when the overlay ends. DrawWidgets works out rectangle, clip and colour
 * for each shown widget and passes them to DrawIcon and DrawText, which append the quads;
 * FillRect, Icon and TextIn reach the same two functions without a clip. BeginOverlay must come
 * before drawing and EndOverlay after it, because the first fixes the pixel size that the second
 * projects with. Positions are pixels with y up, while texture v runs down.
 */
#include "platform/render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/Ui.h"
#include "platform/World.h"

namespace lootvale::platform::render {

namespace {

// The caller owns the returned texture and must delete it. GL errors are left pending here; Create
// collects them after both uploads.
GLuint UploadTexture(GLenum internalFormat, GLenum format, int width, int height, const void* pixels,
                     bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed. With GL's default alignment of 4, a one-channel row 510 pixels wide
    // would be read as 512 bytes and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Needs level 0 in place, and the mipmap filter chosen above needs these levels: without them
    // the texture is incomplete.
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

// Rounds outwards so partly covered pixels stay visible: a rectangle from 10.4, 20.2 wide, becomes
// 10 to 31. Without overlap the result is a clip of size zero, which differs from nullopt, meaning
// no clip at all.
std::optional<ClipRect> Intersect(std::optional<ClipRect> a, const UiRect& r) {
    glm::ivec2 lo(static_cast<int>(std::floor(r.min.x)), static_cast<int>(std::floor(r.min.y)));
    glm::ivec2 hi(static_cast<int>(std::ceil(r.min.x + r.size.x)),
                  static_cast<int>(std::ceil(r.min.y + r.size.y)));
    if (a) {
        lo = glm::max(lo, a->min);
        hi = glm::min(hi, a->min + a->size);
    }
    return ClipRect{lo, glm::max(hi - lo, glm::ivec2(0))};
}

// Rows under a scroll view show only inside its viewport (what the hit test allows too).
std::optional<ClipRect> ClipFor(const SceneObject& object) {
    // The walk starts at the object itself and goes on to the root, so nested scroll views narrow
    // the clip step by step.
    std::optional<ClipRect> clip;
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto scroll = o->GetComponent<ScrollContent>())
            clip = Intersect(clip, scroll->ViewportScreenRect());
    return clip;
}

// The stick's base and handle (anything below the joystick's own object) show only while it is
// steered; the touch area itself draws as any image.
bool HiddenJoystickPart(const SceneObject& object) {
    // The nearest joystick above decides. A disabled one hides its parts whatever its direction,
    // and a non-zero direction shows them even without a drag.
    for (const SceneObject* p = object.Parent(); p; p = p->Parent()) {
        if (auto stick = p->GetComponent<Joystick>()) {
            if (!stick->IsActiveAndEnabled()) return true;
            return !(stick->Dragging() || glm::length(stick->Direction()) > 0.0f);
        }
    }
    return false;
}

// The weights add up to 1, so white gives 1 and pure red 0.2126. Alpha plays no part.
float Luminance(glm::vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

}  // namespace

// Needs a current GL context. On failure it returns null, and the half-built renderer's destructor
// releases whatever was already made.
std::unique_ptr<UiRenderer> UiRenderer::Create(std::shared_ptr<const IconAtlas> atlas,
                                               std::shared_ptr<const Font> font, GlslDialect dialect,
                                               std::string& error) {
    if (!atlas || !font) {
        error = !atlas ? "no icon atlas" : "no font";
        return nullptr;
    }
    std::unique_ptr<UiRenderer> r(new UiRenderer());
    r->_batch = SpriteBatch::Create(dialect, error);
    if (!r->_batch) return nullptr;
    const Bitmap& pixels = atlas->Pixels();
    r->_atlasTexture =
        UploadTexture(GL_RGBA8, GL_RGBA, pixels.width, pixels.height, pixels.rgba.data(), true);
    r->_fontTexture =
        UploadTexture(GL_R8, GL_RED, font->AtlasSize(), font->AtlasSize(), font->AtlasPixels().data(), false);
    // Moved only after the uploads, which still read through both pointers. Icon entries and
    // glyphs used while drawing live in these objects.
    r->_atlas = std::move(atlas);
    r->_font = std::move(font);
    std::string glErrors = TakeGlErrors();
    if (!glErrors.empty()) {
        error = "uploading the UI textures raised " + glErrors;
        return nullptr;
    }
    return r;
}

// The GL context must still be current here. A zero name means Create stopped before that upload.
UiRenderer::~UiRenderer() {
    if (_atlasTexture) glDeleteTextures(1, &_atlasTexture);
    if (_fontTexture) glDeleteTextures(1, &_fontTexture);
}

// Gives a drawable entry for whatever name comes in. An empty name means a plain rectangle and is
// not reported; an unknown one is reported once per name, since insert succeeds only the first
// time.
const IconEntry& UiRenderer::Lookup(const std::string& sprite) {
    if (sprite.empty()) return _atlas->White();
    if (const IconEntry* e = _atlas->Find(sprite)) return *e;
    if (_warned.insert(sprite).second)
        Log::Warning("no icon named \"" + sprite +
                     "\" in content/Resources/Icons; drawing a plain rectangle");
    return _atlas->White();
}

// At least one pixel each way, because the projection divides by width and height.
void UiRenderer::BeginOverlay(int width, int height) {
    _width = std::max(1, width);
    _height = std::max(1, height);
    _batch->Begin();
}

// Depth testing is off, so later quads cover earlier ones. The return value counts this overlay
// alone, while `_drawCalls` keeps adding up until DrawWidgets resets it.
int UiRenderer::EndOverlay() {
    glm::mat4 projection =
        glm::ortho(0.0f, static_cast<float>(_width), 0.0f, static_cast<float>(_height), -1.0f, 1.0f);
    int calls = _batch->Flush(projection, false);
    _drawCalls += calls;
    return calls;
}

// Uses the atlas's white entry, so plain rectangles share the icons' texture and can join their
// draw calls.
void UiRenderer::FillRect(glm::vec2 min, glm::vec2 size, glm::vec4 color) {
    DrawIcon(_atlas->White(), min, size, color, 1, 1, std::nullopt);
}

void UiRenderer::Icon(std::string_view name, glm::vec2 min, glm::vec2 size, glm::vec4 color, float fill,
                      float unitScale) {
    DrawIcon(Lookup(std::string(name)), min, size, color, fill, unitScale, std::nullopt);
}

void UiRenderer::TextIn(std::string_view text, glm::vec2 min, glm::vec2 size, float pixelSize,
                        glm::vec4 color, TextAlign align, bool shrinkToFit) {
    DrawText(text, min, size, pixelSize, color, align, shrinkToFit, std::nullopt);
}

// `fill` keeps the left part of the icon. The 9-slice is laid out for the full size and cut
// afterwards, so borders keep their width and a half-full bar ends in a straight edge.
void UiRenderer::DrawIcon(const IconEntry& icon, glm::vec2 min, glm::vec2 size, glm::vec4 color, float fill,
                          float pixelScale, const std::optional<ClipRect>& clip) {
    // clamp passes NaN through and the test below would not catch it, so NaN counts as empty.
    fill = std::clamp(std::isnan(fill) ? 0.0f : fill, 0.0f, 1.0f);
    if (fill <= 0 || size.x <= 0 || size.y <= 0 || color.a <= 0) return;
    const float fillX = min.x + size.x * fill;
    // Columns and rows of the 9-slice (a single cell when the icon has no border).
    float xs[4], ys[4], us[4], vs[4];
    int cells = 1;
    if (icon.border > 0 && icon.pixels.x > 0) {
        // At most half of either side, so opposite borders meet but never cross: 12 units at scale
        // 2 give 24 pixels, but 15 in a box 100 by 30, which leaves the middle row empty.
        float b = std::min({icon.borderUnits * pixelScale, size.x * 0.5f, size.y * 0.5f});
        // The border's share of the icon's uv range: 8 of 64 pixels is one eighth, however wide it
        // appears on screen.
        glm::vec2 uvBorder =
            (icon.uvMax - icon.uvMin) * (static_cast<float>(icon.border) / glm::vec2(icon.pixels));
        xs[0] = min.x, xs[1] = min.x + b, xs[2] = min.x + size.x - b, xs[3] = min.x + size.x;
        ys[0] = min.y, ys[1] = min.y + b, ys[2] = min.y + size.y - b, ys[3] = min.y + size.y;
        us[0] = icon.uvMin.x, us[1] = icon.uvMin.x + uvBorder.x, us[2] = icon.uvMax.x - uvBorder.x,
        us[3] = icon.uvMax.x;
        // Rows go up the screen; v goes down the atlas.
        vs[0] = icon.uvMax.y, vs[1] = icon.uvMax.y - uvBorder.y, vs[2] = icon.uvMin.y + uvBorder.y,
        vs[3] = icon.uvMin.y;
        cells = 3;
    } else {
        xs[0] = min.x, xs[1] = min.x + size.x;
        ys[0] = min.y, ys[1] = min.y + size.y;
        us[0] = icon.uvMin.x, us[1] = icon.uvMax.x;
        vs[0] = icon.uvMax.y, vs[1] = icon.uvMin.y;
    }
    for (int cy = 0; cy < cells; ++cy) {
        for (int cx = 0; cx < cells; ++cx) {
            float x0 = xs[cx], x1 = xs[cx + 1], u0 = us[cx], u1 = us[cx + 1];
            // Dropping empty cells also keeps the division below from meeting a zero width.
            if (x1 <= x0 || ys[cy + 1] <= ys[cy] || x0 >= fillX) continue;
            if (x1 > fillX) {
                // Cuts the texture in the same proportion, so the picture is cropped, not
                // squeezed: a cell from 20 to 80 cut at 50 keeps half its u range.
                u1 = u0 + (u1 - u0) * (fillX - x0) / (x1 - x0);
                x1 = fillX;
            }
            // Rect takes v down (uvMin at the top): pass top v as min.
            _batch->Rect(_atlasTexture, SpriteKind::Sprite, {x0, ys[cy]}, {x1, ys[cy + 1]}, {u0, vs[cy + 1]},
                         {u1, vs[cy]}, color, glm::vec4(0), clip);
        }
    }
}

// Splits the text into lines, settles the size, then places glyphs from the top line down. Nothing
// here cuts text at its box; only `clip` does.
void UiRenderer::DrawText(std::string_view text, glm::vec2 min, glm::vec2 size, float pixelSize,
                          glm::vec4 color, TextAlign align, bool shrinkToFit,
                          const std::optional<ClipRect>& clip) {
    if (text.empty() || pixelSize <= 0 || color.a <= 0) return;
    const Font& font = *_font;
    std::vector<std::string_view> lines;
    // There is at least one line, so `lines.size() - 1` below cannot wrap. A trailing newline adds
    // an empty line that counts towards the height.
    for (size_t start = 0;;) {
        size_t nl = text.find('\n', start);
        lines.push_back(
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    if (shrinkToFit && size.x > 0) {
        // Too long for its box: shrink (to half at most) rather than spill over its neighbours.
        float widest = 0;
        for (auto line : lines) widest = std::max(widest, font.Measure(line, pixelSize).x);
        if (widest > size.x) pixelSize *= std::max(0.5f, size.x / widest);
    }
    const float k = pixelSize / Font::kBakedSize;
    const float lineHeight = font.LineHeight() * k;
    const float textHeight =
        (font.Ascent() + font.Descent()) * k + lineHeight * static_cast<float>(lines.size() - 1);
    // Centres the block, then goes down by the ascent. With box height 100, ascent 20 and descent
    // 6, one line leaves 37 above it and its baseline lies at 43. Text taller than the box spills
    // equally at both ends.
    float baseline = min.y + size.y - (size.y - textHeight) * 0.5f - font.Ascent() * k;
    // The outline's alpha follows the text's, so both fade together.
    glm::vec4 outline =
        Luminance(color) > 0.6f ? glm::vec4(0.08f, 0.06f, 0.12f, 0.6f * color.a) : glm::vec4(0);
    for (auto line : lines) {
        float width = font.Measure(line, pixelSize).x;
        float x = align == TextAlign::Left    ? min.x
                  : align == TextAlign::Right ? min.x + size.x - width
                                              : min.x + (size.x - width) * 0.5f;
        // Zero means no glyph before this one, so kerning does not carry over from the previous
        // line.
        uint32_t previous = 0;
        for (size_t i = 0; i < line.size();) {
            uint32_t cp = NextCodepoint(line, i);
            const Glyph* g = font.Find(cp);
            // A character the font lacks takes no room, and the glyphs on either side are kerned
            // as neighbours.
            if (!g) continue;
            if (previous) x += font.Kerning(previous, cp) * k;
            previous = cp;
            // A glyph without a width, such as a space, adds no quad but still advances.
            if (g->size.x > 0) {
                // Glyph offsets count downwards from the baseline: an offset of -18 at scale 1
                // puts the top 18 pixels above it.
                glm::vec2 topLeft(x + g->offset.x * k, baseline - g->offset.y * k);
                glm::vec2 bottomRight = topLeft + glm::vec2(g->size.x, -g->size.y) * k;
                _batch->Rect(_fontTexture, SpriteKind::Text, {topLeft.x, bottomRight.y},
                             {bottomRight.x, topLeft.y}, g->uvMin, g->uvMax, color, outline, clip);
            }
            x += g->advance * k;
        }
        baseline -= lineHeight;
    }
}

int UiRenderer::DrawWidgets(World& world, int width, int height) {
    _drawCalls = 0;
    std::vector<Ref<Widget>> order = world.Service<UiEvents>().DrawOrder();
    if (order.empty()) return 0;
    // Which image shows which button's state.
    std::unordered_map<const Image*, glm::vec4> tints;
    // Tints come first because a button's target image may be drawn before the button's own
    // widget. Hidden widgets count here too, and if two buttons share an image the later one wins.
    for (auto& ref : order) {
        Widget* w = ref.Get();
        if (!w) continue;
        for (auto& button : w->Object().GetComponents<Button>())
            if (Image* target = button->TargetImage()) tints[target] = button->Tint();
    }
    BeginOverlay(width, height);
    for (auto& ref : order) {
        Widget* w = ref.Get();
        if (!w || !w->Shown()) continue;
        SceneObject& o = w->Object();
        if (HiddenJoystickPart(o)) continue;
        std::optional<ClipRect> clip = ClipFor(o);
        UiRect r = w->ScreenRect();
        float scale = w->CanvasScale();
        // The image goes in before the text, so a text on the same object lies on top.
        if (auto image = o.GetComponent<Image>(); image && image->Enabled()) {
            glm::vec4 color = image->Color();
            if (auto it = tints.find(image.Get()); it != tints.end()) color *= it->second;
            const IconEntry& icon = Lookup(image->Sprite());
            glm::vec2 min = r.min, size = r.size;
            if (image->PreserveAspect() && icon.naturalSize.x > 0 && icon.naturalSize.y > 0 && size.y > 0) {
                float aspect = icon.naturalSize.x / icon.naturalSize.y;
                // Largest size of the icon's shape that fits, centred: a square icon in a 200 by
                // 100 box becomes 100 by 100, moved right by 50.
                glm::vec2 fitted = size.x / size.y > aspect ? glm::vec2(size.y * aspect, size.y)
                                                            : glm::vec2(size.x, size.x / aspect);
                min += (size - fitted) * 0.5f;
                size = fitted;
            }
            DrawIcon(icon, min, size, color, image->FillAmount(), scale, clip);
        }
        if (auto text = o.GetComponent<Text>(); text && text->Enabled()) {
            TextAlign align = text->Alignment() == TextAlignment::Left    ? TextAlign::Left
                              : text->Alignment() == TextAlignment::Right ? TextAlign::Right
                                                                          : TextAlign::Center;
            DrawText(text->GetText(), r.min, r.size, text->FontSize() * scale, text->Color(), align, true,
                     clip);
        }
    }
    EndOverlay();
    return _drawCalls;
}

}  // namespace lootvale::platform::render
