// Draw calls and frame time of a scene of 2,000 objects with 10 meshes and 5 materials: the
// renderer's instanced batches against the same scene drawn with one draw call per object, in
// the same run, on the same GL context (SDL's offscreen driver, so no display is needed).
//
// Then the busiest dungeon of the shipped content as the game draws it (world, shadows,
// particles, bars and labels over the enemies, UI) at the phone's 1080x1920, with 30 enemies and
// with ten times as many, after the autoplay bot has fought for a few seconds so projectiles fly
// and loot lies around. Draw calls must stay the same whatever the crowd; the frame time is
// reported against an empty scene (sky and UI only) drawn in the same run.

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchGoals.h"
#include "BusiestDungeon.h"
#include "app/Automation.h"
#include "app/Autoplay.h"
#include "game/GameModule.h"
#include "platform/Log.h"
#include "combat/Projectile.h"
#include "items/BaseItem.h"
#include "platform/render/RenderScene.h"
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

constexpr int kPhoneWidth = 1080;
constexpr int kPhoneHeight = 1920;

struct DungeonFrame {
    int enemies = 0;
    int projectiles = 0;
    int items = 0;
    int worldCalls = 0;
    int shadowCalls = 0;
    int overlayCalls = 0;  // particles, world bars and labels, UI
    size_t instances = 0;
    double ms = 0;
    int Total() const { return worldCalls + shadowCalls + overlayCalls; }
};

// Draws the world as the game does, `frames` times, and keeps the median time and the counts.
DungeonFrame Draw(World& world, render::FrameRenderer& renderer, render::RenderTarget& target, int frames) {
    world.GetInput().SetScreenSize(kPhoneWidth, kPhoneHeight);
    renderer.Render(world, target.DrawFramebuffer(), kPhoneWidth, kPhoneHeight);  // uploads, warms up
    glFinish();
    std::vector<double> ms;
    for (int f = 0; f < frames; ++f) {
        auto t0 = Clock::now();
        renderer.Render(world, target.DrawFramebuffer(), kPhoneWidth, kPhoneHeight);
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    DungeonFrame d;
    d.ms = Median(ms);
    d.worldCalls = renderer.Stats().drawCalls;
    d.shadowCalls = renderer.Stats().shadowDrawCalls;
    d.overlayCalls = renderer.UiDrawCalls();
    d.instances = renderer.Stats().instances;
    return d;
}

// The dungeon after `fightSeconds` of the bot's play: enemies hunting, bolts in the air, loot.
DungeonFrame DrawDungeon(const std::filesystem::path& content, const std::filesystem::path& data,
                         const std::string& scene, render::FrameRenderer& renderer, render::RenderTarget& target) {
    auto world = lootvale::bench::OpenScene(content, data, scene, true);
    world->GetInput().SetScreenSize(kPhoneWidth, kPhoneHeight);
    auto count = [&](DungeonFrame& d) {
        d.enemies = lootvale::bench::LivingEnemies(*world);
        d.projectiles = d.items = 0;
        for (auto& p : world->FindAll<lootvale::core::items::projectiles::Projectile>())
            if (p) ++d.projectiles;
        for (auto& i : world->FindAll<lootvale::core::items::BaseItem>())
            if (i) ++d.items;
    };
    DungeonFrame seen;
    {
        // Fight for at least 8 s, then on until bolts are in the air and loot lies around (at
        // most 40 s).
        std::ostringstream quiet;
        lootvale::app::Automation driver(*world);
        lootvale::app::Autoplay bot(*world, driver, quiet);
        bot.Task("clear", 8.0);
        for (int tries = 0; tries < 160; ++tries) {
            count(seen);
            if (seen.projectiles > 0 && seen.items > 0) break;
            bot.Task("clear", 0.2);
        }
    }
    DungeonFrame d = Draw(*world, renderer, target, 20);
    count(d);
    world->Quit();
    return d;
}

void Print(const char* label, const DungeonFrame& d) {
    std::printf("%s: %d enemies alive, %d projectiles, %d items on the ground; %d draw calls (%d world, %d shadow, "
                "%d particles/bars/labels/UI), %zu mesh instances; %.2f ms/frame at %dx%d\n",
                label, d.enemies, d.projectiles, d.items, d.Total(), d.worldCalls, d.shadowCalls, d.overlayCalls,
                d.instances, d.ms, kPhoneWidth, kPhoneHeight);
    std::fflush(stdout);
}

}  // namespace

