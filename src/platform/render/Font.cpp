/*
 * Loads a font file, checks its table directory, bakes a fixed set of characters into one
 * distance-field atlas and then answers glyph, kerning and width queries from it. Load does the
 * work in that order, and LoadCached keeps each successful result for the life of the process.
 * Metrics are stored in pixels at the baked size, so Measure only has to scale its totals.
 * FontSearchList and FindFont choose which file to load.
 */
#include "platform/render/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace lootvale::platform::render {

namespace {

// The bytes must already hold an initialised stbtt_fontinfo, which Load sets up before anything
// calls this.
const stbtt_fontinfo* Info(const std::vector<uint8_t>& bytes) {
    return reinterpret_cast<const stbtt_fontinfo*>(bytes.data());
}

// What the UI writes: printable ASCII, Latin-1, and a few signs game texts use.
std::vector<uint32_t> BakedCodepoints() {
    std::vector<uint32_t> out;
    for (uint32_t c = 32; c < 127; ++c) out.push_back(c);
    for (uint32_t c = 160; c < 256; ++c) out.push_back(c);
    for (uint32_t c : {0x2022u, 0x2026u, 0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2190u,
                       0x2192u, 0x2605u, 0x2665u, 0x20ACu, 0xFFFDu})
        out.push_back(c);
    return out;
}

// Reads four bytes, high byte first, with no bounds check: the caller must know that at + 3 lies
// inside the buffer.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// stb_truetype trusts the offsets in the file. Before handing it a file, check that the table
// directory is whole and every table lies inside the file, so a file that is not a font (or a
// cut-off one) is refused instead of read out of bounds.
bool TablesInBounds(const std::vector<uint8_t>& b, size_t fontStart, std::string& why) {
    // The fixed header takes 12 bytes, and the reads of the version and table count below depend
    // on it being there.
    if (fontStart + 12 > b.size()) {
        why = "too short";
        return false;
    }
    uint32_t version = Be32(b, fontStart);
    if (version != 0x00010000u && version != 0x4F54544Fu /* OTTO */ && version != 0x74727565u /* true */) {
        why = "no TrueType or OpenType header";
        return false;
    }
    size_t tables = (size_t{b[fontStart + 4]} << 8) | b[fontStart + 5];
    // Each table record takes 16 bytes, so a font with 10 tables needs 12 + 160 = 172 bytes from
    // its start.
    if (tables == 0 || fontStart + 12 + tables * 16 > b.size()) {
        why = "a cut-off table directory";
        return false;
    }
    for (size_t i = 0; i < tables; ++i) {
        size_t record = fontStart + 12 + i * 16;
        // The sum is taken in 64 bits, since in 32 bits an offset of 0xFFFFFFF0 plus a length of
        // 0x20 would wrap to 0x10 and pass.
        uint64_t offset = Be32(b, record + 8), length = Be32(b, record + 12);
        if (offset + length > b.size()) {
            why = "a table beyond the end of the file";
            return false;
        }
    }
    return true;
}

}  // namespace

// The caller must ensure i < s.size(). At least one byte is consumed on each call, so a decoding
// loop always ends.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i++);
    if (b < 0x80) return b;
    // The lead byte tells how many continuation bytes follow. A stray continuation byte or an
    // invalid lead gives -1 and is skipped alone.
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and the value grows
    // from 0x2 to 0x82 to 0x20AC, the euro sign.
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so decoding resumes with it and a
        // valid character after a cut-off one survives.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

