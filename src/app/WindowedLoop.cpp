/*
 * Opens a window and a renderer, loads the scene behind a loading screen, then steps the world
 * until the frame limit, the stop flag or a quit request ends the loop. Each turn passes SDL
 * events on, turns the measured time into a step and calls world.Step, during which the render
 * system added here draws. Loop and system share one FrameState: the loop sets what to draw before
 * the step and reads afterwards whether a loading screen was already shown. Swapping, screenshots
 * and waiting follow the step.
 */
#include "app/WindowedLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "app/FramePacing.h"
#include "platform/Content.h"
#include "platform/FileWriter.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Window.h"
#include "platform/World.h"
#include "platform/render/FrameRenderer.h"

namespace lootvale::app {

namespace {

using platform::Window;
using platform::WindowFailure;
using platform::render::FrameFailure;
using platform::render::FrameRenderer;
using Clock = std::chrono::steady_clock;

constexpr int kNoGraphics = 3;

// One line on stderr: the log's own sink writes there too, so logging it as well would say it twice.
int Fail(int status, const std::string& message) {
    // The status comes straight back, so a caller can report and leave in one return statement.
    std::cerr << "lootvale: " << message << "\n";
    return status;
}

std::string HowToFix(WindowFailure failure, bool offscreen) {
    switch (failure) {
        case WindowFailure::NoVideo:
            return offscreen ? "install Mesa's software drivers (libgl1-mesa-dri libegl-mesa0) for headless "
                               "pictures"
                             : "run on a desktop session, or add --headless";
        case WindowFailure::NoWindow:
        case WindowFailure::NoGlContext:
            return "install a driver with OpenGL 3.3 (Mesa: libgl1-mesa-dri libegl-mesa0), or add --headless";
        case WindowFailure::GlTooOld:
            return "update the graphics driver, or add --headless";
        case WindowFailure::None:
            break;
    }
    return "";
}

// Frame times for the F3 overlay: the last two seconds or so.
class FrameTimes {
public:
    void Add(double ms) {
        _ms.push_back(ms);
        // The 121st sample pushes out the oldest: 120 frames last 2 s at 60 Hz but about 0.8 s at
        // 144 Hz.
        if (_ms.size() > 120) _ms.pop_front();
    }
    std::string Text(const FrameRenderer& r) const {
        double sum = 0, worst = 0;
        for (double m : _ms) {
            sum += m;
            worst = std::max(worst, m);
        }
        // The rate shown comes from the mean time: samples of 10, 20 and 30 ms give 20.0 ms, worst
        // 30.0 and 50 fps. With no samples yet, mean and rate are both 0 instead of a division by
        // zero.
        double mean = _ms.empty() ? 0 : sum / static_cast<double>(_ms.size());
        char buffer[256];
        std::snprintf(
            buffer, sizeof buffer, "%.1f ms  (worst %.1f)\n%.0f fps\n%d + %d draw calls\n%zu objects", mean,
            worst, mean > 0 ? 1000.0 / mean : 0.0, r.Stats().drawCalls, r.UiDrawCalls(), r.Stats().instances);
        return buffer;
    }

private:
    std::deque<double> _ms;
};

bool SavePicture(FrameRenderer& renderer, platform::World& world, const std::filesystem::path& file, int w,
                 int h) {
    std::string error;
    platform::render::Bitmap picture = renderer.Capture(world, w, h, error);
    // An empty bitmap skips SavePng, so whatever Capture put in `error` is what gets reported.
    if (picture.Empty() || !platform::render::SavePng(file, picture, error)) {
        Fail(1, "could not save the screenshot " + file.string() + ": " + error);
        return false;
    }
    platform::Log::Info("saved a " + std::to_string(w) + "x" + std::to_string(h) + " picture to " +
                        file.string());
    return true;
}

std::filesystem::path ScreenshotName(const std::filesystem::path& folder) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::filesystem::path file = folder / (std::string("screenshot-") + stamp + ".png");
    // The stamp only resolves seconds, so a second picture within the same second gets "-2" after
    // the stamp, a third "-3", and no earlier picture is overwritten.
    for (int n = 2; std::filesystem::exists(file); ++n)
        file = folder / (std::string("screenshot-") + stamp + "-" + std::to_string(n) + ".png");
    return file;
}

struct VideoSession {
    ~VideoSession() {
        // Members are destroyed only after this body has run, so without the explicit reset the
        // window would outlive the video subsystem it belongs to.
        window.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    std::unique_ptr<Window> window;
};

}  // namespace

int RunWithPictures(platform::World& world, const PictureRunOptions& options,
                    volatile std::sig_atomic_t& stop) {
    // Declared before the renderer and so destroyed after it on every return path: the renderer
    // goes while the window still exists.
    VideoSession video;
    platform::WindowOptions wo;
    wo.offscreen = options.offscreen;
    wo.width = options.width;
    wo.height = options.height;
    WindowFailure windowFailure = WindowFailure::None;
    std::string error;
    video.window = Window::Open(wo, windowFailure, error);
    if (!video.window) return Fail(kNoGraphics, error + "; " + HowToFix(windowFailure, options.offscreen));
    Window& window = *video.window;
    platform::Log::Info("OpenGL: " + window.GlDescription());

    platform::render::FrameRendererOptions ro;
    ro.font = options.font;
    ro.content = world.GetContent();
    if (ro.content) ro.contentDir = ro.content->Root();
    FrameFailure frameFailure = FrameFailure::None;
    auto renderer = FrameRenderer::Create(ro, frameFailure, error);
    if (!renderer) {
        switch (frameFailure) {
            case FrameFailure::MissingFont:
                return Fail(kNoGraphics,
                            error + (options.font.empty()
                                         ? "; install fonts-dejavu-core or pass --font FILE"
                                         : "; pass --font with an existing .ttf file, or leave it out"));
            case FrameFailure::BadFont:
                return Fail(kNoGraphics, error + "; pass --font with a .ttf file");
            // Broken icons count as bad content and give status 2; font trouble is a matter of
            // setup and gives 3 with advice.
            case FrameFailure::BadIcons:
                return Fail(2, error);
            default:
                return Fail(kNoGraphics, "the renderer could not start: " + error);
        }
    }
    platform::Log::Info("UI font: " + renderer->FontFile().string());

    platform::WindowEvents events(world);
    // Draws and swaps at once, because the caller is about to block on a load and no frame would
    // show the picture. Offscreen it does nothing.
    auto present = [&](float progress, const std::string& caption) {
        if (window.Offscreen()) return;
        glm::ivec2 px = window.DrawableSize();
        renderer->DrawLoadingScreen(progress, caption, 0, px.x, px.y);
        window.Swap();
    };
    // The scene's creation steps may lay out UI against the screen: give them the real one.
    glm::ivec2 firstSize =
        options.offscreen ? glm::ivec2(options.width, options.height) : window.DrawableSize();
    world.GetInput().SetScreenSize(firstSize.x, firstSize.y);
    present(0.15f, "Loading " + options.scene + "...");
    world.LoadSceneNow(options.scene);  // bad content throws ContentError: the caller reports it
    present(1.0f, "Loading " + options.scene + "...");
    // The picture is drawn in the frame's render phase, after the after-frame steps and before
    // destruction and any scene switch, so it shows the frame's final state. A switch blocks while
    // the new scene is built; that frame shows the loading screen instead.
    struct FrameState {
        bool draw = false;
        bool presented = false;
        bool overlay = false;
        glm::ivec2 pixels{1, 1};
        FrameTimes times;
    } state;
    auto live = std::make_shared<bool>(true);
    struct Unhook {
        std::shared_ptr<bool> live;
        ~Unhook() { *live = false; }  // the world outlives this run: its system must go quiet
    } unhook{live};
    // `live` is captured by value and stays valid as long as the system does, while the other
    // captures refer to locals of this function. The flag therefore has to be tested before any of
    // them is touched.
    world.AddSystem(platform::FramePhase::Render, [live, &state, &renderer, &present](platform::World& w) {
        if (!*live || !state.draw) return;
        if (w.SceneSwitchPending()) {
            present(0.5f, "Loading...");
            // The loading screen has already been swapped in; this keeps the loop from swapping a
            // second time.
            state.presented = true;
            return;
        }
        renderer->Render(w, 0, state.pixels.x, state.pixels.y);
        if (state.overlay)
            renderer->DrawFrameOverlay(state.times.Text(*renderer), state.pixels.x, state.pixels.y);
    });

    // Pacing: vsync when the driver gives it, else a sleep to the display's rate. Some drivers take
    // the swap interval and then do not wait; the first frames tell, and the limiter takes over.
    const float fixedStep = 1.0f / 60.0f;
    const double refresh = window.Offscreen() ? fixedStep : window.RefreshPeriod();
    PacingPolicy pacing;
    bool limited = !window.Offscreen() && !window.VsyncOn();
    // Nonzero only while vsync sets the pace; whenever `limited` is true in a window, this is 0.
    pacing.refreshPeriod = window.VsyncOn() ? refresh : 0;
    std::vector<double> firstFrames;
    if (!window.Offscreen())
        platform::Log::Info(std::string("frame pacing: ") + (limited ? "sleeping to " : "vsync at ") +
                            std::to_string(static_cast<int>(std::lround(1.0 / refresh))) + " Hz");
    PacingState paceState;
    auto seconds = [](Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); };
    auto last = Clock::now();
    // Seconds on the steady clock, the same scale NextDeadline is given below.
    double deadline = seconds(last);
    // The scene was just built behind the loading screen: its time is not game time.
    FrameEvents since{.loaded = true};
    bool wasPaused = events.Paused();
    // A negative count sets no limit. With 0 no step runs, yet a requested screenshot is still
    // taken of the freshly loaded scene.
    for (int frame = 0; (options.frames < 0 || frame < options.frames) && !stop && !world.QuitRequested();
         ++frame) {
        events.BeginFrame();
        bool screenshotAsked = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            platform::WindowRequests r = events.Handle(e);
            if (r.quit) world.RequestQuit();
            if (r.toggleFullscreen) window.ToggleFullscreen();
            if (r.toggleFrameOverlay) state.overlay = !state.overlay;
            if (r.screenshot) screenshotAsked = true;
            // The two flushes are independent: the file writer is flushed even when the settings
            // could not be saved.
            if (r.saveNow && !world.GetSettings().Flush())
                platform::Log::Error("settings: could not save everything before going to the background");
            if (r.saveNow && !world.GetFiles().Writer().Flush())
                platform::Log::Error("files: could not save everything before going to the background");
        }
        glm::ivec2 px = options.offscreen ? glm::ivec2(options.width, options.height) : window.DrawableSize();
        // Window size is in points and drawable size in pixels, which differ on high-density
        // displays; offscreen both are the picture size.
        events.SetSizes(options.offscreen ? px : window.WindowSize(), px);
        world.GetInput().SetScreenSize(px.x, px.y);

