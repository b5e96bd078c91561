// Draw calls and frame time of a scene of 2,000 objects with 10 meshes and 5 materials: the
// renderer's instanced batches against the same scene drawn with one draw call per object, in
// the same run, on the same GL context (SDL's offscreen driver, so no display is needed).

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchGoals.h"
#include "platform/Camera.h"
#include "platform/MeshRenderer.h"
#include "platform/PlatformTypes.h"
#include "platform/Window.h"
#include "platform/World.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Renderer.h"

namespace {

using namespace lootvale::platform;
using Clock = std::chrono::steady_clock;

constexpr int kObjects = 2000;
constexpr int kFrames = 40;
constexpr int kWidth = 450;
constexpr int kHeight = 800;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    RegisterPlatformTypes();
    WindowOptions wo;
    wo.offscreen = true;
    wo.width = 16;
    wo.height = 16;
    WindowFailure failure = WindowFailure::None;
    std::string error;
    auto window = Window::Open(wo, failure, error);
    if (!window) {
        std::printf("bench_render: no GL context: %s\n", error.c_str());
        return 1;
    }
    std::printf("GL: %s\n", window->GlDescription().c_str());

    // Ten meshes: the seven shapes and three registered ones.
    render::MeshLibrary::Register("Gem", render::MakeMesh(render::MeshShape::Sphere, {4, 2, 3}));
    render::MeshLibrary::Register("Prism", render::MakeMesh(render::MeshShape::Cylinder, {6, 2, 3}));
    render::MeshLibrary::Register("Pyramid", render::MakeMesh(render::MeshShape::Cone, {4, 2, 3}));
    const char* custom[] = {"Gem", "Prism", "Pyramid"};
    // Five materials: three plain, one glowing, one glass.
    const glm::vec4 colors[] = {{0.9f, 0.3f, 0.3f, 1},
                                {0.3f, 0.8f, 0.4f, 1},
                                {0.3f, 0.5f, 0.9f, 1},
                                {1.0f, 0.8f, 0.3f, 1},
                                {0.7f, 0.9f, 1.0f, 0.5f}};
    const glm::vec4 emissions[] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0.7f, 0.2f, 0.6f}, {0, 0, 0, 0}};

    World world;
    world.GetInput().SetScreenSize(kWidth, kHeight);
    SceneObject& cam = world.CreateObject("Camera");
    cam.GetTransform().SetPosition({0, 38, -40});
    cam.GetTransform().SetLocalEulerAngles({42, 0, 0});
    cam.AddComponent<Camera>()._isMain = true;
    for (int i = 0; i < kObjects; ++i) {
        SceneObject& o = world.CreateObject("O" + std::to_string(i));
        o.GetTransform().SetPosition(
            {static_cast<float>(i % 50) - 25.0f, 0.5f, static_cast<float>(i / 50) - 10.0f});
        o.GetTransform().SetLocalScale(glm::vec3(0.8f));
        auto& r = o.AddComponent<MeshRenderer>();
        int mesh = i % 10;
        if (mesh < render::kMeshShapeCount)
            r.SetMesh(static_cast<MeshShape>(mesh));
        else
            r.SetCustomMesh(custom[mesh - render::kMeshShapeCount]);
        r.SetColor(colors[(i / 10) % 5]);
        r.SetEmission(emissions[(i / 10) % 5]);
    }
    world.Step(1.0f / 60.0f);

    auto renderer = render::Renderer::Create({}, error);
    render::RenderTarget target;
    if (!renderer || !target.Create(kWidth, kHeight, 0, error)) {
        std::printf("bench_render: the renderer could not start: %s\n", error.c_str());
        return 1;
    }
    Camera* camera = Camera::Main(world).Get();
    render::ViewSetup view = render::ViewFrom(camera, static_cast<float>(kWidth) / kHeight);

    auto frame = [&](bool instanced) {
        renderer->SetInstancing(instanced);
        auto t0 = Clock::now();
        renderer->RenderWorld(world, view, target.DrawFramebuffer(), kWidth, kHeight);
        glFinish();  // the GPU's part of the frame counts too
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    frame(true);  // uploads meshes and warms the driver
    frame(false);
    std::vector<double> instancedMs, perObjectMs;
    int instancedCalls = 0, perObjectCalls = 0;
    for (int f = 0; f < kFrames; ++f) {
        // Interleaved, so both see the same machine load.
        instancedMs.push_back(frame(true));
        instancedCalls = renderer->Stats().drawCalls;
        perObjectMs.push_back(frame(false));
        perObjectCalls = renderer->Stats().drawCalls;
    }
    std::string glErrors = render::TakeGlErrors();
    if (!glErrors.empty()) std::printf("GL errors: %s\n", glErrors.c_str());

    double instanced = Median(instancedMs), perObject = Median(perObjectMs);
    std::printf(
        "%d objects, %zu groups: instanced %d draw calls, %.2f ms/frame; one call per object %d draw calls, "
        "%.2f ms/frame\n",
        kObjects, renderer->Stats().groups, instancedCalls, instanced, perObjectCalls, perObject);
    lootvale::bench::ReportGoal("render_draw_calls", instancedCalls, "calls", "<=", 40);
    // Informational: how much the batching saves on this machine (llvmpipe here; a phone's GPU
    // driver pays more per call, so the gap there is larger).
    lootvale::bench::ReportGoal("render_per_object_over_instanced_frame_time", perObject / instanced, "x",
                                ">=", 1.0);
    renderer.reset();
    target.Release();
    window.reset();
    SDL_Quit();
    return glErrors.empty() ? 0 : 1;
}