std::shared_ptr<const Font> Font::Load(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    uintmax_t bytes = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        error = "cannot read font " + file.string();
        return nullptr;
    }
    // Checked before reading: a huge file in the font's place must not fill the memory.
    if (bytes < 12 || bytes > 64u * 1024u * 1024u) {
        error = file.string() + " is not a font file (size " + std::to_string(bytes) + " bytes)";
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    font->_file = file;
    // The font keeps these bytes for its whole life because stbtt_fontinfo points into them, and
    // Kerning still reads them after the bake.
    font->_ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font->_info.resize(sizeof(stbtt_fontinfo));
    auto* info = reinterpret_cast<stbtt_fontinfo*>(font->_info.data());
    size_t start = 0;
    // A collection too short to hold its first offset gets a start at the end of the file, which
    // TablesInBounds then refuses as too short.
    if (Be32(font->_ttf, 0) == 0x74746366u /* ttcf: a collection, use its first font */)
        start = font->_ttf.size() >= 16 ? Be32(font->_ttf, 12) : font->_ttf.size();
    std::string why;
    if (!TablesInBounds(font->_ttf, start, why)) {
        error = file.string() + " is not a font file (" + why + ")";
        return nullptr;
    }
    int offset = stbtt_GetFontOffsetForIndex(font->_ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(info, font->_ttf.data(), offset)) {
        error = file.string() + " is not a TrueType or OpenType font stb_truetype can read";
        return nullptr;
    }
    font->_scale = stbtt_ScaleForPixelHeight(info, kBakedSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    font->_ascent = static_cast<float>(ascent) * font->_scale;
    // stb_truetype reports the descent as negative below the baseline, so it is negated to make
    // _descent a positive height.
    font->_descent = static_cast<float>(-descent) * font->_scale;
    font->_lineGap = static_cast<float>(gap) * font->_scale;

    struct Baked {
        uint32_t cp;
        unsigned char* sdf;
        int w, h, xoff, yoff;
        float advance;
    };
    std::vector<Baked> baked;
    // The edge value is 127, and 127 / 6 is about 21 levels per pixel, so the field fades to zero
    // at about the padding distance outside the outline.
    const unsigned char onEdge = static_cast<unsigned char>(kSdfEdge * 255.0f);
    const float distanceScale = static_cast<float>(onEdge) / static_cast<float>(kSdfPadding);
    for (uint32_t cp : BakedCodepoints()) {
        int glyph = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        // Characters the font lacks are left out, but '?' is kept even as the font's missing-glyph
        // shape, because Find falls back on it.
        if (glyph == 0 && cp != '?') continue;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(info, glyph, &advance, &bearing);
        Baked b{cp, nullptr, 0, 0, 0, 0, static_cast<float>(advance) * font->_scale};
        // A glyph without an outline, such as the space, gives a null field. It takes no atlas
        // room but keeps its advance.
        b.sdf = stbtt_GetGlyphSDF(info, font->_scale, glyph, kSdfPadding, onEdge, distanceScale, &b.w, &b.h,
                                  &b.xoff, &b.yoff);
        baked.push_back(b);
    }

    // Pack into the smallest power-of-two square that holds everything.
    std::vector<stbrp_rect> rects(baked.size());
    for (size_t i = 0; i < baked.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        // One spare pixel on the right and bottom separates neighbours, so filtered sampling does
        // not pick up the next glyph.
        rects[i].w = baked[i].sdf ? baked[i].w + 1 : 0;
        rects[i].h = baked[i].sdf ? baked[i].h + 1 : 0;
    }
    int size = 256;
    // Each try packs the same rectangles afresh into a square twice as wide, from 256 up to 4096.
    // The packer gets one node per pixel of width, which lets it work without rounding widths up.
    for (; size <= 4096; size *= 2) {
        stbrp_context ctx;
        std::vector<stbrp_node> nodes(static_cast<size_t>(size));
        stbrp_init_target(&ctx, size, size, nodes.data(), static_cast<int>(nodes.size()));
        if (stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()))) break;
    }
    if (size > 4096) {
        for (auto& b : baked) stbtt_FreeSDF(b.sdf, nullptr);
        error = file.string() + ": the glyphs do not fit a 4096 atlas";
        return nullptr;
    }
    font->_atlasSize = size;
    font->_atlas.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    for (size_t i = 0; i < baked.size(); ++i) {
        const Baked& b = baked[i];
        Glyph g;
        g.advance = b.advance;
        if (b.sdf) {
            const stbrp_rect& r = rects[i];
            // Glyph rows are packed tightly while atlas rows are size bytes apart, so each row is
            // copied separately.
            for (int y = 0; y < b.h; ++y)
                std::memcpy(&font->_atlas[static_cast<size_t>(r.y + y) * static_cast<size_t>(size) +
                                          static_cast<size_t>(r.x)],
                            b.sdf + static_cast<size_t>(y) * static_cast<size_t>(b.w),
                            static_cast<size_t>(b.w));
            float inv = 1.0f / static_cast<float>(size);
            // The coordinates cover the glyph without its spare pixel: x 128 and width 32 in a 512
            // atlas give 0.25 to 0.3125.
            g.uvMin = glm::vec2(static_cast<float>(r.x), static_cast<float>(r.y)) * inv;
            g.uvMax = glm::vec2(static_cast<float>(r.x + b.w), static_cast<float>(r.y + b.h)) * inv;
            g.offset = {static_cast<float>(b.xoff), static_cast<float>(b.yoff)};
            g.size = {static_cast<float>(b.w), static_cast<float>(b.h)};
            stbtt_FreeSDF(b.sdf, nullptr);
        }
        font->_glyphs.emplace(b.cp, g);
    }
    if (!font->_glyphs.count('?')) {
        error = file.string() + " has no glyphs the game can use";
        return nullptr;
    }
    return font;
}

