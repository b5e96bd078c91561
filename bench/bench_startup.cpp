// Start-up and scene switches.
//
// Process start to first frame: the built game is started as a player's first launch would be
// (`lootvale --headless --frames 1` with a new, empty data folder), from fork to exit, so the
// figure also holds the quit after that frame and is an upper bound. The baseline is the same for
// a trivial program (/bin/true) and for `lootvale --version` (the binary's own loading and
// linking, no game), in the same run. In-process: the world, the content, the icon sizes, the
// village built and its first frame.
//
// A scene switch as a player sees it, drawn offscreen at the phone's 1080x1920: from the request
// (the cave's "enter" button, the win screen's "home") through the frame that shows the loading
// screen and builds the new scene, to the first frame of the new scene drawn. Village to the
// busiest dungeon and back, several times; the slowest counts. The baseline is an ordinary
// frame of the village, stepped and drawn the same way.

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchGoals.h"
#include "BusiestDungeon.h"
#include "game/GameModule.h"
#include "platform/Content.h"
#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/World.h"
#include "platform/render/FrameRenderer.h"
#include "platform/render/IconAtlas.h"

extern char** environ;

namespace {

using namespace lootvale;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr float kStep = 1.0f / 60.0f;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Wall time of one run of the program, fork to exit, its output dropped; negative when it
// cannot start or fails.
double Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = Clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double ms = Ms(t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// Switches village -> dungeon -> village ... headless (nothing drawn), each requested from inside a
// frame as the game does; the time of each frame that switches.
std::vector<double> HeadlessSwitches(const fs::path& source, const fs::path& data, const std::string& village,
                                     const std::string& dungeon, int count) {
    auto world = bench::OpenScene(source, data, village, false);
    std::string requested;
    world->AddSystem(platform::FramePhase::Input, [&](platform::World& w) {
        if (requested.empty()) return;
        w.LoadScene(requested);
        requested.clear();
    });
    world->Step(10, kStep);
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        requested = i % 2 == 0 ? dungeon : village;
        auto t0 = Clock::now();
        world->Step(kStep);
        ms.push_back(Ms(t0));
        world->Step(10, kStep);
    }
    world->Quit();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    // `bench_startup --switch-only`: the headless switches alone (for a profiler).
    const bool switchOnly = argc > 1 && std::string(argv[1]) == "--switch-only";
    const fs::path source = LOOTVALE_SOURCE_CONTENT;
    const fs::path root = fs::temp_directory_path() / ("lootvale-bench-startup-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::error_code ec;
    const fs::path game = fs::canonical("/proc/self/exe", ec).parent_path().parent_path() / "lootvale";
    if (ec || !fs::exists(game)) {
        std::printf("bench_startup: the game binary is not at %s (build the lootvale target)\n", game.string().c_str());
        return 1;
    }

    bench::StderrToFile quiet(root / "stderr.log");
    if (switchOnly) {
        platform::Log::Configure((root / "log").string(), false);
        game::RegisterGameTypes();
        platform::World probe(platform::WorldOptions{.contentDir = source});
        std::string village = probe.RequireContent().BuildList().front();
        auto ms = HeadlessSwitches(source, root / "switch", village, "ShadowKeep", 6);
        for (double m : ms) std::printf("headless switch: %.2f ms\n", m);
        quiet.Restore();
        fs::remove_all(root);
        return 0;
    }

    // ---- process start to first frame
    constexpr int kRuns = 9;
    std::vector<double> trivial, version, first;
    bool failed = false;
    Spawn({"/bin/true"});  // page cache and dynamic loader warm, for all three alike
    Spawn({game.string(), "--version"});
    for (int i = 0; i < kRuns; ++i) {
        // Interleaved, so all three see the same machine load.
        trivial.push_back(Spawn({"/bin/true"}));
        version.push_back(Spawn({game.string(), "--version"}));
        const fs::path data = root / ("data" + std::to_string(i));
        double ms = Spawn({game.string(), "--headless", "--frames", "1", "--data-dir", data.string(), "--content",
                           source.string()});
        if (ms < 0) failed = true;
        first.push_back(ms);
        fs::remove_all(data);
    }
    if (failed) {
        std::printf("bench_startup: %s --headless --frames 1 failed\n", game.string().c_str());
        return 1;
    }
    const double trivialMs = Median(trivial), versionMs = Median(version), firstMs = Median(first);
    std::printf("process start, median of %d: /bin/true %.2f ms, lootvale --version %.2f ms, "
                "lootvale --headless --frames 1 (new data folder) %.2f ms (worst %.2f ms)\n",
                kRuns, trivialMs, versionMs, firstMs, *std::max_element(first.begin(), first.end()));

    // ---- the same in-process: world, content, icon sizes, the village and its first frame
    platform::Log::Configure((root / "log").string(), false);
    game::RegisterGameTypes();
    std::string village;
    std::vector<double> load;
    for (int i = 0; i < 5; ++i) {
        const fs::path data = root / ("inproc" + std::to_string(i));
        auto t0 = Clock::now();
        {
            platform::WorldOptions options;
            options.contentDir = source;
            options.dataDir = data;
            platform::World world(options);
            auto& content = world.RequireContent();
            platform::render::InstallIconSizes(platform::render::IconAtlas::LoadSpecs(content));
            village = content.BuildList().front();
            world.LoadSceneNow(village);
            world.Step(kStep);
            if (i == 0) std::printf("in-process: %s loaded with %zu objects\n", village.c_str(), world.LiveObjectCount());
            load.push_back(Ms(t0));
            world.Quit();
        }
        fs::remove_all(data);
    }
    const double loadMs = Median(load);
    std::printf("in-process start to first frame, median of 5: %.2f ms\n", loadMs);

    // ---- scene switches with the loading screen, drawn at the phone's size
    bench::DungeonChoice busiest = bench::FindBusiestDungeon(source, root / "probe");
    {
        auto ms = HeadlessSwitches(source, root / "headless", village, busiest.scene, 4);
        std::printf("headless switches (nothing drawn), village -> %s -> village ...:", busiest.scene.c_str());
        for (double m : ms) std::printf(" %.2f", m);
        std::printf(" ms\n");
    }
    platform::WindowOptions wo;
    wo.offscreen = true;
    wo.width = 16;
    wo.height = 16;
    platform::WindowFailure windowFailure = platform::WindowFailure::None;
    std::string error;
    auto window = platform::Window::Open(wo, windowFailure, error);
    if (!window) {
        std::printf("bench_startup: no GL context: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        auto world = bench::OpenScene(source, root / "switch", village, false);
        platform::render::FrameRendererOptions fo;
        fo.content = world->GetContent();
        fo.contentDir = source;
        platform::render::FrameFailure frameFailure = platform::render::FrameFailure::None;
        auto renderer = platform::render::FrameRenderer::Create(fo, frameFailure, error);
        platform::render::RenderTarget target;
        if (!renderer || !target.Create(kWidth, kHeight, 0, error)) {
            std::printf("bench_startup: the renderer could not start: %s\n", error.c_str());
            return 1;
        }
        world->GetInput().SetScreenSize(kWidth, kHeight);
        // As the windowed loop draws: the loading screen while a switch is pending, else the game.
        double loadingScreenMs = 0;
        world->AddSystem(platform::FramePhase::Render, [&](platform::World& w) {
            if (w.SceneSwitchPending()) {
                auto t0 = Clock::now();
                renderer->DrawLoadingScreen(0.5f, "Loading...", target.DrawFramebuffer(), kWidth, kHeight);
                glFinish();
                loadingScreenMs = Ms(t0);
            } else
                renderer->Render(w, target.DrawFramebuffer(), kWidth, kHeight);
        });
        // The game asks for a switch from inside a frame (a button's click, the portal's trigger):
        // so does this, in the input phase of the next frame.
        std::string requested;
        world->AddSystem(platform::FramePhase::Input, [&](platform::World& w) {
            if (requested.empty()) return;
            w.LoadScene(requested);
            requested.clear();
        });
        double frameCpuMs = 0;  // this thread's CPU time in the last frame: far below the wall time means waiting
        auto frame = [&] {
            auto t0 = Clock::now();
            double c0 = ThreadCpuMs();
            world->Step(kStep);
            glFinish();
            frameCpuMs = ThreadCpuMs() - c0;
            return Ms(t0);
        };
        for (int i = 0; i < 30; ++i) frame();  // the village settles, the renderer warms up
        std::vector<double> ordinary;
        for (int i = 0; i < 30; ++i) ordinary.push_back(frame());
        const double frameMs = Median(ordinary);

        double worst = 0, worstLoading = 0, worstFirst = 0;
        std::string worstWhat;
        for (int round = 0; round < 3; ++round)
            for (const std::string& to : {busiest.scene, village}) {
                auto t0 = Clock::now();
                requested = to;
                double loading = frame();  // asks, draws the loading screen, then builds the new scene
                double loadingCpu = frameCpuMs;
                double firstFrame = frame();
                double total = Ms(t0);
                if (world->ActiveScene().Name() != to || world->ContentFailed()) {
                    std::printf("bench_startup: the switch to %s did not happen\n", to.c_str());
                    status = 1;
                }
                std::printf("switch to %s: %.2f ms (loading-screen frame and build %.2f ms, %.2f ms of it on this "
                            "thread's CPU, drawing the loading screen %.2f ms; first frame %.2f ms)\n",
                            to.c_str(), total, loading, loadingCpu, loadingScreenMs, firstFrame);
                if (total > worst) worst = total, worstLoading = loading, worstFirst = firstFrame, worstWhat = to;
                for (int i = 0; i < 10; ++i) frame();
            }
        std::printf("ordinary village frame (step and draw) %.2f ms; slowest switch, to %s: %.2f ms "
                    "(%.2f ms loading screen and build, %.2f ms first frame)\n",
                    frameMs, worstWhat.c_str(), worst, worstLoading, worstFirst);
        std::string glErrors = platform::render::TakeGlErrors();
        if (!glErrors.empty()) {
            std::printf("GL errors: %s\n", glErrors.c_str());
            status = 1;
        }

        quiet.Restore();
        bench::ReportGoal("startup_process_to_first_frame_ms", firstMs, "ms", "<=", 400);
        bench::ReportGoal("startup_process_over_trivial_program", trivialMs > 0 ? firstMs / trivialMs : 0, "x", ">", 0);
        bench::ReportGoal("startup_process_over_version_only", versionMs > 0 ? firstMs / versionMs : 0, "x", ">", 0);
        bench::ReportGoal("startup_in_process_to_first_frame_ms", loadMs, "ms", "<=", 400);
        bench::ReportGoal("scene_switch_with_loading_screen_ms", worst, "ms", "<=", 250);
        bench::ReportGoal("scene_switch_over_ordinary_frame", frameMs > 0 ? worst / frameMs : 0, "x", ">", 0);
        renderer.reset();
        target.Release();
        world->Quit();
    }
    window.reset();
    SDL_Quit();
    quiet.Restore();
    fs::remove_all(root);
    return status;
}
