/*
 * Writes each live particle as one quad into the UI renderer's sprite batch and flushes them
 * together. The quad is spanned by the camera's right and up vectors, which is what makes it face
 * the viewer.
 */
#include "platform/render/ParticleRenderer.h"

#include <algorithm>

#include "platform/ParticleEffect.h"
#include "platform/World.h"
#include "platform/render/UiRenderer.h"

namespace lootvale::platform::render {

int ParticleRenderer::Draw(World& world, UiRenderer& ui, const glm::mat4& viewProjection, glm::vec3 right,
                           glm::vec3 up) {
    const IconEntry* dot = ui.Atlas().Find("particle");
    // Without a "particle" icon in the atlas the white entry stands in, so particles still show,
    // without the dot's shape.
    const IconEntry& sprite = dot ? *dot : ui.Atlas().White();
    // Ordered like the corners below, from bottom left round to top left. The bottom corners take
    // uvMax.y because v grows downwards in the atlas picture.
    const glm::vec2 uvs[4] = {{sprite.uvMin.x, sprite.uvMax.y},
                              {sprite.uvMax.x, sprite.uvMax.y},
                              {sprite.uvMax.x, sprite.uvMin.y},
                              {sprite.uvMin.x, sprite.uvMin.y}};
    SpriteBatch& batch = ui.Batch();
    batch.Begin();
    for (auto& ref : world.FindAll<ParticleEffect>()) {
        ParticleEffect* effect = ref.Get();
        if (!effect || !effect->IsActiveAndEnabled()) continue;
        for (const Particle& p : effect->Particles()) {
            // A lifetime of zero or less counts as fully aged, which avoids the division and fades
            // the particle out.
            float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
            // Full strength until 60% of the life, then a linear fade: at 0.8 it is 1 - 0.2 / 0.4
            // = 0.5.
            float fade = life < 0.6f ? 1.0f : 1.0f - (life - 0.6f) / 0.4f;
            glm::vec4 color = p.color;
            color.a *= fade;
            if (color.a <= 0 || p.size <= 0) continue;
            // The size is the full edge length, so each side extends by half of it.
            glm::vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
            const glm::vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                          p.position - r + u};
            batch.Quad(ui.AtlasTexture(), SpriteKind::Sprite, corners, uvs, color);
        }
    }
    if (batch.QuadCount() == 0) return 0;
    return batch.Flush(viewProjection, true);
}

}  // namespace lootvale::platform::render
