/*
 * Collects textured quads on the CPU and draws them in the order they were added, with as few draw
 * calls as that order allows. Begin empties the batch, Quad and Rect append four vertices each and
 * extend or open a run, and Flush uploads everything and issues one call per run. Flush also
 * empties the batch, so quads are drawn once. It leaves blending on, face culling off and the
 * depth test as its argument chose.
 */
#include "platform/render/SpriteBatch.h"

#include <algorithm>

#include "platform/render/ShaderSources.h"

namespace lootvale::platform::render {

// Scales rgb by the clamped alpha: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0). The rgb itself
// is not clamped.
glm::vec4 Premultiply(glm::vec4 c) {
    c.a = std::clamp(c.a, 0.0f, 1.0f);
    return {glm::vec3(c) * c.a, c.a};
}

std::unique_ptr<SpriteBatch> SpriteBatch::Create(GlslDialect dialect, std::string& error) {
    std::unique_ptr<SpriteBatch> owned(new SpriteBatch());
    SpriteBatch& b = *owned;
    if (!b._sprite.Build("sprite", glsl::kSpriteVertex, glsl::kSpriteFragment, error, dialect))
        return nullptr;
    if (!b._text.Build("text", glsl::kTextVertex, glsl::kTextFragment, error, dialect)) return nullptr;
    glGenVertexArrays(1, &b._vao);
    glGenBuffers(1, &b._vbo);
    glGenBuffers(1, &b._ebo);
    glBindVertexArray(b._vao);
    glBindBuffer(GL_ARRAY_BUFFER, b._vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, outline)));
    // The vertex array records this binding, so it must happen while _vao is bound; Flush then
    // needs no rebind to draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b._ebo);
    glBindVertexArray(0);
    return owned;
}

SpriteBatch::~SpriteBatch() {
    if (_vao) glDeleteVertexArrays(1, &_vao);
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_ebo) glDeleteBuffers(1, &_ebo);
}

void SpriteBatch::Begin() {
    _vertices.clear();
    _runs.clear();
}

void SpriteBatch::Quad(GLuint texture, SpriteKind kind, const glm::vec3 corners[4], const glm::vec2 uvs[4],
                       glm::vec4 color, glm::vec4 outline, std::optional<ClipRect> clip) {
    // Nothing could show through an empty clip, and glScissor rejects negative sizes.
    if (clip && (clip->size.x <= 0 || clip->size.y <= 0)) return;
    glm::vec4 c = Premultiply(color), o = Premultiply(outline);
    for (int i = 0; i < 4; ++i) _vertices.push_back({corners[i], uvs[i], c, o});
    size_t quad = _vertices.size() / 4 - 1;
    if (!_runs.empty()) {
        Run& last = _runs.back();
        // Only the last run is compared, since joining an earlier one would change what is painted
        // over what. Textures A, A, B, A give three runs.
        if (last.texture == texture && last.kind == kind && last.clip == clip) {
            ++last.quads;
            return;
        }
    }
    _runs.push_back({texture, kind, clip, quad, 1});
}

void SpriteBatch::Rect(GLuint texture, SpriteKind kind, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
                       glm::vec2 uvMax, glm::vec4 color, glm::vec4 outline, std::optional<ClipRect> clip) {
    const glm::vec3 corners[4] = {{min.x, min.y, 0}, {max.x, min.y, 0}, {max.x, max.y, 0}, {min.x, max.y, 0}};
    // v runs down the atlas while y runs up the screen.
    const glm::vec2 uvs[4] = {{uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}, {uvMin.x, uvMin.y}};
    Quad(texture, kind, corners, uvs, color, outline, clip);
}

int SpriteBatch::Flush(const glm::mat4& projection, bool depthTest) {
    if (_runs.empty()) return 0;
    size_t quads = _vertices.size() / 4;
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    size_t bytes = _vertices.size() * sizeof(SpriteVertex);
    // At least doubles, so steady growth seldom reallocates: with room for 1000 bytes, needing
    // 1100 gives 2000, while needing 5000 gives 5000.
    if (bytes > _vboCapacity) _vboCapacity = std::max(bytes, _vboCapacity * 2);
    // Passing null asks for fresh storage, so the driver need not wait for earlier draws still
    // reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vboCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _vertices.data());
    if (quads > _indexQuads) {
        _indexQuads = std::max(quads, _indexQuads * 2);
        std::vector<uint32_t> indices;
        indices.reserve(_indexQuads * 6);
        for (uint32_t q = 0; q < _indexQuads; ++q) {
            uint32_t b = q * 4;
            // Two triangles share the diagonal from corner 0 to corner 2; quad 2 gives 8, 9, 10
            // and 8, 10, 11. The pattern never depends on the vertices, so indices are rebuilt
            // just when more quads are needed.
            indices.insert(indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    glEnable(GL_BLEND);
    // Colours are already multiplied by alpha, so the source factor is one; GL_SRC_ALPHA would
    // darken them twice.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Quads can be hidden by the scene's depth but never hide each other, so order alone decides
    // overlaps.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    int calls = 0;
    SpriteKind bound = _runs.front().kind;
    Shader* shader = bound == SpriteKind::Text ? &_text : &_sprite;
    shader->Use();
    shader->Set("uProjection", projection);
    shader->Set("uTexture", 0);
    for (const Run& run : _runs) {
        if (run.kind != bound) {
            bound = run.kind;
            shader = bound == SpriteKind::Text ? &_text : &_sprite;
            shader->Use();
            // Uniforms belong to a program, so the other shader needs its own copy of the
            // projection.
            shader->Set("uProjection", projection);
            shader->Set("uTexture", 0);
        }
        if (run.clip) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(run.clip->min.x, run.clip->min.y, run.clip->size.x, run.clip->size.y);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, run.texture);
        // The last argument is a byte offset into the index buffer: a run starting at quad 2
        // begins at 2 * 6 * 4 = 48.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(run.firstQuad * 6 * sizeof(uint32_t)));
        ++calls;
    }
    // A scissor left on would also clip later draws and clears.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    Begin();
    return calls;
}

}  // namespace lootvale::platform::render
