#pragma once
// Draws a world's mesh renderers: sky, sun shadows, lit instanced meshes, then transparent ones.
// Particles, world-space labels and the UI are drawn by their own renderers on top
// (see Frame.h for the whole frame in order).

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "platform/render/Gl.h"
#include "platform/render/InstancedBatches.h"
#include "platform/render/Shader.h"
#include "platform/render/ShadowMap.h"

namespace lootvale::platform {
class World;
}

namespace lootvale::platform::render {

// Where the world is seen from.
struct ViewSetup {
    glm::mat4 view{1};
    glm::mat4 projection{1};
    glm::vec3 position{0, 0, 0};
    glm::vec3 forward{0, 0, 1};
    float focusDistance = 14;  // how far ahead the shadowed area is centred
};

// Light and air. Colours are sRGB; the defaults give a bright, warm afternoon.
struct Environment {
    glm::vec3 skyTop{0.42f, 0.70f, 0.93f};
    glm::vec3 skyHorizon{0.83f, 0.93f, 0.98f};
    glm::vec3 skyGround{0.80f, 0.91f, 0.96f};       // below the horizon: haze, close to the fog
    glm::vec3 sunDirection{-0.45f, -1.0f, -0.35f};  // the way the light travels
    glm::vec3 sunColor{1.0f, 0.93f, 0.80f};
    glm::vec3 ambientSky{0.42f, 0.50f, 0.62f};     // linear, light from above
    glm::vec3 ambientGround{0.26f, 0.22f, 0.17f};  // linear, bounce from below
    float fogStart = 40;
    float fogEnd = 110;
    bool shadows = true;
    float shadowStrength = 0.65f;  // 0: none, 1: fully dark under an object
    float shadowExtent = 44;       // metres of ground the shadow map covers
};

struct RenderStats {
    int drawCalls = 0;
    int shadowDrawCalls = 0;
    size_t instances = 0;
    size_t groups = 0;
};

struct RendererOptions {
    int shadowMapSize = 1024;
    GlslDialect dialect = GlslDialect::Core330;
};

class Renderer {
public:
    // Needs a current GL context; null with the reason (a shader or buffer the driver refused).
    static std::unique_ptr<Renderer> Create(const RendererOptions& options, std::string& error);
    ~Renderer();

    void SetEnvironment(const Environment& environment) { _environment = environment; }
    const Environment& GetEnvironment() const { return _environment; }
    // Off: one draw call per object (the benchmark's baseline). On by default.
    void SetInstancing(bool on) { _batches.SetInstancing(on); }

    // Draws the world into `framebuffer` (0: the window) of the given pixel size, clearing it to
    // the sky first. Leaves depth testing on and the framebuffer bound for overlays.
    void RenderWorld(World& world, const ViewSetup& view, GLuint framebuffer, int width, int height);
    const RenderStats& Stats() const { return _stats; }

private:
    Renderer() = default;
    bool Init(const RendererOptions& options, std::string& error);

    Environment _environment;
    RenderStats _stats;
    Shader _mesh;
    Shader _depth;
    Shader _sky;
    ShadowMap _shadowMap;
    GpuMeshes _meshes;
    InstancedBatches _batches;
    GLuint _emptyVao = 0;
};

}  // namespace lootvale::platform::render
