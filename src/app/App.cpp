/*
 * Parses the command line and runs the game with pictures, by the bot, by JSON commands or as a
 * plain headless loop. Main settles the subcommands and option conflicts first, since these end
 * without a world; then it configures the log, installs the signal handlers, registers the game
 * types, builds the world and hands it to the chosen loop. SIGINT and SIGTERM just set g_stop,
 * which the standard input and headless loops read between steps, so they leave through
 * world.Quit().
 */
#include "app/App.h"

#include <CLI/CLI.hpp>
#include <SDL2/SDL.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <signal.h>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/AnalyticsCommand.h"
#include "app/Automation.h"
#include "app/Autoplay.h"
#include "app/CheckContent.h"
#include "app/RunProbes.h"
#include "app/WindowedLoop.h"
#include "game/GameModule.h"
#include "platform/Content.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/World.h"
#include "platform/render/IconAtlas.h"

namespace lootvale::app {

namespace {
// Set in the signal handler, so it has the integer type that a handler may write portably; the
// loops read it between steps.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// --content, else next to the binary (a build folder), else the install prefix's share folder
// (PREFIX/bin/lootvale reads PREFIX/share/lootvale/content), else the source tree it was built from.
std::filesystem::path FindContent(const std::string& given, const char* argv0) {
    if (!given.empty()) return given;
    std::error_code ec;
    if (char* base = SDL_GetBasePath()) {
        std::filesystem::path bin = std::filesystem::path(base).parent_path();  // base ends in a separator
        SDL_free(base);
        // A candidate is taken just when it exists as a folder: a binary at build/lootvale tries
        // build/content and then share/lootvale/content beside build.
        for (auto dir : {bin / "content", bin.parent_path() / "share" / "lootvale" / "content"})
            if (std::filesystem::is_directory(dir, ec)) return dir;
    }
#ifdef LOOTVALE_SOURCE_CONTENT
    if (std::filesystem::is_directory(LOOTVALE_SOURCE_CONTENT)) return LOOTVALE_SOURCE_CONTENT;
#endif
    return "content";
}

// "WxH" with both from 1 to 8192; otherwise false, and the sizes are left as they were.
bool ParseSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The fourth conversion is there to catch trailing text: "450x800" fills three values and
    // passes, "450x800px" fills four and "450x" two, so both fail.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (w < 1 || h < 1 || w > 8192 || h > 8192) return false;
    width = w;
    height = h;
    return true;
}
// Answers automation commands from standard input. Polls rather than blocks, so a termination
// signal ends the run through the normal quit step even while no command arrives.
int RunStandardInput(Automation& driver, platform::World& world) {
    std::string buffer;
    char chunk[4096];
    bool open = true;
    while (open && !g_stop && !driver.QuitRequested()) {
        pollfd fd{0, POLLIN, 0};
        // Waits at most 100 ms, so a stop signal that lands between the loop test and this call is
        // still noticed soon.
        int ready = ::poll(&fd, 1, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // End of input or a read error closes the loop, but the lines already buffered are still
        // answered below.
        if (n <= 0) open = false;
        if (n > 0) buffer.append(chunk, static_cast<size_t>(n));
        size_t end;
        // One read can bring several lines or part of one. Reading a, a newline and b answers a
        // and keeps b until its newline arrives or the input ends, when the rest counts as a last
        // line. Quit is tested before each line, so commands after it are not run.
        while (!driver.QuitRequested() && ((end = buffer.find('\n')) != std::string::npos || (!open && !buffer.empty()))) {
            std::string line = end == std::string::npos ? buffer : buffer.substr(0, end);
            buffer.erase(0, end == std::string::npos ? buffer.size() : end + 1);
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            // The sender may wait for this answer before it writes the next command, so each one
            // is flushed.
            std::cout << driver.Handle(line).dump() << "\n" << std::flush;
        }
    }
    world.Quit();
    return 0;
}

}  // namespace

int Main(int argc, char** argv) {
    CLI::App cli{"Lootvale: a hero, a village and an endless chain of dungeons."};
    bool headless = false;
    bool verbose = false;
    bool version = false;
    bool automation = false;
    std::string script;
    std::string scene;
    std::string dataDir;
    std::string contentDir;
    int frames = -1;
    uint64_t seed = 0;
    cli.add_flag("--headless", headless, "Run without a window, with a fixed step of 1/60 s");
    cli.add_option("--scene", scene, "Scene to start in (default: build index 0)");
    cli.add_option("--frames", frames, "Frames to run before quitting (default: until stopped; 1 for a headless --screenshot)")
        ->check(CLI::Range(0, INT_MAX));  // a negative count would mean "run forever"
    cli.add_option("--data-dir", dataDir, "Folder for settings.db, JsonData.json, screenshots and the log");
    cli.add_option("--content", contentDir, "Content folder (default: next to the binary, then the install prefix)");
    cli.add_option("--seed", seed, "Seed for the game's randomness, for reproducible runs");
    cli.add_flag("--automation", automation,
                 "Read JSON commands, one per line, on standard input; answer one JSON line each on standard output");
    cli.add_option("--script", script, "Run automation commands from a file; stop at the first failure (status 1)");
    bool autoplay = false;
    std::string goalName = "dungeon";
    double maxPlaySeconds = 0;
    cli.add_flag("--autoplay", autoplay, "Let the bot play through the real input path; milestones and a JSON summary on standard output");
    cli.add_option("--goal", goalName, "Autoplay goal: tutorial, dungeon (default) or chain");
    cli.add_option("--max-seconds", maxPlaySeconds, "Autoplay: give up after this much game time (default by goal)");
    // Reliability runs (tools/crash_test.py, tools/soak.py).
    double playUntil = 0;
    std::string commitTrace;
    double reportEvery = 0;
    cli.add_option("--play-until", playUntil,
                   "Autoplay: play the goal again each time it is reached, until this much game time has passed; "
                   "reaching that time is success");
    cli.add_option("--commit-trace", commitTrace,
                   "Append one line per settings commit and bag save to this file, unbuffered (crash tests)");
    cli.add_option("--report-every", reportEvery,
                   "Print a line \"report {...}\" (memory, open files, live objects) every this many seconds of game "
                   "time and at the end");
    std::string screenshot;
    std::string size;
    std::string font;
    cli.add_option("--screenshot", screenshot,
                   "Save a PNG of the last frame (headless: drawn offscreen, after --frames, default 1)");
    cli.add_option("--size", size, "Window size, and screenshot size in pixels, as WxH (default 450x800)");
    cli.add_option("--font", font, "UI font file (default: DejaVu Sans Bold from the system fonts)");
    cli.add_flag("--verbose", verbose, "Write debug lines to the log");
    cli.add_flag("--version", version, "Print the version and exit");
    // The subcommands share dataDir and contentDir with the main options, so --data-dir sets the
    // same variable before or after the word analytics.
    CLI::App* analyticsCommand = AddAnalyticsCommand(cli, dataDir);
    CLI::App* checkContentCommand = AddCheckContentCommand(cli, contentDir);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // cli.exit prints the help or the error text. Help ends with 0; the library's various
        // error codes are folded into the single 2 for a bad command line.
        int code = cli.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (version) {
        std::cout << "lootvale " << LOOTVALE_VERSION << "\n";
        return 0;
    }
    // Both subcommands return before the log is set up, signals are caught and a world is built.
    if (analyticsCommand->parsed())
        return RunAnalyticsCommand(dataDir.empty() ? platform::Files::DefaultDataDir() : std::filesystem::path(dataDir),
                                   std::cout, std::cerr);
    if (checkContentCommand->parsed()) return RunCheckContent(FindContent(contentDir, argv[0]), std::cout, std::cerr);

    PictureRunOptions pictures;
    if (!size.empty() && !ParseSize(size, pictures.width, pictures.height)) {
        std::cerr << "lootvale: --size " << size << ": expected WxH with both from 1 to 8192, e.g. 450x800\n";
        return 2;
    }
    // Records whether the size came from the command line, which the numbers alone cannot tell
    // when the default 450x800 is typed in.
    pictures.sizeGiven = !size.empty();
    AutoplayGoal goal = AutoplayGoal::Dungeon;
    if (!ParseAutoplayGoal(goalName, goal)) {
        std::cerr << "lootvale: --goal " << goalName << ": expected tutorial, dungeon or chain\n";
        return 2;
    }
    if (autoplay && (automation || !script.empty())) {
        std::cerr << "lootvale: --autoplay cannot be combined with --automation or --script\n";
        return 2;
    }
    bool driven = automation || !script.empty() || autoplay;
    if (driven && !screenshot.empty()) {
        std::cerr << "lootvale: --screenshot cannot be combined with --automation or --script\n";
        return 2;
    }

    std::filesystem::path data = dataDir.empty() ? platform::Files::DefaultDataDir() : std::filesystem::path(dataDir);
    platform::Log::Configure(data.string(), verbose);
    bool windowed = !headless && !driven;
    if (windowed && !platform::Window::DisplayAvailable()) {
        std::cerr << "lootvale: no display found; running headless (add --headless to say so)\n";
        windowed = false;
    }
    // Without SA_RESTART, so a blocked read of automation input returns and the quit step runs.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    game::RegisterGameTypes();
    platform::WorldOptions options;
    options.dataDir = data;
    options.contentDir = FindContent(contentDir, argv[0]);
    {
        std::error_code ec;
        platform::Log::Debug("content folder: " + std::filesystem::absolute(options.contentDir, ec).string());
        platform::Log::Debug("data folder: " + std::filesystem::absolute(data, ec).string());
    }
    options.seed = seed;
    // True for windowed runs as well; drawing is left to RunWithPictures, which takes over the
    // finished world.
    options.headless = true;
    try {
        platform::World world(options);
        // Installed before the first scene loads, so writes made during loading are traced too.
        if (std::string error; !commitTrace.empty() && !InstallCommitTrace(world, commitTrace, error)) {
            std::cerr << "lootvale: --commit-trace " << error << "\n";
            return 2;
        }
        std::optional<FiguresReport> figures;
        if (reportEvery > 0) figures.emplace(world, reportEvery, std::cout);
        auto& content = world.RequireContent();
        // Natural icon sizes shape the layout, so every run, headless or not, reads them.
        platform::render::InstallIconSizes(platform::render::IconAtlas::LoadSpecs(content));
        if (scene.empty()) {
            if (content.BuildList().empty()) throw platform::ContentError("content/build.json lists no scenes");
            scene = content.BuildList().front();
        }
        if (windowed || !screenshot.empty()) {
            pictures.offscreen = !windowed;
            pictures.scene = scene;
            // Without --frames a window keeps -1 and runs until stopped, while an offscreen
            // screenshot takes 1; --frames 30 is kept as 30 in both.
            pictures.frames = frames < 0 && !windowed ? 1 : frames;
            pictures.screenshot = screenshot;
            pictures.font = font;
            pictures.screenshotDir = data / "screenshots";
            return RunWithPictures(world, pictures, g_stop);
        }
        world.LoadSceneNow(scene);
        if (autoplay) {
            Automation driver(world);
            // A chain goal gets six hours of game time, 21600 s, and the other goals 20 minutes.
            // --max-seconds replaces that, and --play-until replaces both.
            double limit = maxPlaySeconds > 0 ? maxPlaySeconds : goal == AutoplayGoal::Chain ? 6 * 3600.0 : 1200.0;
            if (playUntil > 0) limit = playUntil;
            int status = 0;
            // The world is kept from round to round and its clock runs on, so the total game time
            // is compared with playUntil. A failed round ends the loop, as does a world that has
            // quit.
            do {
                // A fresh bot each round: it plans from the stored progress, as after a restart.
                Autoplay bot(world, driver, std::cout);
                status = bot.Run(goal, limit);
            } while (status == 0 && playUntil > 0 && world.Clock().time < playUntil && !world.HasQuit());
            // The last round is likely to be cut off when the time runs out, so its failure is
            // overruled: at --play-until 3600, a clock at 3600 or more gives 0, while a bot that
            // fails at 2000 keeps its status.
            if (playUntil > 0 && world.Clock().time >= playUntil) status = 0;
            world.Quit();
            return status;
        }
        if (automation || !script.empty()) {
            Automation driver(world);
            return script.empty() ? RunStandardInput(driver, world) : driver.RunScript(script, std::cout);
        }
        const float step = 1.0f / 60.0f;
        // Steps back to back with no waiting, so this runs as fast as the machine allows while the
        // game sees 60 frames per second. --frames 0 runs none, and a missing --frames runs until
        // a signal or quit.
        for (int f = 0; (frames < 0 || f < frames) && !g_stop && !world.QuitRequested(); ++f) {
            world.Step(step);
            if (world.ContentFailed()) return 2;
        }
        world.Quit();
    } catch (const platform::ContentError& e) {
        platform::Log::Error(e.what());
        return 2;
    }
    return 0;
}

}  // namespace lootvale::app
