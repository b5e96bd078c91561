#pragma once
// A TrueType font baked once into a signed-distance atlas with stb_truetype, so one bake draws
// crisp text at every size and gives outlines for free. CPU side only; the UI renderer uploads
// the atlas.

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lootvale::platform::render {

struct Glyph {
    glm::vec2 uvMin{0};  // atlas coordinates, v down
    glm::vec2 uvMax{0};
    glm::vec2 offset{0};  // from the pen on the baseline to the quad's top-left, baked pixels, y down
    glm::vec2 size{0};    // quad size in baked pixels
    float advance = 0;    // baked pixels
};

class Font {
public:
    static constexpr float kBakedSize = 48;  // pixel height the atlas is baked at
    static constexpr int kSdfPadding = 6;    // pixels of distance field around each glyph
    static constexpr float kSdfEdge = 0.5f;  // atlas value at the outline

    // Reads and bakes a .ttf/.otf file. Null with a reason naming the file when it cannot be read
    // or is no font.
    static std::shared_ptr<const Font> Load(const std::filesystem::path& file, std::string& error);
    // The same font loaded once per process (the bake takes a moment).
    static std::shared_ptr<const Font> LoadCached(const std::filesystem::path& file, std::string& error);

    const std::filesystem::path& File() const { return _file; }
    // A glyph for a code point: '?' for one the font lacks, null for a control character.
    const Glyph* Find(uint32_t codepoint) const;
    float Kerning(uint32_t left, uint32_t right) const;  // baked pixels
    float Ascent() const { return _ascent; }             // baked pixels above the baseline
    float Descent() const { return _descent; }           // baked pixels below (positive)
    float LineHeight() const { return _ascent + _descent + _lineGap; }

    int AtlasSize() const { return _atlasSize; }
    const std::vector<uint8_t>& AtlasPixels() const { return _atlas; }  // one channel, top row first

    // Width and height of a line of UTF-8 text at a pixel size.
    glm::vec2 Measure(std::string_view utf8, float pixelSize) const;

private:
    Font() = default;
    std::filesystem::path _file;
    std::vector<uint8_t> _ttf;
    std::vector<uint8_t> _info;  // stbtt_fontinfo, kept opaque here
    float _scale = 1;
    float _ascent = 0;
    float _descent = 0;
    float _lineGap = 0;
    int _atlasSize = 0;
    std::vector<uint8_t> _atlas;
    std::unordered_map<uint32_t, Glyph> _glyphs;
};

// Decodes one code point from UTF-8 at `i` and moves `i` past it; malformed bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

// Where the UI font is looked for, in order: the given path (command line), $LOOTVALE_FONT, the
// content folder's Fonts/, then the usual system places of DejaVu Sans (bold first: it reads
// better on a small screen).
std::vector<std::filesystem::path> FontSearchList(const std::filesystem::path& preferred,
                                                  const std::filesystem::path& contentDir);
// The first existing file of the list; empty when none exists.
std::filesystem::path FindFont(const std::vector<std::filesystem::path>& candidates);

}  // namespace lootvale::platform::render