int main() {
    lootvale::game::RegisterGameTypes();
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

    // ---- the busiest dungeon, as the game draws it
    const std::filesystem::path source = LOOTVALE_SOURCE_CONTENT;
    const auto root = std::filesystem::temp_directory_path() / ("lootvale-bench-render-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    lootvale::bench::StderrToFile quiet(root / "stderr.log");
    Log::Configure((root / "log").string(), false);
    lootvale::bench::DungeonChoice busiest = lootvale::bench::FindBusiestDungeon(source, root / "probe");
    std::string crowdError;
    const int base = std::max(30, busiest.enemies);
    auto small = lootvale::bench::MakeCrowdedContent(source, root / "c1", busiest.scene, base, crowdError);
    auto large = small.empty() ? small : lootvale::bench::MakeCrowdedContent(source, root / "c10", busiest.scene, base * 10, crowdError);
    int status = glErrors.empty() ? 0 : 1;
    if (large.empty()) {
        std::printf("bench_render: %s\n", crowdError.c_str());
        status = 1;
    } else {
        render::FrameRendererOptions fo;
        lootvale::platform::Content content(small);
        fo.content = &content;
        fo.contentDir = small;
        render::FrameFailure frameFailure = render::FrameFailure::None;
        auto game = render::FrameRenderer::Create(fo, frameFailure, error);
        render::RenderTarget phone;
        if (!game || !phone.Create(kPhoneWidth, kPhoneHeight, 0, error)) {
            std::printf("bench_render: the game's renderer could not start: %s\n", error.c_str());
            status = 1;
        } else {
            // The baseline: a scene with only a camera, drawn the same way.
            World empty;
            SceneObject& eye = empty.CreateObject("Camera");
            eye.GetTransform().SetPosition({0, 12, -14});
            eye.AddComponent<Camera>()._isMain = true;
            empty.Step(1.0f / 60.0f);
            DungeonFrame baseline = Draw(empty, *game, phone, 20);
            Print("empty scene", baseline);
            DungeonFrame one = DrawDungeon(small, root / "d1", busiest.scene, *game, phone);
            Print((busiest.scene + " 1x").c_str(), one);
            DungeonFrame ten = DrawDungeon(large, root / "d10", busiest.scene, *game, phone);
            Print((busiest.scene + " 10x").c_str(), ten);
            std::string dungeonErrors = render::TakeGlErrors();
            if (!dungeonErrors.empty()) {
                std::printf("GL errors: %s\n", dungeonErrors.c_str());
                status = 1;
            }
            quiet.Restore();
            lootvale::bench::ReportGoal("render_dungeon_draw_calls", one.Total(), "calls", "<=", 150);
            lootvale::bench::ReportGoal("render_dungeon_draw_calls_10x_over_1x",
                                        one.Total() ? static_cast<double>(ten.Total()) / one.Total() : 0, "x", "<=", 1);
            // Informational: the dungeon's frame at the phone's size against the empty scene's.
            lootvale::bench::ReportGoal("render_dungeon_frame_ms_1080x1920", one.ms, "ms", ">", 0);
            lootvale::bench::ReportGoal("render_dungeon_frame_over_empty_scene", baseline.ms > 0 ? one.ms / baseline.ms : 0,
                                        "x", ">", 0);
            lootvale::bench::ReportGoal("render_dungeon_10x_frame_over_empty_scene",
                                        baseline.ms > 0 ? ten.ms / baseline.ms : 0, "x", ">", 0);
        }
        game.reset();
        phone.Release();
    }
    quiet.Restore();
    std::filesystem::remove_all(root);

    renderer.reset();
    target.Release();
    window.reset();
    SDL_Quit();
    return status;
}