std::shared_ptr<const Font> Font::LoadCached(const std::filesystem::path& file, std::string& error) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const Font>> cache;
    // The lock is held through the bake, so two threads asking for the same path bake it once and
    // the second waits.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(file); it != cache.end()) return it->second;
    auto font = Load(file, error);
    // Failures are not cached, so a later call tries the file again and reports its error afresh.
    if (font) cache.emplace(file, font);
    return font;
}

const Glyph* Font::Find(uint32_t cp) const {
    if (cp < 32 || (cp >= 127 && cp < 160)) return nullptr;
    if (auto it = _glyphs.find(cp); it != _glyphs.end()) return &it->second;
    auto q = _glyphs.find('?');
    return q != _glyphs.end() ? &q->second : nullptr;
}

// stb_truetype returns kerning in font units, and _scale turns it into baked pixels like the
// advances.
float Font::Kerning(uint32_t left, uint32_t right) const {
    return static_cast<float>(
               stbtt_GetCodepointKernAdvance(Info(_info), static_cast<int>(left), static_cast<int>(right))) *
           _scale;
}

glm::vec2 Font::Measure(std::string_view text, float pixelSize) const {
    // At pixel size 24 this is 24 / 48 = 0.5, applied once to the totals.
    float k = pixelSize / kBakedSize;
    float width = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodepoint(text, i);
        const Glyph* g = Find(cp);
        // Control characters add no width and leave previous alone, so the characters on either
        // side are kerned as neighbours. A newline does not start a new line here, and the height
        // stays that of one line.
        if (!g) continue;
        if (previous) width += Kerning(previous, cp);
        width += g->advance;
        previous = cp;
    }
    return {width * k, (_ascent + _descent) * k};
}

std::vector<std::filesystem::path> FontSearchList(const std::filesystem::path& preferred,
                                                  const std::filesystem::path& contentDir) {
    std::vector<std::filesystem::path> out;
    if (!preferred.empty()) out.push_back(preferred);
    if (const char* env = std::getenv("LOOTVALE_FONT"); env && *env) out.emplace_back(env);
    const char* names[] = {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf"};
    if (!contentDir.empty())
        for (const char* n : names) out.push_back(contentDir / "Fonts" / n);
    const char* folders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                             "/usr/share/fonts/dejavu",          "/usr/share/fonts/dejavu-sans-fonts",
                             "/usr/local/share/fonts",           "/System/Library/Fonts/Supplemental"};
    // The name is the outer loop, so the bold face is tried in every system folder before the
    // regular one in any.
    for (const char* n : names)
        for (const char* f : folders) out.push_back(std::filesystem::path(f) / n);
    return out;
}

std::filesystem::path FindFont(const std::vector<std::filesystem::path>& candidates) {
    for (auto& c : candidates) {
        std::error_code ec;
        // The error_code overload makes an unreadable or missing path count as not found instead
        // of throwing.
        if (std::filesystem::is_regular_file(c, ec)) return c;
    }
    return {};
}

}  // namespace lootvale::platform::render
