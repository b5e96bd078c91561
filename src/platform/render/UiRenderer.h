#pragma once
// Draws the widget tree over the world: images (icon, colour, button tint, fill amount, 9-slice
// borders), texts (signed-distance font, light text gets a soft dark outline), the joystick's
// base and handle only while it is touched, and rows under a scroll view clipped to it. Also the
// immediate drawing the loading screen and the frame-time overlay use.
//
// What is drawn where is exactly each widget's ScreenRect(), the same rectangle the UI hit test
// uses, so a button takes its clicks where it is seen.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/render/Font.h"
#include "platform/render/IconAtlas.h"
#include "platform/render/SpriteBatch.h"

namespace lootvale::platform {
class World;
class Image;
class Text;
struct UiRect;
}  // namespace lootvale::platform

namespace lootvale::platform::render {

enum class TextAlign { Left, Center, Right };

class UiRenderer {
public:
    // Uploads the atlas and the font.
    static std::unique_ptr<UiRenderer> Create(std::shared_ptr<const IconAtlas> atlas,
                                              std::shared_ptr<const Font> font, GlslDialect dialect,
                                              std::string& error);
    ~UiRenderer();

    // Every shown widget of the world, bottom first, into the bound framebuffer of this size.
    // Returns the draw calls made.
    int DrawWidgets(World& world, int width, int height);

    // ---- immediate drawing in pixels (origin bottom left), flushed by EndOverlay ----
    void BeginOverlay(int width, int height);
    void FillRect(glm::vec2 min, glm::vec2 size, glm::vec4 color);
    // `unitScale`: pixels per UI reference unit, for the size of 9-slice borders.
    void Icon(std::string_view name, glm::vec2 min, glm::vec2 size, glm::vec4 color, float fill = 1,
              float unitScale = 1);
    // One or more lines (split at '\n') placed in the rectangle; vertically centred.
    void TextIn(std::string_view text, glm::vec2 min, glm::vec2 size, float pixelSize, glm::vec4 color,
                TextAlign align, bool shrinkToFit = true);
    int EndOverlay();

    const IconAtlas& Atlas() const { return *_atlas; }
    // For the other overlay drawers (particles, world labels): same batch, same textures.
    SpriteBatch& Batch() { return *_batch; }
    GLuint AtlasTexture() const { return _atlasTexture; }
    const Font& GetFont() const { return *_font; }
    int DrawCalls() const { return _drawCalls; }

private:
    UiRenderer() = default;
    void DrawIcon(const IconEntry& icon, glm::vec2 min, glm::vec2 size, glm::vec4 color, float fill,
                  float pixelScale, const std::optional<ClipRect>& clip);
    void DrawText(std::string_view text, glm::vec2 min, glm::vec2 size, float pixelSize, glm::vec4 color,
                  TextAlign align, bool shrinkToFit, const std::optional<ClipRect>& clip);
    const IconEntry& Lookup(const std::string& sprite);

    std::shared_ptr<const IconAtlas> _atlas;
    std::shared_ptr<const Font> _font;
    std::unique_ptr<SpriteBatch> _batch;
    GLuint _atlasTexture = 0;
    GLuint _fontTexture = 0;
    int _width = 1;
    int _height = 1;
    int _drawCalls = 0;
    std::unordered_set<std::string> _warned;
};

}  // namespace lootvale::platform::render
