#pragma once
// The run with pictures: a window with variable-step frames, or (headless) SDL's offscreen
// driver with the fixed step, where only the asked-for screenshot is drawn.

#include <csignal>
#include <filesystem>
#include <string>

namespace lootvale::platform {
class World;
}

namespace lootvale::app {

struct PictureRunOptions {
    bool offscreen = false;            // headless: no display, fixed step, draw only the screenshot
    std::string scene;                 // loaded behind the loading screen
    int frames = -1;                   // stop after this many frames; -1 until quit
    std::filesystem::path screenshot;  // PNG written after the last frame; empty: none
    int width = 450;                   // window size (points) and screenshot size (pixels)
    int height = 800;
    bool sizeGiven = false;               // windowed screenshots use the window's pixels unless given
    std::filesystem::path font;           // empty: search
    std::filesystem::path screenshotDir;  // where F12 puts pictures
};

// Exit status: 0 done, 1 the screenshot could not be written, 2 bad content, 3 no usable GL
// context or font (the message says what is missing and how to fix it).
int RunWithPictures(platform::World& world, const PictureRunOptions& options,
                    volatile std::sig_atomic_t& stop);

}  // namespace lootvale::app