        auto now = Clock::now();
        // Spans the whole previous turn, including its swap and any sleep, so `since` must
        // describe that same turn.
        double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        if (wasPaused && !events.Paused()) since.resumed = true;
        wasPaused = events.Paused();
        // Time spent loading or paused would swamp the mean and the worst value, so the first
        // frame after either is left out.
        if (!since.loaded && !since.resumed) state.times.Add(elapsed * 1000.0);
        if (!since.loaded && !since.resumed && !limited && pacing.refreshPeriod > 0 && firstFrames.size() < 30) {
            firstFrames.push_back(elapsed);
            // The list stops growing at 30, so the driver is judged once per run.
            if (firstFrames.size() == 30 && !VsyncPaces(firstFrames, pacing.refreshPeriod)) {
                platform::Log::Info("frame pacing: the driver does not wait for vsync; sleeping instead");
                limited = true;
                pacing.refreshPeriod = 0;
            }
        }
        state.pixels = px;
        // Headless draws only the screenshot, at the end; a hidden window draws nothing.
        state.draw = !options.offscreen && !events.Hidden();
        state.presented = false;
        FrameStep step = NextStep(pacing, paceState, elapsed, since);
        paceState = step.next;
        // Used up by this step; a load noted further down belongs to the next measured time.
        since = {};
        // Offscreen, 60 frames are one second of game time however fast the machine is.
        world.Step(options.offscreen ? fixedStep : static_cast<float>(step.step));
        if (world.ContentFailed()) return 2;
        // Nothing is shown offscreen, so there is no swap, pause or limiter, and frames follow
        // each other without waiting.
        if (options.offscreen) continue;
        // The switch ran at the end of that step, behind the loading screen.
        if (state.presented) since.loaded = true;

