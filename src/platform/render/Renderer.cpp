/*
 * Draws one frame of the world's meshes in passes that share a single upload of instance data.
 * Visible mesh renderers and mesh group parts are gathered into the batches, which then feed the
 * shadow, opaque and transparent passes in turn. The shadow pass runs first because the opaque and
 * transparent passes sample its depth texture. Each pass sets the GL state it depends on, so the
 * order of the state changes matters as much as the order of the draws.
 */
#include "platform/render/Renderer.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "platform/MeshGroup.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"
#include "platform/render/RenderScene.h"
#include "platform/render/ShaderSources.h"

namespace lootvale::platform::render {

// The constructor is private, so the object is made with new here; if Init fails, the destructor
// releases whatever was already built.
std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options, std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer());
    if (!r->Init(options, error)) return nullptr;
    return r;
}

Renderer::~Renderer() {
    if (_emptyVao) glDeleteVertexArrays(1, &_emptyVao);
}

bool Renderer::Init(const RendererOptions& options, std::string& error) {
    if (!_mesh.Build("mesh", glsl::kMeshVertex, glsl::kMeshFragment, error, options.dialect)) return false;
    if (!_depth.Build("shadow depth", glsl::kDepthVertex, glsl::kDepthFragment, error, options.dialect))
        return false;
    if (!_sky.Build("sky", glsl::kSkyVertex, glsl::kSkyFragment, error, options.dialect)) return false;
    // A size of zero or less skips the shadow map, and RenderWorld then turns shadows off through
    // its Valid() check.
    if (options.shadowMapSize > 0 && !_shadowMap.Create(options.shadowMapSize, error)) return false;
    glGenVertexArrays(1, &_emptyVao);
    std::string glErrors = TakeGlErrors();
    if (!glErrors.empty()) {
        error = "setting up the renderer raised " + glErrors;
        return false;
    }
    return true;
}

void Renderer::RenderWorld(World& world, const ViewSetup& view, GLuint framebuffer, int width, int height) {
    _stats = {};
    const Environment& env = _environment;
    // Normalizing a zero vector would give NaN and spoil the lighting, so a zero direction becomes
    // straight down.
    glm::vec3 sun =
        glm::length(env.sunDirection) > 0 ? glm::normalize(env.sunDirection) : glm::vec3(0, -1, 0);

    _batches.Clear();
    world.Service<RenderScene>().Meshes().ForEach([&](MeshRenderer& r) {
        if (!r.Visible() || r.Color().a <= 0.0f) return;
        _batches.Add(r.MeshId(), r.GetTransform().WorldMatrix(), Material{r.Color(), r.Emission()},
                     r.CastShadows());
    });
    world.Service<RenderScene>().Groups().ForEach([&](MeshGroup& g) {
        if (!g.Visible()) return;
        // Computed once per group; each part's local matrix is applied first, then this one.
        const glm::mat4 placed = g.GetTransform().WorldMatrix();
        for (const MeshPart& part : g.Parts()) {
            if (part.Color().a <= 0.0f) continue;
            _batches.Add(MeshLibrary::IdOf(part.Mesh()), placed * part.LocalMatrix(),
                         Material{part.Color(), part.Emission()}, part.CastShadows());
        }
    });
    // Must follow the last Add and precede the first draw, as the shadow pass already reads the
    // uploaded buffer.
    _batches.Upload(view.position);
    _stats.instances = _batches.InstanceCount();
    _stats.groups = _batches.GroupCount();

    glm::mat4 lightViewProjection(1);
    bool shadows = env.shadows && _shadowMap.Valid() && env.shadowStrength > 0;
    if (shadows) {
        // Centre the shadowed square where the camera looks, a little ahead on the ground.
        glm::vec3 focus = view.position + glm::normalize(view.forward) * view.focusDistance;
        // The view's forward must not be zero. From the origin looking along +Z with distance 14,
        // the focus is (0, 0, 14).
        lightViewProjection = _shadowMap.Fit(focus, env.shadowExtent, sun);
        _shadowMap.Begin();
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes caster depths slightly away from the light, so lit surfaces don't shadow
        // themselves through rounding.
        glPolygonOffset(1.5f, 2.0f);
        _depth.Use();
        _depth.Set("uLightViewProjection", lightViewProjection);
        _stats.shadowDrawCalls = _batches.DrawShadowCasters(_meshes);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    // glClear respects the depth mask, so with writes off the old depth would survive.
    glDepthMask(GL_TRUE);
    glClearColor(env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glm::mat4 viewProjection = view.projection * view.view;
    int calls = 0;

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    _sky.Use();
    _sky.Set("uInverseViewProjection", glm::inverse(viewProjection));
    _sky.Set("uSkyTop", env.skyTop);
    _sky.Set("uSkyHorizon", env.skyHorizon);
    _sky.Set("uSkyGround", env.skyGround);
    // A core profile refuses to draw without a bound vertex array, even when no attributes are
    // read.
    glBindVertexArray(_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++calls;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    _mesh.Use();
    _mesh.Set("uViewProjection", viewProjection);
    _mesh.Set("uLightViewProjection", lightViewProjection);
    // Grows with the ground one shadow texel covers: extent 44 over 1024 texels, times 1.2, gives
    // about 0.052 units.
    _mesh.Set("uNormalOffset",
              shadows ? env.shadowExtent / static_cast<float>(_shadowMap.Size()) * 1.2f : 0.0f);
    _mesh.Set("uSunDirection", sun);
    _mesh.Set("uSunColor", env.sunColor);
    _mesh.Set("uAmbientSky", env.ambientSky);
    _mesh.Set("uAmbientGround", env.ambientGround);
    _mesh.Set("uCameraPosition", view.position);
    _mesh.Set("uFogColor", env.skyHorizon);
    _mesh.Set("uFogRange", glm::vec2(env.fogStart, env.fogEnd));
    _mesh.Set("uShadowStrength", shadows ? env.shadowStrength : 0.0f);
    _mesh.Set("uShadowTexel", shadows ? 1.0f / static_cast<float>(_shadowMap.Size()) : 0.0f);
    _mesh.Set("uShadowsOn", shadows ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadows ? _shadowMap.Texture() : 0);
    _mesh.Set("uShadowMap", 0);
    calls += _batches.DrawOpaque(_meshes);

    glEnable(GL_BLEND);
    // Keep the target's alpha opaque so saved pictures are not see-through where glass is.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are still hidden by opaque ones but write no depth, so they can't cut
    // out others drawn later.
    glDepthMask(GL_FALSE);
    calls += _batches.DrawTransparent(_meshes);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);

    // With shadows off the shadow count is still zero from the reset at the top.
    _stats.drawCalls = calls + _stats.shadowDrawCalls;
}

}  // namespace lootvale::platform::render
