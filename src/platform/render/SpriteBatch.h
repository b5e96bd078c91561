#pragma once
// Textured, coloured quads collected in draw order and drawn with as few calls as the order
// allows: consecutive quads that share texture, kind and clip rectangle go out together. Colours
// are premultiplied by alpha (blend: one, one minus source alpha), so filtered icon edges never
// show dark fringes.

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/Shader.h"

namespace lootvale::platform::render {

enum class SpriteKind : uint8_t { Sprite, Text };

struct SpriteVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;    // premultiplied
    glm::vec4 outline;  // text only: premultiplied outline colour, `a` also scales the width
};

// A clip rectangle in target pixels (origin bottom left).
struct ClipRect {
    glm::ivec2 min{0};
    glm::ivec2 size{0};
    bool operator==(const ClipRect&) const = default;
};

glm::vec4 Premultiply(glm::vec4 c);

class SpriteBatch {
public:
    static std::unique_ptr<SpriteBatch> Create(GlslDialect dialect, std::string& error);
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;
    ~SpriteBatch();

    void Begin();
    // Corners in order bottom-left, bottom-right, top-right, top-left, with their texture
    // coordinates. Straight (not premultiplied) colours; the batch premultiplies.
    void Quad(GLuint texture, SpriteKind kind, const glm::vec3 corners[4], const glm::vec2 uvs[4],
              glm::vec4 color, glm::vec4 outline = glm::vec4(0), std::optional<ClipRect> clip = std::nullopt);
    // An axis-aligned rectangle in the plane z = 0, uv rectangle with v down.
    void Rect(GLuint texture, SpriteKind kind, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
              glm::vec4 color, glm::vec4 outline = glm::vec4(0), std::optional<ClipRect> clip = std::nullopt);
    // Draws everything collected with `projection`; returns the number of draw calls.
    int Flush(const glm::mat4& projection, bool depthTest);
    size_t QuadCount() const { return _vertices.size() / 4; }

private:
    SpriteBatch() = default;
    struct Run {
        GLuint texture;
        SpriteKind kind;
        std::optional<ClipRect> clip;
        size_t firstQuad;
        size_t quads;
    };
    Shader _sprite;
    Shader _text;
    GLuint _vao = 0;
    GLuint _vbo = 0;
    GLuint _ebo = 0;
    size_t _vboCapacity = 0;
    size_t _indexQuads = 0;
    std::vector<SpriteVertex> _vertices;
    std::vector<Run> _runs;
};

}  // namespace lootvale::platform::render