        // The render system has drawn during the step; with working vsync this swap is where the
        // loop waits.
        if (state.draw && !state.presented) window.Swap();
        if (screenshotAsked) {
            SavePicture(*renderer, world, ScreenshotName(options.screenshotDir), px.x, px.y);
            since.loaded = true;  // encoding the picture is no more game time than a load is
        }
        // The null event pointer leaves an arriving event queued for the next poll, and its
        // arrival ends the wait early.
        if (events.Paused()) {
            // Nothing moves while paused: sleep instead of spinning through frames.
            SDL_WaitEventTimeout(nullptr, 100);
            // Restarts the limiter from now, since the deadline from before the pause would lie
            // far in the past.
            deadline = seconds(Clock::now());
        } else if (limited) {
            // The deadline is carried from frame to frame; a frame with no time left goes on
            // without sleeping.
            LimiterStep wait = NextDeadline(deadline, seconds(Clock::now()), refresh);
            deadline = wait.deadline;
            if (wait.sleep > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait.sleep));
        }
    }
    int status = 0;
    if (!options.screenshot.empty()) {
        glm::ivec2 size(options.width, options.height);
        if (!options.offscreen && !options.sizeGiven) size = window.DrawableSize();
        // Taken before world.Quit, while the scene is still there to draw. A failure changes only
        // the status, and the world still quits.
        if (!SavePicture(*renderer, world, options.screenshot, size.x, size.y)) status = 1;
    }
    world.Quit();
    return status;
}

}  // namespace lootvale::app
